#pragma once
// Parades: escorts line up around a carrier. A carrier type names a parade script (the ship
// type's "paradeData"), which lists slot kinds in the carrier's body space; each escort type
// has a kind of its own or shares the fallback kind "MISC", and further squadrons of one kind
// queue outward along the kind's growth direction. ParadeManager loads each script once;
// a carrier keeps two ParadeFormation companions (its parade and its rally point's) that hand
// out and take back slots (SlotID) to the parade commands.
//
// Main thread only. Reservation order is the order of the calls, so every copy of a game
// reserves the same slots. A script that does not load leaves the type without parade data
// (trace "loadStaticParadeData: Error loading script (%s)!"); a lookup that finds neither the
// kind nor "MISC" traces and reserves nothing. A saved formation whose containers are
// damaged fails the load.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/ships/ship.h"
#include "game/world/sob/sobid.h"

struct SaveData;
struct ShipsUpCalls;

/// One slot kind of a parade script, in the carrier's body space.
struct StaticParadeSlotData {
  vector3 position;
  vector3 heading{0.0f, 0.0f, 1.0f};
  vector3 growthDirection{0.0f, 0.0f, 1.0f};
  float growthSpacing = 0.0f;
};

/// The slot kinds of one parade script by upper-cased name.
class StaticParadeData {
 public:
  /// Stores slot under the upper-cased name; a second definition replaces the first.
  void addSlotData(const std::string& name, const StaticParadeSlotData& slot);
  /// The record of name (exact), else "MISC"; false (outputs untouched) when neither exists.
  bool getSlotData(const std::string& name, vector3& position, vector3& heading, vector3& growth,
                   float& spacing) const;
  bool isInParadeData(const std::string& name) const { return m_slots.count(name) != 0; }
  size_t size() const { return m_slots.size(); }

 private:
  std::map<std::string, StaticParadeSlotData> m_slots;
};

class ParadeManager {
 public:
  /// The single manager, made on first use.
  static ParadeManager* instance();
  /// The application module's entries: startup makes the manager, shutdown deletes it with
  /// every loaded script's data.
  static bool startup();
  static bool shutdown();

  /// The data of the script name, loaded on first use; null when it does not load.
  StaticParadeData* getStaticParadeData(const std::string& name);
  /// Runs "data:scripts\Formations\<name>.lua"; null (with a trace) when it does not load.
  static std::unique_ptr<StaticParadeData> loadStaticParadeData(const std::string& name);
  /// The script function "paradeSlot": headings and growth directions of length 0 become
  /// (0, 0, 1), a spacing of 0 the tuning's "ParadeDefaultGrowthSpacing".
  static void paradeSlot(const char* name, vector3 position, vector3 heading, vector3 growth, float spacing);

 private:
  std::map<std::string, std::unique_ptr<StaticParadeData>> m_data;
  // Scripts that failed once are not run again.
  std::map<std::string, bool> m_failed;
};

/// A reserved parade slot: a kind index and a slot number, both -1 for none.
class SlotID : public Saveable {
 public:
  SlotID() = default;
  SlotID(int32_t type, int32_t slotNr) : m_type(type), m_slotNr(slotNr) {}
  bool isValid() const { return m_type >= 0 && m_slotNr >= 0; }
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "SlotID"; }

  int32_t m_type = -1;
  int32_t m_slotNr = -1;

 private:
  static const SaveData kSaveRows[2];
};

/// The slots of one kind: 0 free, 1 reserved, by slot number.
class ParadeType : public Saveable {
 public:
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "ParadeType"; }

  std::vector<uint8_t> m_paradeSlotStati;

 private:
  static const SaveData kSaveRows[1];
};

/// A carrier's reservations around itself (or around its rally point).
class ParadeFormation : public ShipCompanion {
 public:
  explicit ParadeFormation(Ship* owner);
  /// For a load: a null owner and empty containers.
  explicit ParadeFormation(SaveGameData* data);

  /// The first free slot of the escort type's kind (its own, else "MISC"), reserved; offset
  /// and heading get its body-space place. No slot (outputs untouched) when the owner is gone
  /// or its type's data lists neither the kind nor "MISC".
  SlotID reserveSlot(const std::string& escortType, vector3& offset, vector3& heading);
  /// Frees the slot; the SlotID is left as it is.
  void clearReservation(const SlotID& slot);

  /// The chunk "ParadeFormation".
  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the load for a damaged container or a name mapped past the kinds.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "ParadeFormation"; }
  bool isDeterministic() override { return true; }

  const SobID& getOwner() const { return m_owner; }
  const std::vector<ParadeType>& getParadeTypes() const { return m_paradeTypes; }
  const std::map<std::string, uint32_t>& getTypeToIndex() const { return m_typeToIndex; }

  /// The carrier's parade (rally false) or rally-point parade formation; null without.
  static ParadeFormation* of(const Ship* ship, bool rally);
  /// The companions of a new ship whose type has parade data; other kinds: none.
  static ShipCompanion* makeFor(Ship& ship, ShipCompanionKind kind);
  /// The load's factory of "ParadeFormation" objects.
  static bool install();
  /// Fills the ships' companion maker with the parade formations.
  static void fillUpCalls(ShipsUpCalls& ships);

 private:
  const StaticParadeData* staticData() const;

  SobID m_owner;
  std::vector<ParadeType> m_paradeTypes;
  std::map<std::string, uint32_t> m_typeToIndex;

  static const SaveData kSaveRows[3];
};
