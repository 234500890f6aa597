#pragma once
// The layer of the space-object tree for objects drawn as a model (ships, subsystems,
// missiles, nebulae, resources): on top of the rigid body it owns the object's joint
// hierarchy instance and its latch manager, knows its owner, decides each frame whether the
// object is drawn as a mesh, a dot or not at all, draws the mesh through its joints, and runs
// the dying countdown. The scene's and the players' parts it reaches (sensors view, owner's
// colours and events) come through hooks the higher layers install. Main thread only.
//
// It owns its animation states (MadState, started in "Normal") and is the owner its animators
// drive (MadOwner).
//
// Saved as the chunk "SobWithMesh" before the rigid body's chunks: owner, die time, latch
// manager, animation states and, in normal saves, the original team colour. The joint
// hierarchy is rebuilt after a load, and the animation states' animators with it.

#include <cstdint>
#include <memory>

#include "game/world/sob/selection.h"
#include "game/world/sob/sobrigidbody.h"
#include "model/anim/animators.h"

class Camera;
class HierarchyDynamic;
class JointAnimStack;
class LatchManager;
class MadState;
class MeshRenderProxy;
class Player;
class SobWithMeshStatic;

/// The engine-trail companion of a mesh-carrying object, made by the ship effects through the
/// world's up-call makeEngineTrails (null: the object has no trails). It follows the object's
/// thrust each step and is deleted with the object.
class SobEngineTrails {
 public:
  /// The trail states: start, stop and automatic (follows the thrust).
  enum State : int32_t { Start = 1, Stop = 2, Automatic = 3 };
  virtual ~SobEngineTrails() = default;
  /// Once per simulation step, from the object's update.
  virtual void simUpdate() = 0;
  virtual void setTrailState(int32_t state) = 0;
};

/// The navigation lights of a mesh-carrying object, made by the view through the world's up-call
/// makeNavLights (null: the model has none, or nothing draws them); deleted with the object.
class SobNavLights {
 public:
  virtual ~SobNavLights() = default;
};

class SobWithMesh : public SobRigidBody, public MadOwner {
  friend class MadState;  // keeps m_madPoses

 public:
  /// What checkMeshInView decides.
  enum MeshView : int { DrawNothing = 0, TooFar = 3, DrawDot = 4, DrawMesh = 5 };
  /// The team-colour handle of no colour: the registry's default colour.
  static constexpr uint32_t kNoTeamColour = 0xFFFFFFFFu;


  /// The rigid body, the joint hierarchy mirrored from the static model's tree and the latch
  /// manager; the owner's team colour is remembered.
  SobWithMesh(SobType type, const char* name, Player* owner, bool listed = true);
  /// An object being loaded: restore and postRestore complete it.
  SobWithMesh(SobType type, SaveGameData* data);
  ~SobWithMesh() override;

  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the load when the owner reference names anything but a player.
  bool restore(SaveGameData* data) override;
  /// The rigid body's, then the joint hierarchy mirrored from the static model again.
  void postRestore() override;

  SobWithMesh* getSobMeshPtr() override { return this; }
  const char* saveToken() override { return "SobWithMesh"; }
  const SobWithMeshStatic* getStatic() const;

  /// The rigid body's update, then the latch manager's and the animators'.
  int update(float dt) override;
  /// Asks for the memory that update reads (the object's bounds and part pointers, its body,
  /// proxies, latch manager and joint tree) without reading it: nothing changes. A kind whose
  /// step does other work first asks for it at the step's start.
  void prefetchStep() const;
  /// Deletes the latch manager (releasing every latched object), then the base's.
  void RemoveFromSimulation() override;
  /// Once: marks the object dead, publishes the ship-removed event of an owned ship, and
  /// starts the die time, or hands the object to the world's dying list at once.
  void makeDead(ReasonDied reason, unsigned value) override;
  /// Runs the die time down; false when the object is to be removed.
  virtual bool updateTimeOfDeath(float dt);
  virtual float getMainEngineUsage() { return 0.0f; }
  virtual void setPlayerOwner(Player* owner) {
    m_playerOwner = owner;
    noteAttackabilityChange();
  }
  using Sob::render;
  /// Draws by checkMeshInView (a mesh through customRender; nothing else here).
  virtual void render(const Camera* camera, MeshRenderProxy& proxy);
  /// Draws the mesh through the joint hierarchy at the object's place.
  virtual void customRender(const Camera* camera, MeshRenderProxy& proxy);
  /// The drawing steps of a pass that draws the object itself (ships): renderStart sets world
  /// to the object's render transform (interpolated orientation and position) and stamps the
  /// object with the render frame, answering the stamp it had; renderMesh draws the mesh
  /// through the joints at level lod with the mesh alpha, the fade alpha, colour and pass.
  uint32_t renderStart(const Camera* camera, matrix4& world, uint32_t renderFrame);
  /// The render transform: the interpolated orientation rows and position.
  matrix4 getRenderTransform();
  /// The model-space position of a joint of the object's hierarchy as last computed; false
  /// without a joint.
  bool getInterpolatedJointPosition(const JointAnimStack* joint, vector3& out) const;
  void renderEnd(const Camera* camera) {}
  void renderMesh(const Camera* camera, const matrix4& world, MeshRenderProxy& proxy, unsigned lod, float alpha,
                  float fadeAlpha, const vector4& colour, int pass);
  virtual void spawnDebris() {}
  virtual void spawnSkeleton() {}

  /// DrawNothing (hidden, newborn, outside the view, or a selected dot while the sensors'
  /// blink is off), TooFar, DrawDot or DrawMesh; alpha fades out over the last fifth before
  /// the static's "meshRenderLimit".
  MeshView checkMeshInView(float* alpha) const;

  Player* getPlayerOwner() const { return m_playerOwner; }
  /// The original colour when UseOriginalTeamColour is on; else the owner's current one, or
  /// kNoTeamColour without an owner.
  uint32_t getTeamColourHandle() const;
  /// The colour the object was made with (a carried-over fleet's own); kNoTeamColour: none.
  uint32_t getOriginalTeamColourHandle() const { return m_origTeamColourHandle; }
  void setOriginalTeamColourHandle(uint32_t handle) { m_origTeamColourHandle = handle; }
  static void UseOriginalTeamColour(bool on);

  HierarchyDynamic* getHierarchy() const { return m_hierarchy.get(); }
  /// The animation states; null after a restore of an image that saved none.
  MadState* getMadState() const { return m_madState.get(); }
  /// The states the step asks of every ship, answered from a copy the states keep here (beside
  /// their pointer) so that the ask reads no line of their own; off without states.
  enum MadPose : uint8_t { PoseCodeRed = 1, PoseCodeGreen = 2, PoseFlightManeuver = 4 };
  bool madPoseOn(MadPose pose) const { return (m_madPoses & pose) != 0; }
  HierarchyDynamic* madHierarchy() const override { return m_hierarchy.get(); }
  /// The type's animation file, or null.
  const MadHeader* madHeader() const override;
  bool madIsZombie() const override { return isZombie(); }
  LatchManager* getLatchManager() const { return m_latchManager.get(); }
  /// The latched objects; a shared empty selection after RemoveFromSimulation.
  const Selection& getAllLatchedObjects() const;
  float getSobDieTimeLeft() const { return m_sobDieTime; }
  /// The engine-trail companion, or null.
  SobEngineTrails* getEngineTrails() const { return m_engineTrails.get(); }
  /// The navigation lights, or null.
  SobNavLights* getNavLights() const { return m_navLights.get(); }

  /// The selection target's on-screen radius of its last computation (0: not computed yet).
  void setSelectionTargetRadius(float radius) { m_selTargRadius = radius; }
  float getSelectionTargetRadius() const { return m_selTargRadius; }
  /// The group target that stands for the object this frame (not owned: the selector's group
  /// targets clear it when they go); null when none does.
  MetaSelTarg* getMetaSelTarg() const override { return m_metaSelTarg; }
  void setMetaSelTarg(MetaSelTarg* target) { m_metaSelTarg = target; }

 private:
  void mirrorHierarchy();
  // Asks for the engine-trail companion and puts it in the automatic state.
  void makeEngineTrails();
  // Deletes the latch manager (releasing every latched object).
  void dropLatchManager();

  Player* m_playerOwner;
  float m_sobDieTime = -1.0f;
  // Whether the latch manager holds a record, kept by the manager: the step reads it here.
  bool m_holdsLatched = false;
  // Whether the joint tree's update of its animators would do nothing, kept by the tree.
  bool m_animatorsIdle = false;
  // The copy behind madPoseOn, kept by the states at every change (not saved: rebuilt on load).
  uint8_t m_madPoses = 0;
  std::unique_ptr<HierarchyDynamic> m_hierarchy;
  std::unique_ptr<LatchManager> m_latchManager;
  std::unique_ptr<MadState> m_madState;
  uint32_t m_origTeamColourHandle = kNoTeamColour;
  float m_selTargRadius = 0.0f;
  MetaSelTarg* m_metaSelTarg = nullptr;
  std::unique_ptr<SobEngineTrails> m_engineTrails;
  std::unique_ptr<SobNavLights> m_navLights;

  static const SaveData kSaveRows[5];
};
