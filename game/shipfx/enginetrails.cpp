#include "game/shipfx/enginetrails.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/fixedalloc.h"
#include "core/iff.h"
#include "game/defs/sctobjectload.h"
#include "game/players/gamerandom.h"
#include "game/shipfx/engineburns.h"
#include "game/shipfx/engineglows.h"
#include "game/ships/ship.h"
#include "game/ships/shipsteering.h"
#include "game/world/interpolator.h"
#include "game/world/sob/sobstatic.h"
#include "lua.h"
#include "lua/sct.h"
#include "lua/sctclass.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "render/texregistry.h"
#include "render/texture.h"

namespace {

constexpr float kLargest = FLT_MAX;
// The definition-script tag the trails' own Lua tag is kept under.
constexpr int32_t kTrailScriptTag = 20;
const char* const kBadTrail = "data:effect/trails/badtrail.tga";

std::string NozzleName(uint32_t j) { return "EngineNozzle" + std::to_string(j + 1); }

FixedSizeObjAllocator<EngineTrailFrameBlock, 512>& BlockPool() {
  static FixedSizeObjAllocator<EngineTrailFrameBlock, 512> s_pool;
  return s_pool;
}

EngineTrailExtraInit s_extraInit = nullptr;

}  // namespace

// ---- per-type data ----------------------------------------------------------------------------

EngineTrailStatic::EngineTrailStatic()
    : m_burns(std::make_unique<EngineBurnStatic>()), m_glows(std::make_unique<EngineGlowStatic>()) {}
EngineTrailStatic::~EngineTrailStatic() = default;

EngineTrailStatic::Tweaks::~Tweaks() {
  if (texture != nullptr) {
    if (TextureRegistry* registry = TextureRegistry::existing()) registry->releaseTexture(texture);
  }
}

void EngineTrailStatic::setNumNozzles(uint32_t n) {
  if (n == m_numNozzles) return;
  if (n == 0) {
    m_tweaks.clear();
    m_numNozzles = 0;
    return;
  }
  if (m_numNozzles != 0) return;
  for (uint32_t i = 0; i < n; ++i) m_tweaks.push_back(std::make_unique<Tweaks>());
  m_numNozzles = n;
}

EngineTrailStatic::Shape* EngineTrailStatic::getShape(uint32_t index) {
  return index < m_numNozzles && index < m_tweaks.size() ? &m_tweaks[index]->shape : nullptr;
}

EngineTrailStatic::Tweaks* EngineTrailStatic::getTweaks(uint32_t index) {
  if (index >= m_tweaks.size()) {
    dbWarningfAux(kEngineTrailWarning, "EngineTrailStatic::getTweaks requesing index(%d) that doesn't exist.\n",
                  static_cast<int>(index));
    return nullptr;
  }
  return m_tweaks[index].get();
}

Texture* EngineTrailStatic::getTexture(uint32_t index) {
  if (index >= m_tweaks.size()) {
    dbWarningfAux(kEngineTrailWarning, "EngineTrailStatic::getTexture requesing index(%d) that doesn't exist.\n",
                  static_cast<int>(index));
    return nullptr;
  }
  return m_tweaks[index]->texture;
}

float EngineTrailStatic::getLingerTime(uint32_t index) {
  if (index >= m_tweaks.size()) {
    dbWarningfAux(kEngineTrailWarning, "EngineTrailStatic::getLingerTime requesing index(%d) that doesn't exist.\n",
                  static_cast<int>(index));
    return 0.0f;
  }
  return m_tweaks[index]->lingerTime;
}

uint32_t countNumberOfEngineNozzles(const HierarchyStatic* hierarchy) {
  if (hierarchy == nullptr) return 0;
  uint32_t n = 0;
  while (n < kMaxEngineNozzles && hierarchy->getJoint(NozzleName(n).c_str()) != nullptr) ++n;
  return n;
}

EngineTrailStatic& engineTrailStaticOf(SobStatic::Model& model) {
  auto* s = dynamic_cast<EngineTrailStatic*>(model.engineTrails.get());
  if (s == nullptr) {
    s = new EngineTrailStatic();
    model.engineTrails.reset(s);
  }
  return *s;
}

EngineTrailStatic* engineTrailStaticOf(const SobStatic* s) {
  if (s == nullptr || !s->m_model) return nullptr;
  return dynamic_cast<EngineTrailStatic*>(s->m_model->engineTrails.get());
}

bool handle_EngineTrailShape_Chunk(IFFChunk* chunk, SobStatic::Model& model, std::string* error) {
  EngineTrailStatic& s = engineTrailStaticOf(model);
  s.setNumNozzles(countNumberOfEngineNozzles(model.hierarchy.get()));
  std::string name, second;
  uint32_t count = 0;
  if (!chunk->read(name) || !chunk->read(second) || !chunk->read(&count, 1, 4)) {
    if (error != nullptr) *error = "the shape's names or point count are cut short";
    return false;
  }
  // Each point is three floats: a count beyond the chunk is refused before anything is made.
  if (chunk->size != IFF_OPEN_SIZE && static_cast<uint64_t>(count) * 12u > chunk->size) {
    if (error != nullptr)
      *error = "shape '" + name + "' claims " + std::to_string(count) + " points, more than the chunk holds";
    return false;
  }
  const int nozzle = name.empty() ? -1 : name.back() - '0' - 1;
  EngineTrailStatic::Shape* shape =
      nozzle >= 0 && static_cast<uint32_t>(nozzle) < s.getNumNozzles() ? s.getShape(static_cast<uint32_t>(nozzle)) : nullptr;
  // Grown as points are read, so a count the chunk cannot hold never allocates beyond it.
  std::vector<vector2> read;
  float minRadius = count > 0 ? kLargest : 0.0f, maxRadius = 0.0f, maxAbsX = 0.0f, maxAbsY = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    float p[3];
    if (!chunk->read(p, 3, 4) || !std::isfinite(p[0]) || !std::isfinite(p[1])) {
      if (error != nullptr)
        *error = "shape '" + name + "' claims " + std::to_string(count) + " points; point " + std::to_string(i) +
                 " is cut short or not finite";
      return false;
    }
    read.push_back(vector2(p[0], p[1]));
    const float r = std::sqrt(p[0] * p[0] + p[1] * p[1]);
    minRadius = std::min(minRadius, r);
    maxRadius = std::max(maxRadius, r);
    maxAbsX = std::max(maxAbsX, std::fabs(p[0]));
    maxAbsY = std::max(maxAbsY, std::fabs(p[1]));
  }
  if (shape == nullptr) return true;
  shape->name = name;
  shape->numPoints = count;
  shape->points.reset(new vector2[count]);
  std::copy(read.begin(), read.end(), shape->points.get());
  shape->maxAbsX = maxAbsX;
  shape->maxAbsY = maxAbsY;
  shape->minRadius = minRadius;
  shape->maxRadius = maxRadius;
  shape->diameter = 2.0f * (maxRadius + minRadius) * 0.5f;
  return true;
}

void engineTrailShapePrep(SobStatic::Model& model) {
  const uint32_t n = countNumberOfEngineNozzles(model.hierarchy.get());
  if (n == 0 && model.engineTrails == nullptr) return;
  engineTrailStaticOf(model).setNumNozzles(n);
}

// ---- frames -----------------------------------------------------------------------------------

uint32_t EngineTrailFrameList::s_totalNumber = 0;
uint32_t EngineTrailFrameList::s_droppedNumber = 0;

int32_t EngineTrailFrameList::getBlocksInUse() { return BlockPool().GetLiveCount(); }

EngineTrailFrame* EngineTrailFrameList::newHead() {
  if (m_head == nullptr || m_head->first == 0) {
    auto* block = static_cast<EngineTrailFrameBlock*>(BlockPool().Allocate());
    if (block == nullptr) {
      ++s_droppedNumber;
      return nullptr;
    }
    block->first = EngineTrailFrameBlock::kFrames - 1;
    block->last = EngineTrailFrameBlock::kFrames - 1;
    block->newer = nullptr;
    block->older = m_head;
    if (m_head != nullptr) m_head->newer = block;
    m_head = block;
    if (m_tail == nullptr) m_tail = block;
  } else {
    --m_head->first;
  }
  ++m_count;
  ++s_totalNumber;
  EngineTrailFrame* frame = &m_head->frames[m_head->first];
  *frame = EngineTrailFrame{0.0f, vector3(), 1.0f, vector3(), 0.0f};
  return frame;
}

void EngineTrailFrameList::popTail() {
  if (m_tail == nullptr) return;
  --m_tail->last;
  --m_count;
  --s_totalNumber;
  if (m_tail->last < m_tail->first) {
    EngineTrailFrameBlock* gone = m_tail;
    m_tail = gone->newer;
    if (m_tail != nullptr) m_tail->older = nullptr;
    else m_head = nullptr;
    BlockPool().Deallocate(gone);
  }
}

void EngineTrailFrameList::clear() {
  while (m_tail != nullptr) popTail();
  m_count = 0;
  m_head = m_tail = nullptr;
  m_iterBlock = m_riterBlock = nullptr;
}

EngineTrailFrame* EngineTrailFrameList::iteratorBegin() {
  m_iterBlock = m_head;
  m_iterIndex = m_head != nullptr ? m_head->first : 0;
  return m_iterBlock != nullptr ? &m_iterBlock->frames[m_iterIndex] : nullptr;
}

EngineTrailFrame* EngineTrailFrameList::iteratorNext() {
  if (m_iterBlock == nullptr) return nullptr;
  if (++m_iterIndex > m_iterBlock->last) {
    m_iterBlock = m_iterBlock->older;
    if (m_iterBlock == nullptr) return nullptr;
    m_iterIndex = m_iterBlock->first;
  }
  return &m_iterBlock->frames[m_iterIndex];
}

EngineTrailFrame* EngineTrailFrameList::riteratorBegin() {
  m_riterBlock = m_tail;
  m_riterIndex = m_tail != nullptr ? m_tail->last : 0;
  return m_riterBlock != nullptr ? &m_riterBlock->frames[m_riterIndex] : nullptr;
}

EngineTrailFrame* EngineTrailFrameList::riteratorNextStep(uint32_t n) {
  if (m_riterBlock == nullptr) return nullptr;
  m_riterIndex -= static_cast<int32_t>(n);
  // Steps past a block's newest frame go on in the next newer block, from its oldest.
  while (m_riterIndex < m_riterBlock->first) {
    const int32_t beyond = m_riterBlock->first - m_riterIndex - 1;
    m_riterBlock = m_riterBlock->newer;
    if (m_riterBlock == nullptr) return nullptr;
    m_riterIndex = m_riterBlock->last - beyond;
  }
  return &m_riterBlock->frames[m_riterIndex];
}

// ---- a trail ----------------------------------------------------------------------------------

float engineTrailRandom() {
  static RandomStream s_own(false);
  RandomStream& stream = randomStreams != nullptr ? randomStreams->stream(RS_Trails) : s_own;
  return static_cast<float>(static_cast<double>(stream.hashRandom()) / 4294967296.0);
}

void EngineTrail::update(float now, const matrix3& M, const vector3& X, const vector3& V, const vector3& J) {
  const vector3 P = X + J.x * M.GetRow(0) + J.y * M.GetRow(1) + J.z * M.GetRow(2);
  bool add = V.lengthSquared() >= 0.25f;
  bool bulge = false;
  vector3 dir;
  float dist = 0.0f;
  if (const EngineTrailFrame* head = m_frames.getHead()) {
    const vector3 d = head->position - P;
    const float d2 = d.lengthSquared();
    if (d2 <= 4.0f) {
      add = false;
    } else {
      dist = std::sqrt(d2);
      dir = d * (1.0f / dist);
      if (m_frames.getCount() >= 2) {
        const float r = engineTrailRandom();
        const EngineTrailStatic::Tweaks* tweaks = m_static != nullptr ? m_static->getTweaks(m_index) : nullptr;
        const float frequency = tweaks != nullptr ? tweaks->bulgeFrequency : 0.0f;
        if (r <= frequency) {
          bulge = add = true;
        } else if (dot(M.GetRow(2), dir) > 0.0001f || d2 > 1e10f) {
          add = true;
        }
      }
    }
  }
  if (add) {
    if (EngineTrailFrame* frame = m_frames.newHead()) {
      frame->widthFactor = bulge ? 3.0f : 1.0f;
      frame->toOlder = dir;
      frame->distToOlder = dist;
      frame->time = now;
      frame->position = P;
      m_boundsMin.minimum(P);
      m_boundsMax.maximum(P);
    }
  }
  expireFrames(now);
  if (now > m_boundsTime + 2.0f) {
    m_boundsMin = m_boundsMax = X;
    for (EngineTrailFrame* f = m_frames.iteratorBegin(); f != nullptr; f = m_frames.iteratorNext()) {
      m_boundsMin.minimum(f->position);
      m_boundsMax.maximum(f->position);
    }
    m_boundsTime = now;
  }
}

uint32_t EngineTrail::expireFrames(float now) {
  const EngineTrailStatic::Tweaks* tweaks = m_static != nullptr ? m_static->getTweaks(m_index) : nullptr;
  const float cutoff = now - (tweaks != nullptr ? tweaks->lingerTime : 0.0f);
  for (EngineTrailFrame* p = m_frames.getTail(); p != nullptr && p->time < cutoff; p = m_frames.getTail()) {
    EngineTrailFrame* q = nullptr;
    if (m_frames.getCount() >= 2) {
      m_frames.riteratorBegin();
      q = m_frames.riteratorNext();
    }
    if (q != nullptr && q->time >= cutoff) {
      // q.time > p.time here, so the division is safe.
      const float s = q->distToOlder * (q->time - cutoff) / (q->time - p->time);
      if (s > 2.0f) {
        p->position = q->position + q->toOlder * s;
        p->time = cutoff;
        q->distToOlder = s;
        break;
      }
    }
    m_frames.popTail();
  }
  return m_frames.getCount();
}

// ---- a system ---------------------------------------------------------------------------------

EngineTrailSystem::EngineTrailSystem(SobWithMesh* owner) : m_owner(owner) {
  const SobStatic* s = owner != nullptr ? owner->Sob::getStatic() : nullptr;
  m_static = engineTrailStaticOf(s);
  const uint32_t n = m_static != nullptr ? m_static->getNumNozzles() : 0;
  const HierarchyStatic* hierarchy = s != nullptr && s->m_model ? s->m_model->hierarchy.get() : nullptr;
  HierarchyDynamic* dynamic = owner != nullptr ? owner->getHierarchy() : nullptr;
  for (uint32_t j = 0; j < n; ++j) {
    const HierarchyJoint* joint =
        j < kMaxEngineNozzles && hierarchy != nullptr ? hierarchy->getJoint(NozzleName(j).c_str()) : nullptr;
    m_nozzleStacks.push_back(joint != nullptr && dynamic != nullptr ? dynamic->findStackByStatic(joint) : nullptr);
  }
  m_trails.assign(m_nozzleStacks.size(), nullptr);
  setTrailState(Stop);
}

EngineTrailSystem::EngineTrailSystem(EngineTrailStatic* s, std::vector<const JointAnimStack*> stacks)
    : m_nozzleStacks(std::move(stacks)), m_static(s) {
  m_trails.assign(m_nozzleStacks.size(), nullptr);
  setTrailState(Stop);
}

EngineTrailSystem::~EngineTrailSystem() {
  stopTrail();
  for (EngineTrail*& trail : m_trails) {
    delete trail;
    trail = nullptr;
  }
}

void EngineTrailSystem::setTrailState(int32_t state) {
  if (state == m_trailState) return;
  switch (state) {
    case Start:
      if (!m_trailsActive) startTrails();
      m_trailState = Start;
      break;
    case Stop:
      stopTrail();
      m_trailState = Stop;
      break;
    case Automatic: m_trailState = Automatic; break;
    default: break;
  }
}

void EngineTrailSystem::startTrails() {
  for (size_t j = 0; j < m_nozzleStacks.size(); ++j) {
    if (m_nozzleStacks[j] == nullptr || m_trails[j] != nullptr) continue;
    EngineTrailManager* manager = EngineTrailManager::i();
    m_trails[j] = manager != nullptr ? manager->startTrail(static_cast<uint32_t>(j), m_static)
                                     : new EngineTrail(static_cast<uint32_t>(j), m_static);
  }
  m_trailsActive = true;
}

void EngineTrailSystem::simUpdate() {
  if (!m_thrustUpdate || m_owner == nullptr) return;
  // A ship's main engine usage is its steering's; other objects answer their own.
  const Ship* ship = m_owner->getShipPtr();
  float t = ship != nullptr ? ShipSteering::getMainEngineUsage(*ship) : m_owner->getMainEngineUsage();
  if (t < 0.1f) t = 0.0f;
  setThrustStrength(t);
  m_velocity = m_owner->getVelocity();
}

void EngineTrailSystem::setThrustStrength(float t) {
  m_targetThrust = t;
  if (std::fabs(t - m_thrust) <= 0.01f) {
    m_thrust = t;
    m_thrustRate = 0.0f;
  } else {
    m_thrustRate = t - m_thrust;
  }
}

vector3 EngineTrailSystem::jointPosition(const JointAnimStack* stack) {
  return stack != nullptr ? vector3(stack->transform(3, 0), stack->transform(3, 1), stack->transform(3, 2)) : vector3();
}

void EngineTrailSystem::update(float now, float dt) {
  if (m_owner != nullptr) m_teamColour = m_owner->getTeamColourHandle();
  if (m_thrustRate != 0.0f) {
    if (std::fabs(m_targetThrust - m_thrust) <= 0.01f) {
      m_thrust = m_targetThrust;
      m_thrustRate = 0.0f;
    } else {
      m_thrust += m_thrustRate * dt;
    }
  }
  if (m_trailState == Automatic) {
    if (!m_trailsActive && m_thrust >= 0.001f) {
      m_stopTime = kLargest;
      startTrails();
    } else if (m_trailsActive && m_thrust < 0.001f && m_stopTime == kLargest) {
      m_stopTime = now + 1.0f;
    }
    if (m_stopTime < kLargest && m_thrust > 0.001f) m_stopTime = kLargest;
    if (now > m_stopTime) stopTrail();
  }
  const float interval = m_static != nullptr ? m_static->m_updateInterval : 0.1f;
  if (!m_trailsActive || now - m_lastUpdateTime <= interval || m_owner == nullptr) return;
  const InterpolSobData& place = m_owner->getInterpolData();
  const uint32_t n = m_static != nullptr ? m_static->getNumNozzles() : 0;
  for (uint32_t j = 0; j < n && j < m_nozzleStacks.size(); ++j) {
    if (m_nozzleStacks[j] == nullptr || m_trails[j] == nullptr) continue;
    m_trails[j]->update(now, place.getInterpolCoordSys(), place.getInterpolPosition(), m_velocity,
                        jointPosition(m_nozzleStacks[j]));
  }
  m_lastUpdateTime = now;
}

bool EngineTrailSystem::ownerGone() const {
  if (m_owner == nullptr) return false;
  return !m_owner->isInRenderList() || m_owner->isLocalFlagSet(Sob::LocalHidden) ||
         (m_owner->getDeterministicFlags() & Sob::FlagNewborn) != 0 ||
         (m_owner->getSobType() == SobType::Ship && m_owner->isLatched());
}

float EngineTrailSystem::renderTime() const { return engineTrailRenderNow(); }

void EngineTrailSystem::stopTrail() {
  if (!m_trailsActive) return;
  if (ownerGone()) {
    for (EngineTrail* trail : m_trails)
      if (trail != nullptr) trail->setZero();
  }
  // The colour of the last frame: a system stopped as its owner is deleted asks nothing of the
  // owner's player, which may be gone by then.
  const uint32_t teamColour = m_teamColour;
  const float now = renderTime();
  for (EngineTrail*& trail : m_trails) {
    if (trail == nullptr) continue;
    if (EngineTrailManager* manager = EngineTrailManager::i()) manager->endTrail(teamColour, trail, now);
    else delete trail;
    trail = nullptr;
  }
  m_trailsActive = false;
  m_stopTime = kLargest;
}

// ---- the manager ------------------------------------------------------------------------------

EngineTrailManager* EngineTrailManager::s_instance = nullptr;

bool EngineTrailManager::startup() {
  if (s_instance != nullptr) return false;
  s_instance = new EngineTrailManager();
  return true;
}

bool EngineTrailManager::shutdown() {
  delete s_instance;
  s_instance = nullptr;
  return true;
}

EngineTrailManager::~EngineTrailManager() {
  for (Orphan& orphan : m_orphans) delete orphan.trail;
}

EngineTrail* EngineTrailManager::startTrail(uint32_t index, EngineTrailStatic* s) { return new EngineTrail(index, s); }

void EngineTrailManager::endTrail(uint32_t teamColour, EngineTrail* trail, float now) {
  if (trail == nullptr) return;
  if (trail->frames().getCount() == 0) {
    delete trail;
    return;
  }
  m_orphans.push_back({teamColour, trail, now});
}

void EngineTrailManager::updateAllOrphans(float now) {
  size_t kept = 0;
  for (Orphan& orphan : m_orphans) {
    if (orphan.trail->expireFrames(now) <= 1) {
      delete orphan.trail;
      continue;
    }
    m_orphans[kept++] = orphan;
  }
  m_orphans.resize(kept);
}

FatVertex* EngineTrailManager::getFats(size_t n) {
  if (m_fats.size() < n) m_fats.resize(n);
  return m_fats.data();
}

void EngineTrailManager::getPoolStats(uint32_t& used, uint32_t& free) const {
  used = EngineTrailFrameList::getTotalNumber();
  free = 0;
}

bool engineTrailStartup() {
  // The burns and glows share the trails' row; each manager refuses a second start alike.
  const bool started = EngineTrailManager::startup();
  EngineBurnManager::startup();
  EngineGlowManager::startup();
  return started;
}

bool engineTrailShutdown() {
  EngineGlowManager::shutdown();
  EngineBurnManager::shutdown();
  return EngineTrailManager::shutdown();
}

// ---- the definition function ------------------------------------------------------------------

int setEngineTrail(lua_State* L) {
  if (!sctIsClass(1)) solFail("setEngineTrail: Invalid type for first arguement");
  if (!lua_isnumber(L, 2) || lua_tonumber(L, 2) < 0) solFail("setEngineTrail: Invalid type for second arguement - index");
  if (!lua_isnumber(L, 3)) solFail("setEngineTrail: Invalid type for second arguement - lingerTime");
  if (lua_type(L, 4) != LUA_TSTRING) solFail("setEngineTrail: Invalid type for second arguement - textureName");
  if (!lua_isnumber(L, 5)) solFail("setEngineTrail: Invalid type for second arguement - bulgeFrequency");
  if (!lua_isnumber(L, 6)) solFail("setEngineTrail: Invalid type for second arguement - uscrollFactor");
  if (!lua_isnumber(L, 7)) solFail("setEngineTrail: Invalid type for second arguement - ufactor");
  if (!lua_isnumber(L, 8)) solFail("setEngineTrail: Invalid type for second arguement - diameterFactor");
  SobStatic* type = solGetSobStatic(1, ST_SobStatic, "setEngineTrail");
  const double indexValue = lua_tonumber(L, 2);
  const uint32_t index = indexValue >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(indexValue);
  const std::string textureName = lua_tostring(L, 4);

  Texture* texture = nullptr;
  TextureRegistry* registry = TextureRegistry::existing();
  if (!textureName.empty() && registry != nullptr) {
    char path[FILEPATH_SIZE];
    if (FilePath::MakePath(path, "data", "effect/trails", textureName.c_str(), nullptr))
      texture = registry->find(path, false, true, false, "def");
    if (texture == nullptr) {
      dbTracefAux("Warning: Engine trail missing a texture '%s'.  It won't display properly.\n", textureName.c_str());
      texture = registry->find(kBadTrail, false, true, false, "def");
    }
    if (texture != nullptr) {
      texture->bind();
      texture->setWrap(repeatWrap, repeatWrap, repeatWrap);
    }
  }

  EngineTrailStatic* s = type->m_model ? &engineTrailStaticOf(*type->m_model) : nullptr;
  EngineTrailStatic::Tweaks* tweaks = s != nullptr && index < s->getNumTweaks() ? s->getTweaks(index) : nullptr;
  if (tweaks == nullptr) {
    dbWarningfAux(kEngineTrailWarning, "EngineTrailStatic::getTweaks requesing index(%d) that doesn't exist.\n",
                  static_cast<int>(index));
  } else {
    if (texture != tweaks->texture) {
      if (tweaks->texture != nullptr && registry != nullptr) registry->releaseTexture(tweaks->texture);
      tweaks->texture = texture;
      if (texture != nullptr && registry != nullptr) registry->referenceTexture(texture);
    }
    tweaks->lingerTime = static_cast<float>(lua_tonumber(L, 3));
    tweaks->bulgeFrequency = static_cast<float>(lua_tonumber(L, 5));
    tweaks->uscrollFactor = static_cast<float>(lua_tonumber(L, 6));
    tweaks->ufactor = static_cast<float>(lua_tonumber(L, 7));
    tweaks->diameterFactor = static_cast<float>(lua_tonumber(L, 8));
  }
  if (s != nullptr) s->m_updateInterval = 0.1f;
  return 0;
}

void engineTrailSetExtraScriptingInit(EngineTrailExtraInit init) { s_extraInit = init; }

void engineTrailScriptingInit() {
  if (gpSctState == nullptr || gpLuaState == nullptr) return;
  gpSctState->tags[kTrailScriptTag] = lua_newtag(gpLuaState);
  sctRegister("setEngineTrail", setEngineTrail);
  if (s_extraInit != nullptr) s_extraInit();
}
