#include "game/world/sob/sobwithmesh.h"

#include <cstddef>
#include <cstring>

#include "app/savegame/savegamedata.h"
#include "core/prefetch.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/madstate.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/upcalls.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

bool s_useOriginalTC = false;

}  // namespace

void SobWithMesh::UseOriginalTeamColour(bool on) { s_useOriginalTC = on; }

SobWithMesh::SobWithMesh(SobType type, const char* name, Player* owner, bool listed)
    : SobRigidBody(type, name, listed), m_playerOwner(owner), m_hierarchy(std::make_unique<HierarchyDynamic>()) {
  m_hierarchy->keepIdleFlag(&m_animatorsIdle);
  mirrorHierarchy();
  m_madState = std::make_unique<MadState>();
  m_madState->setOwner(this);
  m_madState->setState(MADS_Normal);
  m_latchManager = std::make_unique<LatchManager>(this);
  m_latchManager->keepHoldingFlag(&m_holdsLatched);
  if (owner != nullptr) m_origTeamColourHandle = worldUpCalls().teamColourHandle(owner);
  makeEngineTrails();
  m_navLights.reset(worldUpCalls().makeNavLights(this));
}

SobWithMesh::SobWithMesh(SobType type, SaveGameData* data)
    : SobRigidBody(type, data), m_playerOwner(nullptr), m_hierarchy(std::make_unique<HierarchyDynamic>()) {
  m_hierarchy->keepIdleFlag(&m_animatorsIdle);
}

SobWithMesh::~SobWithMesh() {
  // The trails stop first, while the object still answers what they ask of it.
  m_engineTrails.reset();
  m_navLights.reset();
  dropLatchManager();
  // The states end their animators while the object still reaches them (end handlers run).
  if (m_madState) m_madState->removeAllAnimators();
  m_madState.reset();
  m_hierarchy.reset();
}

const MadHeader* SobWithMesh::madHeader() const {
  const SobWithMeshStatic* s = getStatic();
  return s != nullptr && s->m_meshModel ? s->m_meshModel->animation.get() : nullptr;
}

void SobWithMesh::mirrorHierarchy() {
  // The target's kind follows the joints (collision meshes or not).
  dropSelTarg();
  const SobStatic* s = Sob::getStatic();
  if (s != nullptr && s->m_model) m_hierarchy->mirrorStatic(s->m_model->hierarchy.get());
}

void SobWithMesh::makeEngineTrails() {
  m_engineTrails.reset(worldUpCalls().makeEngineTrails(this));
  if (m_engineTrails) m_engineTrails->setTrailState(SobEngineTrails::Automatic);
}

void SobWithMesh::dropLatchManager() {
  releaseOwnedPart(m_latchManager.get());
  m_latchManager.reset();
  m_holdsLatched = false;
}

const SobWithMeshStatic* SobWithMesh::getStatic() const { return dynamic_cast<const SobWithMeshStatic*>(Sob::getStatic()); }

namespace {

// The step of a mesh-carrying object reads the object's own bounds, proxies, body and part
// pointers (the last third of it), then its body (the moved flag and both state records), its
// two proxies, its latch manager (only when it holds a record) and its joint tree, each a block
// of memory of its own: asked for together, the fetches overlap instead of waiting one after
// another. Nothing reads what is fetched. A part the object lacks or leaves unread is asked for
// as the object itself: a fetch in a branch of its own would be dropped by the compiler.
void PrefetchStepParts(const void* body, const void* collision, const void* avoidance, const void* latches,
                       const void* joints) {
  const char* at = static_cast<const char*>(body);
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
  __builtin_prefetch(at + 128);
  __builtin_prefetch(collision, 1);
  __builtin_prefetch(avoidance, 1);
  __builtin_prefetch(latches);
  __builtin_prefetch(joints);
}

}  // namespace

void SobWithMesh::prefetchStep() const {
  // A function that only fetches looks free of effects to the compiler, which would drop a call
  // of it; the empty volatile statement is an effect it keeps.
  asm volatile("");
  // Addresses only, then the pointers: the members' places are computed, not read.
  const char* bounds = reinterpret_cast<const char*>(&getWorldAABB());
  const char* end = reinterpret_cast<const char*>(this) + sizeof(SobWithMesh);
  PrefetchBytes<1>(bounds - 32, static_cast<std::size_t>(end - (bounds - 32)));
  const void* self = this;
  const void* body = getRigidBody();
  const void* collision = getCollisionProxy();
  const void* avoidance = getAvoidanceProxy();
  PrefetchStepParts(body != nullptr ? body : self, collision != nullptr ? collision : self,
                    avoidance != nullptr ? avoidance : self,
                    m_holdsLatched ? static_cast<const void*>(&m_latchManager->getRecords()) : self,
                    m_animatorsIdle ? self : static_cast<const void*>(&m_hierarchy->getAnimators()));
}

int SobWithMesh::update(float dt) {
  // A ship's step asked for this memory when it began (its timers); other kinds ask now.
  const bool ship = getShipPtr() != nullptr;
  if (!ship) prefetchStep();
  // A ship's joint tree is here by now, so the tree's list of animators, read after the body's
  // step, is asked for in turn. Other kinds leave it: reading their tree now would wait for it.
  // A tree whose update would do nothing (the hold alone plays) is neither read nor updated:
  // the flag beside its pointer answers that.
  const void* animatorList = this;
  if (!m_animatorsIdle && ship) {
    const std::vector<MeshAnimator*>& animators = m_hierarchy->getAnimators();
    if (!animators.empty()) animatorList = animators.data();
  }
  __builtin_prefetch(animatorList);
  const int result = SobRigidBody::update(dt);
  // An empty manager's update does nothing: the flag answers that without reading it.
  if (m_holdsLatched) m_latchManager->update(dt);
  if (!m_animatorsIdle) m_hierarchy->updateAnimators(dt);
  if (m_engineTrails) m_engineTrails->simUpdate();
  return result;
}

void SobWithMesh::RemoveFromSimulation() {
  dropLatchManager();
  SobRigidBody::RemoveFromSimulation();
}

const Selection& SobWithMesh::getAllLatchedObjects() const {
  static const Selection kEmpty{};
  return m_latchManager ? m_latchManager->getLatchedSelection() : kEmpty;
}

void SobWithMesh::makeDead(ReasonDied reason, unsigned value) {
  if (isDead()) return;
  setDead(true);
  if (getSobType() == SobType::Ship && m_playerOwner != nullptr)
    worldUpCalls().shipRemoved(this, m_playerOwner, value, reason);
  const SobStatic* s = Sob::getStatic();
  if ((reason == Ordinary || reason == ByWeapon) && (getDeterministicFlags() & FlagSleeping) == 0 && s != nullptr &&
      s->m_sobDieTime != 0.0f) {
    m_sobDieTime = getSobDieTime();
  } else {
    addToZombieList();
  }
}

bool SobWithMesh::updateTimeOfDeath(float dt) {
  if (!isDead()) return true;
  m_sobDieTime -= dt;
  if (m_sobDieTime >= 0.0f) return true;
  const bool ownerAlive = m_playerOwner != nullptr && worldUpCalls().isPlayerAlive(m_playerOwner);
  if ((getDeterministicFlags() & FlagNISShip) == 0 && ownerAlive) {
    spawnDebris();
    spawnSkeleton();
  }
  return false;
}

SobWithMesh::MeshView SobWithMesh::checkMeshInView(float* alpha) const {
  if (isLocalFlagSet(LocalHidden | LocalOutsideView) || (getDeterministicFlags() & FlagNewborn) != 0) return DrawNothing;
  const SobStatic* s = Sob::getStatic();
  if (worldUpCalls().sensorsEnabled()) {
    if (s != nullptr && s->m_smRepresentation == 1) {
      if (alpha) *alpha = 1.0f;
      return DrawMesh;
    }
    if (!isSelected()) return DrawDot;
    return worldUpCalls().sensorsBlinkOn() ? DrawDot : DrawNothing;
  }
  const float d = m_distanceToCamera;
  const float limit = s != nullptr ? s->m_meshRenderLimit : 0.0f;
  if (m_selTargRadius > 0.0f && d > limit) return s != nullptr && d < s->m_dotRenderLimit ? DrawDot : TooFar;
  if (alpha) {
    *alpha = 1.0f;
    if (d > 0.8f * limit && d < limit) *alpha = (limit - d) / (0.2f * limit);
  }
  return DrawMesh;
}

void SobWithMesh::render(const Camera* camera, MeshRenderProxy& proxy) {
  if (checkMeshInView(nullptr) == DrawMesh) customRender(camera, proxy);
}

void SobWithMesh::customRender(const Camera* camera, MeshRenderProxy& proxy) {
  const SobStatic* s = Sob::getStatic();
  const matrix4 world(getCoordSys(), getPosition());
  const unsigned lod = s != nullptr ? s->computeLOD(m_distanceToCamera, 0) : 0;
  const float goblinAlpha = s != nullptr ? s->computeGoblinAlpha(m_distanceToCamera) : 1.0f;
  // The mesh's blocks and variables are the object's own instance's.
  m_hierarchy->render(camera, world, proxy, getMeshInstance(), lod, 1.0f, goblinAlpha, vector4(1.0f, 1.0f, 1.0f, 1.0f), 3);
}

matrix4 SobWithMesh::getRenderTransform() {
  InterpolSobData& interp = getInterpolData();
  return matrix4(interp.getInterpolCoordSys(), interp.getInterpolPosition());
}

bool SobWithMesh::getInterpolatedJointPosition(const JointAnimStack* joint, vector3& out) const {
  if (joint == nullptr) return false;
  out = vector3(joint->transform(3, 0), joint->transform(3, 1), joint->transform(3, 2));
  return true;
}

uint32_t SobWithMesh::renderStart(const Camera*, matrix4& world, uint32_t renderFrame) {
  world = getRenderTransform();
  const uint32_t before = getLastRenderFrame();
  setLastRenderFrame(renderFrame);
  return before;
}

void SobWithMesh::renderMesh(const Camera* camera, const matrix4& world, MeshRenderProxy& proxy, unsigned lod,
                             float alpha, float fadeAlpha, const vector4& colour, int pass) {
  m_hierarchy->render(camera, world, proxy, getMeshInstance(), lod, alpha, fadeAlpha, colour, pass);
}

uint32_t SobWithMesh::getTeamColourHandle() const {
  if (s_useOriginalTC) return m_origTeamColourHandle;
  // Objects without an owner (resources, nebulae) take the default colour.
  if (m_playerOwner == nullptr) return kNoTeamColour;
  return worldUpCalls().teamColourHandle(m_playerOwner);
}

namespace {

// A present flag, then the states' own chunk.
bool SaveMadState(void* field, SaveGameData* data, SaveType type) {
  MadState* state = static_cast<std::unique_ptr<MadState>*>(field)->get();
  data->stream()->Write(state != nullptr ? 1u : 0u);
  return state == nullptr || state->save(data, type);
}

bool RestoreMadState(void* field, SaveGameData* data) {
  auto& state = *static_cast<std::unique_ptr<MadState>*>(field);
  uint32_t present = 0;
  if (!data->stream()->Read(present)) return false;
  state.reset();
  if (present == 0) return true;
  if (present != 1) return data->fail("the field m_madState has the present flag %u (0 or 1)", present);
  state = std::make_unique<MadState>(data);
  return state->restore(data);
}

}  // namespace

const SaveData SobWithMesh::kSaveRows[5] = {
    VR2_SAVE_ROW(SobWithMesh, m_playerOwner, 1, sizeof(Player*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(SobWithMesh, m_sobDieTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SobWithMesh, m_latchManager, 1, 0, SK_Callback, SDF_Deterministic,
       [](void* field, SaveGameData* data, SaveType) {
         return saveOwnedPart(data, "m_latchManager", static_cast<std::unique_ptr<LatchManager>*>(field)->get());
       },
       [](void* field, SaveGameData* data) {
         return restoreOwnedPart(data, "m_latchManager", "LatchManager", true,
                                 *static_cast<std::unique_ptr<LatchManager>*>(field));
       }),
    VR2_SAVE_ROW(SobWithMesh, m_madState, 1, 0, SK_Callback, SDF_Deterministic, &SaveMadState, &RestoreMadState),
    VR2_SAVE_ROW(SobWithMesh, m_origTeamColourHandle, 1, 4, SK_Records, 0),
};

bool SobWithMesh::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "SobWithMesh", kSaveRows, 5) && SobRigidBody::save(data, type);
}

bool SobWithMesh::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "SobWithMesh", kSaveRows, 5)) return false;
  // The manager taken back (whose records may come later in the image) keeps the flag.
  m_holdsLatched = false;
  if (m_latchManager) m_latchManager->keepHoldingFlag(&m_holdsLatched);
  // The owner is a player of a higher layer: its saved type name is what can be checked here.
  if (m_playerOwner != nullptr && std::strcmp(SaveObjectKind(m_playerOwner), "Player") != 0) {
    const char* kind = SaveObjectKind(m_playerOwner);
    m_playerOwner = nullptr;
    return data->fail("the field m_playerOwner names a %s, not a Player", kind);
  }
  return SobRigidBody::restore(data);
}

void SobWithMesh::postRestore() {
  SobRigidBody::postRestore();
  mirrorHierarchy();
  makeEngineTrails();
  m_navLights.reset(worldUpCalls().makeNavLights(this));
  if (m_madState) {
    m_madState->setOwner(this);
    m_madState->postRestore();
  }
}
