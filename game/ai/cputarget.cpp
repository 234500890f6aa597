/*
 * Builds, measures, saves and scores the places a computer player defends or attacks. A list gives
 * its targets rising ids, so other code can keep an id and look the target up again. In each round
 * removedead drops dead squadron targets and clears the analysed marks; Analyze then refills a
 * target's blob and renews its measurements once. The scores read those stored results, so they
 * are as fresh as the last Analyze. A save holds no measurements, and they start empty after a
 * restore.
 */
#include "game/ai/cputarget.h"

#include <algorithm>
#include <cmath>

#include "app/savegame/savestream.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpuhelper.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"

namespace {

// The smallest saved target: five numbers and a squadron id.
constexpr unsigned kTargetMinValues = 6;

}  // namespace

// The position has to be set before the blob, which is centred on it. With a null squadron it
// stays the zero vector.
BaseTarget::BaseTarget(uint32_t id, Squadron* squadron, int32_t priority, int32_t type, float radius, float timeout)
    : m_radius(radius), m_priority(priority), m_type(type), m_id(id), m_timeout(timeout) {
  if (squadron != nullptr) m_squadron.push_back(squadron);
  m_position = getPosition();
  m_blob = std::make_unique<CpuBlob>(m_position, radius);
}

BaseTarget::BaseTarget(uint32_t id, const vector3& position, int32_t priority, int32_t type, float radius,
                       float timeout)
    : m_isPosition(true), m_position(position), m_radius(radius), m_priority(priority), m_type(type), m_id(id),
      m_timeout(timeout) {
  m_blob = std::make_unique<CpuBlob>(position, radius);
}

vector3 BaseTarget::getPosition() const {
  if (m_isPosition || m_squadron.empty()) return m_position;
  const Formation* formation = m_squadron[0]->getMainFormation();
  if (formation != nullptr && formation->getLeadShip() != nullptr) return formation->getLeadShipPosition();
  return CpuHelper::FormationPos(*m_squadron[0]);
}

void BaseTarget::setRadius(float radius) {
  m_radius = radius;
  // The blob has its own copy of the radius, so both change together. The squadrons already
  // gathered stay as they were until the next Analyze.
  if (m_blob) m_blob->radius = radius;
}

void BaseTarget::Analyze(const Player* player) {
  if (m_analysed) return;
  m_analysed = true;
  const float now = CpuCommon::gameTime();
  if (!m_blob) return;
  if (!m_isPosition && !m_squadron.empty()) {
    m_position = getPosition();
    m_blob->centre = m_position;
  }
  m_blob->Clear();
  m_blob->AddSquadrons(player, true);
  m_blob->Analyze();
  m_friendlyValue = m_blob->friendlyValue;
  const CounterValue& enemy = m_blob->enemyValue;
  // An empty place does not end the threat at once. With a timeout of 30 and a threat last seen at
  // 100, it stays until 130; the score kept with it is the old one, even though m_friendlyValue
  // has just been renewed.
  if (MilitaryTotal(enemy) < 1) {
    if (now - m_lastThreatTime >= m_timeout) {
      m_threat.Clear();
      m_threatScore = kNoThreat;
    }
    return;
  }
  m_lastThreatTime = now;
  m_threat = enemy;
  m_threatScore = StrengthBalance(enemy, m_friendlyValue);
}

// Writes five values and then a vector or one squadron id, in the order restore reads them. The id
// 0 stands for a squadron that is gone. Type, threat and the time of the last threat are not
// written.
void BaseTarget::save(SaveStream& s) const {
  s.Write(static_cast<unsigned>(m_id));
  s.Write(static_cast<unsigned>(m_priority));
  s.Write(m_timeout);
  s.Write(m_radius);
  s.Write(static_cast<unsigned>(m_isPosition ? 1 : 0));
  if (m_isPosition) {
    s.Write(m_position);
  } else {
    s.Write(static_cast<unsigned>(m_squadron.empty() ? 0 : m_squadron[0]->getID()));
  }
}

std::unique_ptr<BaseTarget> BaseTarget::restore(SaveStream& s) {
  std::unique_ptr<BaseTarget> t(new BaseTarget());
  unsigned id = 0, priority = 0, isPosition = 0;
  if (!s.Read(id) || !s.Read(priority) || !s.Read(t->m_timeout) || !s.Read(t->m_radius) || !s.Read(isPosition))
    return nullptr;
  t->m_id = id;
  t->m_priority = static_cast<int32_t>(priority);
  t->m_isPosition = isPosition != 0;
  if (t->m_isPosition) {
    if (!s.Read(t->m_position)) return nullptr;
    t->m_blob = std::make_unique<CpuBlob>(t->m_position, t->m_radius);
    return t;
  }
  unsigned squadronId = 0;
  if (!s.Read(squadronId)) return nullptr;
  // The universe must already hold its squadrons, since the saved id is looked up here. An id that
  // is not found still gives a target, without squadron or blob, which the next removedead
  // deletes.
  Squadron* squadron = squadronId != 0 && universe != nullptr ? universe->findSquadron(squadronId) : nullptr;
  if (squadron != nullptr) {
    t->m_squadron.push_back(squadron);
    t->m_position = t->getPosition();
    t->m_blob = std::make_unique<CpuBlob>(t->m_position, t->m_radius);
  }
  return t;
}

// ---- the list ---------------------------------------------------------------------------------

uint32_t TargetList::push_back(Squadron* squadron, int32_t priority, int32_t type, float radius, float timeout) {
  // Adding a squadron again updates its known target and keeps the id, so an id held elsewhere
  // stays valid. The timeout argument is used only for a new target.
  if (BaseTarget* known = find(squadron)) {
    known->setPriority(priority);
    known->setRadius(radius);
    if (known->type() == TT_Unknown) known->setType(type);
    return known->id();
  }
  m_targets.push_back(std::make_unique<BaseTarget>(m_nextId, squadron, priority, type, radius, timeout));
  return m_nextId++;
}

uint32_t TargetList::push_back(const vector3& position, int32_t priority, int32_t type, float radius, float timeout) {
  m_targets.push_back(std::make_unique<BaseTarget>(m_nextId, position, priority, type, radius, timeout));
  return m_nextId++;
}

BaseTarget* TargetList::find(uint32_t id) const {
  for (const auto& t : m_targets)
    if (t->id() == id) return t.get();
  return nullptr;
}

BaseTarget* TargetList::find(const Squadron* squadron) const {
  if (squadron == nullptr) return nullptr;
  for (const auto& t : m_targets)
    if (!t->isPosition() && t->targetSquadron() == squadron) return t.get();
  return nullptr;
}

// Compares addresses without reading through the argument, so a pointer to a deleted target may be
// passed. A newer target at the same address would match as well.
bool TargetList::exist(const BaseTarget* target) const {
  if (target == nullptr) return false;
  for (const auto& t : m_targets)
    if (t.get() == target) return true;
  return false;
}

BaseTarget* TargetList::findclosest(const vector3& position) const {
  BaseTarget* best = nullptr;
  float bestDistance = 0.0f;
  for (const auto& t : m_targets) {
    const float d = CpuDistanceSqr(t->getPosition(), position);
    if (best == nullptr || d < bestDistance) {
      best = t.get();
      bestDistance = d;
    }
  }
  return best;
}

void TargetList::remove(uint32_t id) {
  for (auto it = m_targets.begin(); it != m_targets.end(); ++it)
    if ((*it)->id() == id) {
      m_targets.erase(it);
      return;
    }
}

void TargetList::remove(const Squadron* squadron) {
  for (auto it = m_targets.begin(); it != m_targets.end(); ++it)
    if (!(*it)->isPosition() && (*it)->targetSquadron() == squadron) {
      m_targets.erase(it);
      return;
    }
}

void TargetList::removedead() {
  // Without this step Analyze would return at once and keep the old measurements.
  for (auto& t : m_targets) t->clearAnalysed();
  std::erase_if(m_targets, [](const std::unique_ptr<BaseTarget>& t) { return !t->isPosition() && t->squadron().empty(); });
}

void TargetList::change_priority(int32_t type, int32_t priority) {
  for (auto& t : m_targets)
    if (t->type() == type) t->setPriority(priority);
}

void TargetList::save(SaveStream& s) const {
  s.Write(static_cast<unsigned>(m_nextId));
  s.Write(static_cast<unsigned>(m_targets.size()));
  for (const auto& t : m_targets) t->save(s);
}

bool TargetList::restore(SaveStream& s) {
  unsigned next = 0, count = 0;
  if (!s.Read(next) || !s.Read(count)) return false;
  // Each target takes at least 6 values of 4 bytes, so a count of 10 needs 240 bytes left. Testing
  // first stops a damaged count from driving the loop.
  if (!s.canHold(count, 4 * kTargetMinValues))
    return s.fail("the target count %u of a computer player's target list is larger than the bytes left", count);
  m_nextId = next;
  for (unsigned k = 0; k < count; ++k) {
    std::unique_ptr<BaseTarget> t = BaseTarget::restore(s);
    if (!t) return false;
    // Targets are found by id: each is one the list handed out, and only once.
    if (t->id() >= m_nextId || find(t->id()) != nullptr) {
      const uint32_t id = t->id();
      m_targets.clear();
      return s.fail("the target id %u of a computer player's target list is not one it handed out once", id);
    }
    m_targets.push_back(std::move(t));
  }
  return true;
}

// ---- the scores -------------------------------------------------------------------------------

int32_t CpuTargetCoreScore(const BaseTarget& target, const SquadronList& group, const CpuCommon& common) {
  CounterValue others;
  if (const CpuBlob* blob = target.blob()) CounterValueSubSet(blob->squadrons, group, others);
  const int32_t resources =
      common.m_classifier != nullptr ? CpuHelper::GetResourceScore(target.squadron(), *common.m_classifier) : 0;
  const CounterValue& threat = target.threat();
  // Halved as a signed number: a negative priority (scripts can set one) stays negative.
  const int64_t half = (static_cast<int64_t>(EffectiveStrength(threat, others)) * target.priority()) >> 1;
  // With priority 5, resources 8, a threat strength of 30 and a strength of 12 against the threat,
  // this is 50 + 30 + 75 - 12 = 143. The shift rounds down, so a product of -15 becomes -8.
  return static_cast<int32_t>(static_cast<int64_t>(target.priority()) * 10 + std::max(0, (resources - 6) * 15) + half -
                              EffectiveStrength(others, threat));
}

float BestDefendScore::operator()(const BaseTarget& target) const {
  const float d = std::sqrt(CpuDistanceSqr(m_position, target.getPosition()));
  const int32_t core = CpuTargetCoreScore(target, m_group, m_common);
  // Distance costs nothing up to 7500, then one point per full 250: at 10000 the score loses 10.
  // The added 10000 is the same for each target and does not change their ranking.
  return static_cast<float>(core - static_cast<int32_t>(std::max(0.0f, (d - 7500.0f) / 250.0f)) + 10000);
}

float HighThreatAndPriorityScore::operator()(const BaseTarget& target) const {
  // The remembered threat counts, so a target stays eligible until its timeout has passed, even if
  // no enemy is there now.
  if (MilitaryTotal(target.threat()) < 1) return -FLT_MAX;
  const float d = std::sqrt(CpuDistanceSqr(m_position, target.getPosition()));
  const int32_t score =
      CpuTargetCoreScore(target, m_group, m_common) - std::max(0, static_cast<int32_t>((d - 5000.0f) / 100.0f));
  // The speed is tested before the division, and the negated comparison also rejects a NaN. At
  // speed 50 the group goes at most 6500 far, since d / speed may not exceed 130.
  const float speed = CpuHelper::MinSpeedOfGroup(m_group);
  // A group that cannot move gets there never.
  if (!(speed > 0.0f) || d / speed > 130.0f) return -FLT_MAX;
  if (score < 0 && d > 6000.0f) return -FLT_MAX;
  return static_cast<float>(score);
}
