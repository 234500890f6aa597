#pragma once
// SubSystem: a buildable module mounted on a ship's hardpoint (production module, sensor
// array, turret cluster...). It is a mesh-carrying object of its own (type SubSystem), drawn
// at its hardpoint, owned by the ship's player, with its own health, weapons and stat
// modifiers; its hardpoint owns it. Its life: created NotDeployed and deployed at once
// (Deploying while a "Deploy" animation runs, else straight to Active); Active -> Inactive at
// 0 health on a damageable hardpoint and back after the type's inactive time; Active ->
// Removed at 0 health on a destroyable one; Recycling while a "Recycle" animation runs after
// a retirement; a Removed subsystem is deleted by its hardpoint's next update.
//
// Subsystems update inside their ship's update, in hardpoint order, and draw no random
// numbers. The owner's list of active subsystems (Player::SubSystemActivated and
// SubSystemDeactivated) follows the state and the owner. Main thread only.

#include <cstdint>
#include <vector>

#include "game/ships/modifiers.h"
#include "game/world/sob/sobwithmesh.h"

class Camera;
class HardPoint;
class MeshRenderProxy;
class Ship;
class SubSystemStatic;
class Weapon;
struct OrderFeedbackValue;

class SubSystem : public SobWithMesh, public ModifierSource {
 public:
  enum SubSystemState : int32_t { NotDeployed = 0, Deploying = 1, Recycling = 2, Active = 3, Inactive = 4, Removed = 5 };

  /// A new subsystem of the type for owner (null: none) with its visual, deployed and awake in
  /// the world; null for a null owner or a type that cannot be made.
  static SubSystem* create(const char* typeName, Player* owner);
  /// Test seam and the factory's path: the object alone (not deployed, not in the world).
  SubSystem(const char* typeName, bool listed, Player* owner);
  explicit SubSystem(SaveGameData* data);
  ~SubSystem() override;

  static SaveObject* saveGameConstruct(SaveGameData* data);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  void postRestore() override;
  const char* saveToken() override { return "SubSystem"; }
  bool isDeterministic() const override { return true; }
  using Sob::isDeterministic;
  SubSystem* getSubSystemPtr() override { return this; }

  /// The ship's visibility record; null without hardpoint or ship.
  Visibility* getVisibility() override;
  /// Returns true when the hardpoint must delete the subsystem.
  int update(float dt) override;
  void reloadStats() override;
  bool isMoving() const override;
  bool isRotating() const override;
  void RemoveFromSimulation() override;
  /// The type's "maxhealth" times the ship's MAXHEALTH multiplier.
  float getMaxHealth() const override;
  void takeDamage(float amount, const char* source, unsigned player, ReasonDied reason) override;
  using Sob::takeDamage;
  void getTargetOnSob(const vector3& from, vector3& point, vector3& direction, float spread) const override;
  void setPlayerOwner(Player* owner) override;
  /// The end of the "Deploy" or "Recycle" animation.
  void animationFinished(const char* animationName);

  void Deploy() { SetState(Deploying); }
  /// Retires the subsystem (refunding the type's cost times the tuning's refund ratio): at once,
  /// or after its "Recycle" animation. Nothing while recycling or removed.
  void Retire(bool immediately);
  void SetState(SubSystemState state);
  SubSystemState getState() const { return m_state; }
  /// Mounts the subsystem: full health, the hardpoint's frame, invincible on an indestructible
  /// hardpoint.
  void setHardPoint(HardPoint* hardPoint);
  HardPoint* getHardPoint() const { return m_hardPoint; }
  Ship* getShip() const;
  const SubSystemStatic* getSubSystemStatic() const;
  uint32_t getStaticInfoId() const { return m_staticInfoId; }
  /// The generic type id of its type.
  uint32_t getGenericType() const;
  /// Health ÷ maximum on a damageable or destroyable hardpoint, 1 on an indestructible one.
  float getHealthFraction() const;

  // ---- weapons: the ship's weapon pass calls these for the subsystems on weapon hardpoints --
  void setupWeapons();
  /// Whether any weapon fired; nothing while the health fraction is 0.
  bool weaponUpdate(float dt);
  float getPerSecondDamageRating() const;
  std::vector<Weapon*>& getWeapons() { return m_weapons; }
  const std::vector<Weapon*>& getWeapons() const { return m_weapons; }

  /// The type's modifier effects from the hardpoint's place, scaled by the health fraction.
  void applyMultipliersAndAbilities() override;

  // ---- drawing and the interface ---------------------------------------------------------------
  using SobWithMesh::render;
  /// Draws the subsystem on its ship, drawn with shipMatrix this frame (ShipsUpCalls.renderSubSystem);
  /// everything but the camera and the matrix is passed on unchanged.
  void render(const Camera* camera, const matrix4& shipMatrix, MeshRenderProxy& proxy, unsigned lod, float alpha,
              float fadeAlpha, const vector4& colour, int pass);
  /// The hardpoint's frame (its orientation rows and position) carried by the ship's matrix: the
  /// matrix the subsystem's joints are drawn with. The ship's matrix alone without a hardpoint.
  matrix4 renderMatrix(const matrix4& shipMatrix) const;
  /// Whose overlay the local player sees on it: the ship is the local player's own, an ally's or
  /// anyone else's (also without a ship or a local player).
  enum OverlayRelation : int { OverlayFriendly = 0, OverlayAllied = 1, OverlayEnemy = 2 };
  OverlayRelation overlayRelation() const;
  /// The being-selected rectangle and the overlay (value null: the idle order's look), in the
  /// template of overlayRelation; no overlay while the subsystem is outside the view.
  void displaySelecting();
  void displayATI(const OrderFeedbackValue* value, uint32_t flags);
  /// Plays the tuning's "subSystemMouseEnterSound".
  void onMouseEnter();

 private:
  static const SaveData kSaveRows[];
  void deleteWeapons();
  void placeAtHardPoint();
  void publishEvent(int32_t kind);

  HardPoint* m_hardPoint = nullptr;
  SubSystemState m_state = NotDeployed;
  float m_currentInactiveTime = 0.0f;
  std::vector<Weapon*> m_weapons;
  ModifierTargetCache m_modifierTargets;
  uint32_t m_staticInfoId = 0;
};
