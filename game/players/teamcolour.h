#pragma once
// TeamColour: the colour identity of a player or a group of ships (hull base and stripe
// colours, engine trail and burn colours, badge) as the simulation keeps and saves it. The
// textures drawn from it (trail colour texture, badge texture) belong to the ship effects,
// which fill in the slot defaults and the trail colours' clamp through the players' up-calls
// (teamColourSlotDefaults, clampTrailColour) and follow changes through the change check.
//
// A TeamColour is a saved object ("TeamColour") of ordinary saves, not of deterministic ones.
// Main thread only; nothing here fails.

#include <cstdint>
#include <string>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"

class TeamColour : public SaveObject {
 public:
  /// The defaults of a player slot: slots 0 to 5 have their own, every other slot shares one.
  struct SlotDefaults {
    vector4 base{1, 1, 1, 1};
    vector4 stripe{1, 1, 1, 1};
    vector4 trail{1, 1, 1, 1};
    std::string badge;
    std::string trailTexture;  ///< a trail colour texture of the data; empty: generated
  };

  /// The colours of a player slot (-1 for none); listed in saves unless listed is false.
  explicit TeamColour(int slot, bool listed = true);
  /// An empty record for the load's factory, listed; its fields come from restore.
  explicit TeamColour(SaveGameData* data);
  /// A copy, listed as an object of its own.
  TeamColour(const TeamColour& other);
  TeamColour& operator=(const TeamColour& other);
  ~TeamColour() override;

  /// Stores both colours and recomputes the change check; the trail colours stay.
  void setTeamColours(const vector4& base, const vector4& stripe);
  /// The trail colour, and the burn colour with it.
  void setTrailColour(const vector4& colour);
  /// The badge texture's name (null: none); recomputes the change check.
  void setBadgeTexture(const char* name);
  /// Names a trail colour texture of the data in place of the generated one. Nothing for a
  /// null or empty name; a name the drawing cannot load (the up-call trailColourTextureFound,
  /// which warns) leaves the record unchanged.
  void setTrailColourTexture(const char* name);
  /// Back to the generated trail colour texture (no name).
  void clearTrailColourTexture() { m_trailColourTextureName.clear(); }

  const vector4& getBaseColour() const { return m_teamBaseColour; }
  const vector4& getStripeColour() const { return m_teamStripeColour; }
  const vector4& getTrailColour() const { return m_teamTrailColour; }
  const vector4& getBurnColour() const { return m_burnColour; }
  const std::string& getBadgeTextureName() const { return m_badgeTextureName; }
  /// The trail colour texture named by data; empty while the texture is generated.
  const std::string& getTrailColourTextureName() const { return m_trailColourTextureName; }
  /// CRC-32 over the base and stripe colours and the badge name: drawing code refreshes its
  /// settings when it differs from the value it used last.
  uint32_t getCRC() const { return m_crc; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Recomputes the change check and clamps the trail colour again, the burn colour following.
  void postRestore() override;
  const char* saveToken() override { return "TeamColour"; }
  bool isDeterministic() override { return false; }

 private:
  void computeCRC();

  vector4 m_teamBaseColour{1, 1, 1, 1};
  vector4 m_teamStripeColour{1, 1, 1, 1};
  vector4 m_teamTrailColour{1, 1, 1, 1};
  vector4 m_burnColour{1, 1, 1, 1};
  uint32_t m_crc = 0;
  std::string m_badgeTextureName;
  std::string m_trailColourTextureName;

  // An image saved before the trail colour texture's name was kept has six rows and loads with
  // none.
  static const struct SaveData kRows[7];
};
