/*
 * Turns a script-filled table of ship type lists into membership tests and squadron counts for one
 * computer player. The constructor sizes the table once, then publishes the methods and class
 * numbers to the script. The single-class queries go through one bounds check, whose null result
 * they turn into 0 or false. The counts add up per-type figures from the shared statistics view,
 * and the queue count adds what the simulation proxy reports for the classifier's own player.
 */
#include "game/ai/cpuclassifier.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "game/ai/simproxy.h"
#include "game/defs/vr2identify.h"
#include "game/players/player.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "model/text/debugrender.h"

// The constructor fills these three when Vr2Identify has an instance; before that they read 0.
// Each further classifier writes the same shared variables again.
uint32_t CpuClassifier::s_ulm_battlecruiser_id = 0;
uint32_t CpuClassifier::s_dro_battlecruiser_id = 0;
uint32_t CpuClassifier::s_hyperspace_id = 0;

namespace {

struct ClassName {
  const char* name;
  int number;
};
// The class-number globals in the order the scripts get them.
constexpr ClassName kClassNames[] = {
    {"eMotherShip", CpuClassifier::eMotherShip},
    {"eCollector", CpuClassifier::eCollector},
    {"eRefinery", CpuClassifier::eRefinery},
    {"eBuilder", CpuClassifier::eBuilder},
    {"eScout", CpuClassifier::eScout},
    {"eDropOff", CpuClassifier::eDropOff},
    {"eFighter", CpuClassifier::eFighter},
    {"eFrigate", CpuClassifier::eFrigate},
    {"eCorvette", CpuClassifier::eCorvette},
    {"eCapital", CpuClassifier::eCapital},
    {"eAntiFighter", CpuClassifier::eAntiFighter},
    {"eAntiCorvette", CpuClassifier::eAntiCorvette},
    {"eAntiFrigate", CpuClassifier::eAntiFrigate},
    {"ePlatform", CpuClassifier::ePlatform},
    {"eNonThreat", CpuClassifier::eNonThreat},
    {"eSalvageDropOff", CpuClassifier::eSalvageDropOff},
    {"eHyperspaceGate", CpuClassifier::eHyperspaceGate},
    {"eCapture", CpuClassifier::eCapture},
    {"eShield", CpuClassifier::eShield},
    {"eSubSystemAttackers", CpuClassifier::eSubSystemAttackers},
    {"eNonCriticalSubSys", CpuClassifier::eNonCriticalSubSys},
    {"eGoodRepairAttackers", CpuClassifier::eGoodRepairAttackers},
    {"eMaxCount", CpuClassifier::eMaxCount},
    {"eMaxUserCount", CpuClassifier::eMaxUserCount},
};

const char kClassifierChannel[] = "CpuPlayer";

}  // namespace

// The table gets eMaxUserCount, that is 32, empty classes instead of only the 22 predefined ones,
// so that the script can fill 22 to 31 as well. Player and proxy are kept as plain pointers and
// may be null: the methods that need them test for it.
CpuClassifier::CpuClassifier(Player* player, LuaConfig& state, SimProxy* proxy)
    : m_classes(eMaxUserCount), m_player(player), m_proxy(proxy) {
  BindToLua(state);
  if (Vr2Identify::Instance() != nullptr) {
    s_ulm_battlecruiser_id = Vr2Identify::GetSobStaticId("ULM_BATTLECRUISER");
    s_dro_battlecruiser_id = Vr2Identify::GetSobStaticId("DRO_BATTLECRUISER");
    s_hyperspace_id = Vr2Identify::GetSobStaticId("HYPERSPACE");
  }
}

// A negative number arrives as a huge unsigned one and fails the same test, so -1 gives null just
// as 32 does. The table keeps its size after construction, so the pointer stays valid as long as
// the classifier lives.
const CpuClassifier::Class* CpuClassifier::at(uint32_t classNumber) const {
  return classNumber < m_classes.size() ? &m_classes[classNumber] : nullptr;
}

// Appends without looking for an earlier entry: adding one type twice makes classSize 2 and counts
// its squadrons twice, while isOfClass answers the same as before.
void CpuClassifier::AddToClass(uint32_t typeId, uint32_t classNumber) {
  if (classNumber < m_classes.size()) m_classes[classNumber].members.push_back(typeId);
}

void CpuClassifier::AddClassName(uint32_t classNumber, const char* name) {
  // A null name is stored as an empty one, and DebugStats leaves out classes with an empty name.
  if (classNumber < m_classes.size()) m_classes[classNumber].name = name != nullptr ? name : "";
}

uint32_t CpuClassifier::classSize(uint32_t classNumber) const {
  const Class* c = at(classNumber);
  return c != nullptr ? static_cast<uint32_t>(c->members.size()) : 0;
}

// A stored type id of 0 looks the same as a position past the end, so a loop over the class should
// take its end from classSize.
uint32_t CpuClassifier::classAt(uint32_t classNumber, uint32_t position) const {
  const Class* c = at(classNumber);
  return c != nullptr && position < c->members.size() ? c->members[position] : 0;
}

bool CpuClassifier::isOfClass(uint32_t typeId, uint32_t classNumber) const {
  const Class* c = at(classNumber);
  return c != nullptr && std::find(c->members.begin(), c->members.end(), typeId) != c->members.end();
}

uint32_t CpuClassifier::numActiveOfClass(uint32_t player, uint32_t classNumber) const {
  const Class* c = at(classNumber);
  const Player* p = universe != nullptr && player < universe->playerCount() ? universe->getPlayer(static_cast<int>(player)) : nullptr;
  if (c == nullptr || p == nullptr) return 0;
  uint32_t n = 0;
  for (uint32_t type : c->members) n += cpuStatisticsView().squadronsActive(*p, type);
  return n;
}

uint32_t CpuClassifier::numQueueOfClass(uint32_t classNumber) const {
  const Class* c = at(classNumber);
  if (c == nullptr || m_player == nullptr || m_proxy == nullptr) return 0;
  // The sum is signed and 64 bits wide so that a negative figure from the proxy cannot wrap: 3
  // active and -4 from the proxy give -1, which is answered as 0 and not as 4294967295.
  int64_t n = 0;
  for (uint32_t type : c->members) n += int64_t(cpuStatisticsView().squadronsActive(*m_player, type)) + m_proxy->NumSquadronsQ(type);
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// The constructor already calls this. A second call would append a second set of bindings to
// m_bindings.
void CpuClassifier::BindToLua(LuaConfig& state) {
  LuaConfig* s = &state;
  const CpuClassifier* self = this;
  m_bindings.push_back(LuaBinding::Bind(s, "AddToClass", this, &CpuClassifier::AddToClass, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "AddClassName", this, &CpuClassifier::AddClassName, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "isOfClass", self, &CpuClassifier::isOfClass, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "classSize", self, &CpuClassifier::classSize, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "classAt", self, &CpuClassifier::classAt, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "numActiveOfClass", self, &CpuClassifier::numActiveOfClass, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "numQueueOfClass", self, &CpuClassifier::numQueueOfClass, ""));
  for (const ClassName& c : kClassNames) state.SetNumber(c.name, c.number);
}

void CpuClassifier::DebugStats(int player, float top) const {
  if (universe == nullptr || player < 0 || static_cast<uint32_t>(player) >= universe->playerCount()) return;
  // numQueueOfClass knows only the classifier's own player, so the page of another player shows 0
  // for the queue.
  const bool own = m_player != nullptr && m_player->getPlayerIndex() == player;
  DebugRender::Text2D line;
  line.colour = vector4(1.0f, 1.0f, 1.0f, 1.0f);
  line.x = 0.1f;
  line.y = top;
  line.setText("ClassifierMode");
  DebugRender::Draw(line, kClassifierChannel);
  for (uint32_t k = 0; k < m_classes.size(); ++k) {
    if (m_classes[k].name.empty()) continue;
    const uint32_t active = numActiveOfClass(static_cast<uint32_t>(player), k);
    char text[DebugRender::kTextSize];
    std::snprintf(text, sizeof text, "Class(%s) active(%d) inc_queue(%d)", m_classes[k].name.c_str(), static_cast<int>(active),
                  own ? static_cast<int>(numQueueOfClass(k)) : 0);
    // Each printed class moves y down by 0.025: with top 0.9 the title has y 0.9, the first named
    // class 0.875 and the second 0.85. Unnamed classes leave no gap.
    line.y -= 0.025f;
    line.setText(text);
    DebugRender::Draw(line, kClassifierChannel);
  }
}
