/*
 * Lets the AI script steer research and draws the state of it on the debug page. Construction
 * binds the functions and publishes every named research item as a script global holding its id,
 * so the script names items by these globals. The script raises demands, FindHighDemandResearch
 * searches them for an item that CanResearch accepts, and Research turns the chosen id into an
 * order for the simulation proxy. Nothing here changes the player's research directly: starting
 * and cancelling both go out as orders, and progress is read back through the research view.
 */
#include "game/ai/cpuresearchmanager.h"

#include <cstdio>
#include <string>

#include "core/localizer.h"
#include "game/ai/cpucommon.h"
#include "game/ai/simproxy.h"
#include "game/defs/vr2identify.h"
#include "game/players/player.h"
#include "game/session/order.h"
#include "lua/luaconfig.h"
#include "model/text/debugrender.h"

namespace {

const char kResearchChannel[] = "CpuPlayer";
constexpr float kResearchLine = 0.025f;

void drawLine(float y, const char* text) {
  DebugRender::Text2D line;
  line.colour = vector4(1.0f, 1.0f, 1.0f, 1.0f);
  line.x = 0.1f;
  line.y = y;
  line.setText(text);
  DebugRender::Draw(line, kResearchChannel);
}

// The result points into the registered string and is not a copy. Id 0 is answered without a
// lookup.
const char* researchName(uint32_t id) {
  const std::string* name = id != 0 && Vr2Identify::Instance() != nullptr ? Vr2Identify::FindResearchName(id) : nullptr;
  return name != nullptr ? name->c_str() : nullptr;
}

// How the debug page names an item: the player's localised display name in narrow text, else
// the item's registered name.
std::string shownName(const Player* player, uint32_t id) {
  const std::wstring displayed = player != nullptr ? cpuResearchView().displayedName(*player, id) : std::wstring();
  if (!displayed.empty()) {
    char narrow[256];
    Localizer::LocString2String(narrow, sizeof narrow, displayed.c_str());
    return narrow;
  }
  const char* name = researchName(id);
  return name != nullptr ? name : "";
}

}  // namespace

CpuResearchManager::CpuResearchManager(CpuCommon& common) : CpuManager(common) {
  if (common.m_luaConfig != nullptr) BindToLua(*common.m_luaConfig);
}

CpuResearchManager::~CpuResearchManager() = default;

// Must run once the identifiers are registered, because the item globals are taken from the id
// list as it stands now.
void CpuResearchManager::BindToLua(LuaConfig& state) {
  LuaConfig* s = &state;
  const CpuResearchManager* self = this;
  auto& b = m_bindings;
  b.push_back(LuaBinding::Bind(s, "Research", this, &CpuResearchManager::Research, ""));
  b.push_back(LuaBinding::Bind(s, "CancelResearch", this, &CpuResearchManager::CancelResearch, ""));
  b.push_back(LuaBinding::Bind(s, "NumResearchSubSystems", self, &CpuResearchManager::NumResearchSubSystems, ""));
  b.push_back(LuaBinding::Bind(s, "GetResearchName", self, &CpuResearchManager::GetResearchName, ""));
  b.push_back(LuaBinding::Bind(s, "GetResearchCount", self, &CpuResearchManager::GetResearchCount, ""));
  b.push_back(LuaBinding::Bind(s, "ResearchDemandClear", this, &CpuResearchManager::ResearchDemandClear, ""));
  b.push_back(LuaBinding::Bind(s, "ResearchDemandSet", this, &CpuResearchManager::ResearchDemandSet, ""));
  b.push_back(LuaBinding::Bind(s, "ResearchDemandGet", self, &CpuResearchManager::ResearchDemandGet, ""));
  b.push_back(LuaBinding::Bind(s, "ResearchDemandAdd", this, &CpuResearchManager::ResearchDemandAdd, ""));
  b.push_back(LuaBinding::Bind(s, "FindHighDemandResearch", this, &CpuResearchManager::FindHighDemandResearch, ""));
  std::vector<uint32_t> ids;
  if (Vr2Identify::Instance() != nullptr) Vr2Identify::GetResearchIds(ids);
  for (uint32_t id : ids) {
    const char* name = researchName(id);
    // An item without a name cannot become a global, so it is passed over.
    if (name == nullptr || *name == '\0') continue;
    state.SetNumber(name, static_cast<double>(id));
    m_common.aiprintf("RM:Binding:(%s) Id(%d)", name, static_cast<int>(id));
  }
  // Item ids are published as non-negative numbers, so -1 cannot coincide with one of them.
  state.SetNumber("InvalidResearch", -1);
  // The state receives the address of the demand range, not a copy of its value.
  state.AddFloat(&m_demand.m_range, "cp_researchDemandRange");
}

bool CpuResearchManager::CanResearch(uint32_t researchId) const {
  return m_common.m_simProxy != nullptr && m_common.m_simProxy->CanResearch(researchId);
}

bool CpuResearchManager::Research(uint32_t researchId) {
  // CanResearch is false without a proxy, so the order below can use m_simProxy without a test of
  // its own. The player is tested separately, because the order carries its index.
  if (!CanResearch(researchId) || m_common.m_player == nullptr) return false;
  const char* name = researchName(researchId);
  m_common.aiprintf("Research: %s", name != nullptr ? name : "");
  m_common.m_simProxy->SendOrder(ResearchOrder(static_cast<unsigned long>(m_common.m_player->getPlayerIndex()), researchId));
  return true;
}

// Does not check that the item is being researched. Without a proxy or a player no order goes out,
// yet the result is the same, so it tells the script nothing about success.
bool CpuResearchManager::CancelResearch(uint32_t researchId) {
  if (m_common.m_simProxy != nullptr && m_common.m_player != nullptr)
    m_common.m_simProxy->SendOrder(
        CancelResearchOrder(static_cast<unsigned long>(m_common.m_player->getPlayerIndex()), researchId));
  return true;
}

int CpuResearchManager::NumResearchSubSystems() const {
  return m_common.m_player != nullptr ? cpuResearchView().researchSubSystems(*m_common.m_player) : 0;
}

const char* CpuResearchManager::GetResearchName(uint32_t researchId) const { return researchName(researchId); }

int CpuResearchManager::GetResearchCount() const {
  std::vector<uint32_t> ids;
  if (Vr2Identify::Instance() != nullptr) Vr2Identify::GetResearchIds(ids);
  return static_cast<int>(ids.size());
}

double CpuResearchManager::FindHighDemandResearch() {
  // The search starts from the absent value and writes the highest demand into this local, which
  // is then dropped: the script receives only the item. The filter asks CanResearch, so an item in
  // great demand that cannot start now does not block a lesser one that can.
  float highest = DemandSys::kAbsent;
  return static_cast<double>(m_demand.findhighest(ResearchFilter{*this}, m_common, highest));
}

// ---- debugging ------------------------------------------------------------------------------------

float CpuResearchManager::drawActive(const char* prefix, float y) const {
  if (m_common.m_player == nullptr) return y;
  std::vector<CpuResearchView::ActiveItem> items;
  cpuResearchView().activeItems(*m_common.m_player, items);
  char text[DebugRender::kTextSize];
  for (size_t i = 0; i < items.size(); ++i) {
    const CpuResearchView::ActiveItem& item = items[i];
    // The percentage still to be paid, in whole numbers: cost 400 with 100 paid gives 300 * 100 /
    // 400 = 75. An item that costs nothing shows 0, which also avoids a division by zero.
    const int left = item.cost > 0 ? (item.cost - item.paid) * 100 / item.cost : 0;
    std::snprintf(text, sizeof text, "%s(%d) : (%s - %d left)", prefix, static_cast<int>(i),
                  shownName(m_common.m_player, item.id).c_str(), left);
    drawLine(y, text);
    y -= kResearchLine;
  }
  return y;
}

void CpuResearchManager::DebugStats(float top) {
  // The page is built downwards: y falls by one line height after each line, and drawActive
  // returns the height at which the next section starts.
  drawLine(top, "CpuResearchManager");
  float y = drawActive("Res", top - kResearchLine);
  // The finished items, six to a line.
  std::vector<uint32_t> done;
  if (m_common.m_player != nullptr) cpuResearchView().doneItems(*m_common.m_player, done);
  std::string line = "ResDone:";
  for (size_t i = 0; i < done.size(); ++i) {
    // Flushes before the seventh, thirteenth and so on, never after the sixth, so exactly six
    // items make one line and no empty continuation follows. Thirteen items give three lines.
    if (i > 0 && i % 6 == 0) {
      drawLine(y, line.c_str());
      y -= kResearchLine;
      line = "-:";
    }
    line += shownName(m_common.m_player, done[i]) + ",";
  }
  // Draws the last, partly filled line; with nothing finished this is the bare heading.
  drawLine(y, line.c_str());
  char text[DebugRender::kTextSize];
  for (const auto& [id, demand] : m_demand.demands()) {
    y -= kResearchLine;
    std::snprintf(text, sizeof text, "ResearchDemand(%s): %.1f", shownName(m_common.m_player, id).c_str(),
                  static_cast<double>(demand));
    drawLine(y, text);
  }
}

float CpuResearchManager::DebugOverview(float top) { return drawActive("Research", top); }
