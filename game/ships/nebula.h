#pragma once
// Nebulae and the named groups of nebulae and dust clouds.
//
// A nebula is a large coloured region drawn as a camera-facing billboard; ships inside it have
// their sensors hidden, may be irradiated and damaged, and receive the modifier effects of the
// nebula's type. Nebulae always belong to a named group, which records the squadrons inside,
// deals the damage, applies the effects and can be faded out by the mission script. Dust-cloud
// groups share the record of the squadrons inside (NebulaGroupBase) and the syntax of group
// names in the mission-script functions (TokenizeGroups).
//
// Simulation: only the deterministic stream draws here (none in this file); groups are walked
// in name order and squadrons in id order. Billboard motion draws on the render stream and
// never feeds back. Main thread only. A type that does not load fails its spawn (null, with
// the type's trace); a group-name piece too long fails the calling function with a message.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/debug.h"
#include "core/math/vector.h"
#include "game/defs/defstatics.h"
#include "game/ships/modifiers.h"
#include "game/world/billboardrender.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobwithmesh.h"

class Ship;
class Squadron;
class Universe;
struct WorldUpCalls;
struct ShipsUpCalls;

/// A named group's record of the squadrons inside it: squadron id to the seconds for which it
/// still counts as inside.
class NebulaGroupBase : public SaveObject {
 public:
  NebulaGroupBase() : SaveObject(true) {}
  explicit NebulaGroupBase(SaveGameData*) : SaveObject(true) {}

  /// The squadron counts as inside for one more second.
  void addCollidingSquadron(const Squadron* squadron);
  /// Whether the squadron of the id has an entry.
  bool isSquadronInside(uint32_t id) const { return m_squadronsInside.count(id) != 0; }
  /// True when any of the squadrons has an entry.
  bool areAnySquadronsInside(const std::vector<Squadron*>& squadrons) const;
  /// Erases every squadron that has a Launch command or an entry; what remains is outside.
  void removeSquadronsInside(std::vector<Squadron*>& squadrons) const;
  /// Appends, in id order, the squadrons inside that exist and belong to the player index.
  void getSquadronsInside(std::vector<Squadron*>& out, int playerIndex) const;
  const std::map<uint32_t, float>& squadronsInside() const { return m_squadronsInside; }

  /// Runs the entries down by dt and erases those at 0 or less; true when the group is to be
  /// deleted (never here).
  virtual bool update(float dt);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "NebulaGroupBase"; }
  bool isDeterministic() override { return true; }

 protected:
  std::map<uint32_t, float> m_squadronsInside;

 private:
  static const SaveData kSaveRows[1];
};

class NebulaGroup;

class Nebula : public SobWithMesh {
 public:
  /// A new nebula of the group and type (whose static exists): unselectable, never moving,
  /// spotted by every player, added to its group (created when missing).
  Nebula(const char* group, const char* type);
  explicit Nebula(SaveGameData* data);
  ~Nebula() override;

  /// A new nebula placed and turned by rotation degrees about Z, of the radius (the bounding
  /// radius scaled by the tuning "radiusScale") and colour, with a random spin and phase of its
  /// billboard; added to the world's awake objects. Null, with the type's trace, when the type
  /// does not load.
  static Nebula* Spawn(const char* group, const char* type, const vector3& position, const vector4& colour,
                       float rotation, float radius);

  const NebulaStatic* getNebulaStatic() const { return static_cast<const NebulaStatic*>(Sob::getStatic()); }
  /// The type's effects, or null when it has none.
  const ModifierApplier* applier() const;

  /// A ship touching the nebula in this step: irradiated (unless the type's damage multiplier
  /// is 0), its sensors hidden, its squadron recorded by the group; the events of kinds 1 and 5.
  void doCollision(Sob* sob);
  /// The type's effects applied to the ship (at the world origin, activity 1).
  void applyMultipliersAndAbilities(Ship* ship);
  /// Nothing per step beyond the mesh layer's.
  int update(float dt) override { return SobWithMesh::update(dt); }
  /// The proxy's box around the bounding sphere.
  void UpdateCollisionProxies() override;
  void customRender(const Camera* camera, MeshRenderProxy& proxy) override;

  static bool GetAmbientOverride(vector4& colour);
  static void SetAmbientOverride(bool on, const vector4& colour);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  void postRestore() override;
  const char* saveToken() override { return "Nebula"; }
  bool isDeterministic() const override { return true; }
  using Sob::isDeterministic;

  float m_radius = 1000.0f;
  vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
  BillboardRender m_billboardRender{0.0f, 0.0f};
  NebulaGroup* m_nebulaGroup = nullptr;
  float m_fading = 1.0f;
  ModifierTargetCache m_modifierTargets;

 private:
  void setRadius(float radius);

  static const SaveData kSaveRows[6];
};

class NebulaGroup : public NebulaGroupBase {
 public:
  explicit NebulaGroup(const std::string& name) : m_name(name) {}
  explicit NebulaGroup(SaveGameData* data) : NebulaGroupBase(data) {}

  void addNebula(Nebula* nebula) { m_nebulas.push_back(nebula); }
  /// Fades the group out over seconds; the nebulae die in the first update after.
  void fadeNebula(float seconds);
  /// The first nebula's effects on every ship of every squadron inside, in id order.
  void applyMultipliersAndAbilities();
  /// The base's, then damage and fading; true when no nebula is left.
  bool update(float dt) override;

  const std::string& name() const { return m_name; }
  const Selection& nebulas() const { return m_nebulas; }
  bool isFading() const { return m_fading; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "NebulaGroup"; }

 private:
  Nebula* firstNebula() const;
  void updateDamaging(float dt);
  void updateFading(float dt);

  std::string m_name;
  Selection m_nebulas{KeepOrderMask};
  bool m_fading = false;
  float m_currentTime = 0.0f;
  float m_deathTime = 0.0f;

  static const SaveData kSaveRows[5];
};

/// The nebula groups by name (standard string order), owned. One instance, made on demand.
class NebulaGroupManager : public Saveable {
 public:
  using Group = NebulaGroup;
  ~NebulaGroupManager() override;

  static NebulaGroupManager* instance();
  /// Only the current instance, or null.
  static NebulaGroupManager* current();
  /// The game module row "NebulaGroupManager".
  static bool startup();
  static bool shutdown();
  static bool saveStatics(SaveGameData* data, SaveType type);
  static bool restoreStatics(SaveGameData* data);

  NebulaGroup* findGroup(const std::string& name) const;
  NebulaGroup* findOrCreateGroup(const std::string& name, Nebula* nebula);
  /// Every group in name order; a group that asks for it is deleted.
  void update(float dt);
  void applyMultipliersAndAbilities();
  const std::map<std::string, NebulaGroup*>& groups() const { return m_groups; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "NebulaGroupManager"; }
  bool isDeterministic() override { return true; }

 private:
  std::map<std::string, NebulaGroup*> m_groups;
};

/// The longest group name a mission-script function takes.
inline constexpr size_t kMaxGroupNameLength = 254;

/// Looks up one piece of a group list: blanks cut from both ends, an empty rest null, a name
/// unknown to the manager traced as "<caller>: could not find dustcloud/nebula (<name>)".
/// A piece longer than kMaxGroupNameLength sets tooLong and gives null.
template <class Manager>
typename Manager::Group* FindGroup(const char* piece, size_t length, const char* caller, const Manager& manager,
                                   bool& tooLong);
/// Splits text at every comma and appends every group found, in text order (a name twice gives
/// its group twice). False, with the message "Name of the dustcloud/nebula cannot exceed 254
/// characters!!" traced, when a piece is too long: the caller then takes no group.
template <class Manager>
bool TokenizeGroups(const char* text, std::vector<typename Manager::Group*>& out, const char* caller,
                    const Manager& manager);

template <class Manager>
typename Manager::Group* FindGroup(const char* piece, size_t length, const char* caller, const Manager& manager,
                                   bool& tooLong) {
  tooLong = length > kMaxGroupNameLength;
  if (tooLong) return nullptr;
  size_t begin = 0, end = length;
  while (begin < end && piece[begin] == ' ') ++begin;
  while (end > begin && piece[end - 1] == ' ') --end;
  if (begin == end) return nullptr;
  const std::string name(piece + begin, end - begin);
  typename Manager::Group* group = manager.findGroup(name);
  if (group == nullptr) dbTracef("%s: could not find dustcloud/nebula (%s)", caller, name.c_str());
  return group;
}

template <class Manager>
bool TokenizeGroups(const char* text, std::vector<typename Manager::Group*>& out, const char* caller,
                    const Manager& manager) {
  const std::string_view all(text != nullptr ? text : "");
  const size_t before = out.size();
  size_t start = 0;
  while (start <= all.size()) {
    const size_t comma = std::min(all.find(',', start), all.size());
    if (comma > start) {
      bool tooLong = false;
      if (auto* group = FindGroup(all.data() + start, comma - start, caller, manager, tooLong)) out.push_back(group);
      if (tooLong) {
        dbTracef("%s: Name of the dustcloud/nebula cannot exceed 254 characters!!", caller);
        out.resize(before);
        return false;
      }
    }
    start = comma + 1;
  }
  return true;
}

/// The creators of nebula and dust-cloud types (the type's trace when it does not load).
SobStatic* NebulaStaticCreate(const std::string& name, SobStatic* existing);
SobStatic* DustCloudStaticCreate(const std::string& name, SobStatic* existing);

/// The nebulae's saved objects, the world's static creator and stage, the modifier phase's
/// nebula part and the dust clouds of wrecks.
void environmentFillUpCalls(WorldUpCalls& world, ShipsUpCalls& ships);
bool environmentInstall();
void environmentUninstall();
/// The "Render Pre Level" step: both ambient overrides off.
bool environmentRenderPreLevel();
