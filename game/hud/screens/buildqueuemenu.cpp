/*
 * Turns the build queues of the local player's ships into rows of bars, texts and buttons, and
 * clicks on those buttons into orders. Update drives it: it follows the current squadron list,
 * rebuilds the rows if m_rebuild is set, then refreshes each row from the live queues. Rows and
 * their buttons carry a ship id in m_customData, with -1 marking the research row, and the static
 * click handlers look the ship up again from that id. Nothing here changes a queue directly; a
 * pause or cancel goes out through OrderSenders and shows up once the queue itself has changed.
 */
#include "game/hud/screens/buildqueuemenu.h"

#include <algorithm>
#include <string>

#include "core/localizer.h"
#include "game/hud/ordersenders.h"
#include "game/hud/upcalls.h"
#include "game/players/buildqueue.h"
#include "game/players/player.h"
#include "game/sensors/selpredicates.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shipstatic.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"
#include "lua/luaconfig.h"
#include "ui/screens/menufactory.h"
#include "ui/screens/screenmanager.h"
#include "ui/widgets/button.h"
#include "ui/widgets/progressbar.h"
#include "ui/widgets/text.h"

namespace UI {

namespace {

constexpr unsigned long kCountFormatCapacity = 256;
constexpr size_t kCountTextCapacity = 512;

uint32_t localIndex(const Player& player) { return static_cast<uint32_t>(player.getPlayerIndex()); }

/// The living ship of id with a build queue, or null.
Ship* productionShip(int32_t id, BuildQueue** queue) {
  // Tested before the cast, since -1 would turn into the id 4294967295. This also turns away the 0
  // of a button that was given no ship.
  if (id <= 0) return nullptr;
  Ship* ship = SobID(static_cast<uint32_t>(id)).getShipPtr();
  if (ship == nullptr || ship->isDead()) return nullptr;
  BuildQueue* found = ShipBuildQueue::of(ship);
  if (found == nullptr) return nullptr;
  // Written only on success, so a caller must test the returned ship before using its queue
  // pointer. Callers that need just the check pass null.
  if (queue != nullptr) *queue = found;
  return ship;
}

BuildType typeOf(const UIBuildJob& job) { return job.m_type->buildType(); }

// The share already paid: a total of 500 with 125 left gives 375 / 500 = 0.75.
float costRatio(int32_t total, int32_t left) {
  // A job that costs nothing shows an empty bar rather than dividing by zero.
  if (total <= 0) return 0.0f;
  return static_cast<float>(total - left) / static_cast<float>(total);
}

/// A pause button lit for as long as its queue is paused.
void showPaused(NewButton* button, bool paused) {
  if (button == nullptr) return;
  if (paused) {
    // Runs on every Update while the queue is paused. The timer is loaded only when the count is
    // still 0; afterwards the count is -1, so later calls leave the running flash undisturbed
    // instead of restarting it.
    if (button->m_flashCount == 0) button->m_flashTimer = button->m_flashSpeed;
    button->m_flashCount = -1;
  } else {
    // Both fields are reset, because clearing the count alone would leave m_flashOn as the last
    // flash set it.
    button->m_flashOn = false;
    button->m_flashCount = 0;
  }
}

void setLabel(InterfaceElement* row, const char* name, const wchar_t* text) {
  // A layout may lack the element or use another widget type; the cast then gives null and the
  // text is dropped. setBar does the same for bars.
  if (auto* label = dynamic_cast<NewTextLabel*>(row->FindNamedElement(name))) label->SetText(text, false);
}

void setBar(InterfaceElement* row, const char* name, float ratio) {
  if (auto* bar = dynamic_cast<ProgressBar*>(row->FindNamedElement(name))) bar->SetProgressAsRatio(ratio);
}

void connectReleased(InterfaceElement* row, const char* name, void (*handler)(InterfaceElement*, int, int, unsigned long)) {
  if (InterfaceElement* element = row->FindNamedElement(name)) element->m_mouseReleasedSignal.push_back(handler);
}

// The ship is looked up again at the click, as it may have died since the button was last
// refreshed. The order carries no wanted state, only which of the two queues to toggle.
void pauseQueue(InterfaceElement* button, BuildType type) {
  const Player* local = selLocalPlayer();
  if (local == nullptr || productionShip(button->m_customData, nullptr) == nullptr) return;
  OrderSenders::i().sendPauseQueueOrder(static_cast<uint32_t>(button->m_customData), localIndex(*local),
                                        static_cast<uint32_t>(type));
}

}  // namespace

// For the queue ship A, subsystem X, ship A, ship B, ship A and type BT_Ship, first is the leading
// A and count is 2: X is passed over and B ends the run, so the last A is not counted.
BuildQueueRun FirstBuildRun(const std::vector<std::unique_ptr<UIBuildJob>>& jobs, BuildType type) {
  BuildQueueRun run;
  for (const auto& job : jobs) {
    if (typeOf(*job) != type) continue;
    if (run.first == nullptr) {
      run.first = job.get();
    } else if (job->m_type->typeIdToBuild != run.first->m_type->typeIdToBuild) {
      break;
    }
    // Reached by the first job as well, so count is at least 1 whenever first is set.
    ++run.count;
  }
  return run;
}

// Looks at the direct neighbour only. With ships A, A, A the second job is returned, so the first,
// whose progress the row shows, stays; with A, B, A the neighbour differs and the first A itself
// is returned.
const UIBuildJob* JobToCancel(const std::vector<std::unique_ptr<UIBuildJob>>& jobs, BuildType type) {
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (typeOf(*jobs[i]) != type) continue;
    if (i + 1 < jobs.size() && jobs[i + 1]->m_type->typeIdToBuild == jobs[i]->m_type->typeIdToBuild)
      return jobs[i + 1].get();
    return jobs[i].get();
  }
  return nullptr;
}

// The format "%s x%d" with the name "Scout" and the count 3 gives "Scout x3". The name is appended
// without being scanned, so a per-cent sign inside it stays plain text.
std::wstring FormatBuildCount(const std::wstring& format, const std::wstring& name, int32_t count) {
  // The format comes from data: it is filled here, never handed to a printf.
  std::wstring out;
  bool nameDone = false;
  bool countDone = false;
  for (size_t i = 0; i < format.size(); ++i) {
    // A per-cent sign at the very end has no partner and falls through to be copied. So does a
    // second "%s" or "%d", since its flag is already set.
    if (format[i] == L'%' && i + 1 < format.size()) {
      const wchar_t next = format[i + 1];
      if (next == L'%') {
        out += L'%';
        ++i;
        continue;
      }
      if (next == L's' && !nameDone) {
        out += name;
        nameDone = true;
        ++i;
        continue;
      }
      if (next == L'd' && !countDone) {
        out += std::to_wstring(count);
        countDone = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  // Cuts the text to 511 characters, which with a terminator makes the 512 of kCountTextCapacity.
  if (out.size() > kCountTextCapacity - 1) out.resize(kCountTextCapacity - 1);
  return out;
}

// The job is chosen from the queue as it stands at the click, not as it was last drawn. If the
// queue has emptied in between, no order is sent.
void CancelBuildOfType(InterfaceElement* button, BuildType type) {
  BuildQueue* queue = nullptr;
  const Player* local = selLocalPlayer();
  if (local == nullptr || productionShip(button->m_customData, &queue) == nullptr) return;
  const UIBuildJob* job = JobToCancel(queue->getUIJobs(), type);
  if (job == nullptr) return;
  OrderSenders::i().sendCancelBuildOrder(static_cast<uint32_t>(button->m_customData), localIndex(*local), job->m_id);
}

BuildQueueMenu::BuildQueueMenu(const char* name) : NewUIScreen(name) {}

BuildQueueMenu::~BuildQueueMenu() {
  // Only a list that is still the local player's is known to be alive.
  const Player* local = selLocalPlayer();
  // m_observed may point to a list that no longer exists, so it is compared first and used only
  // when it equals the list the local player has now.
  if (m_observed != nullptr && local != nullptr && local->getAwakeSquadrons() == m_observed)
    m_observed->Remove_Observer(this);
}

void BuildQueueMenu::Register() { MenuFactory::RegisterType("BuildQueueMenu", &BuildQueueMenu::Make); }

void BuildQueueMenu::OnLoad(LuaConfig& file) {
  std::string reference;
  // Without this entry m_countFormat stays empty, and a run of two or more jobs then shows an
  // empty text, as FormatBuildCount has nothing to copy.
  if (!file.GetString("fstringBuild", reference)) return;
  wchar_t text[kCountFormatCapacity];
  Localizer::ConvertLocIDToLocalized(reference.c_str(), text, kCountFormatCapacity);
  m_countFormat = text;
}

// The three elements may be missing: without the frame no rows are built or refreshed, and without
// a template its kind of row is left out.
void BuildQueueMenu::OnPostLoad() {
  m_queueFrame = FindNamedElement("buildQueueFrame");
  m_shipRowTemplate = FindNamedElement("buildQueueItem");
  m_researchRowTemplate = FindNamedElement("researchQueueItem");
  observeLocalPlayer();
}

void BuildQueueMenu::observeLocalPlayer() {
  const Player* local = selLocalPlayer();
  auto* list = local != nullptr ? dynamic_cast<SquadronList*>(local->getAwakeSquadrons()) : nullptr;
  // Called from every Update, so this test keeps the screen registered once per list and avoids a
  // rebuild on each frame.
  if (list == m_observed) return;
  // The list of an earlier match is gone with its player; only a live one is left.
  m_observed = list;
  if (list != nullptr) list->Register_Observer(this);
  // A new list means other ships, so the rows made for the earlier one have to go.
  m_rebuild = true;
}

void BuildQueueMenu::Update(unsigned long milliseconds) {
  Player* local = selLocalPlayer();
  // Leaving here also protects the code below: rebuildRows and refreshResearchRow use the local
  // player without testing it for null.
  if (local == nullptr || !local->isAlive()) {
    if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->DeactivateScreen(this);
    NewUIScreen::Update(milliseconds);
    return;
  }
  observeLocalPlayer();
  // Insertions and removals only set the flag, so several in one frame cost a single rebuild, done
  // here rather than inside the list's notification.
  if (m_rebuild && m_queueFrame != nullptr) rebuildRows();
  if (m_queueFrame != nullptr) {
    for (InterfaceElement* row : m_queueFrame->m_children) {
      // Only rows made by rebuildRows carry a mark: -1 for research, a ship id otherwise. A child
      // with 0 has nothing to refresh.
      if (row->m_customData == 0) continue;
      if (row->m_customData == -1)
        refreshResearchRow(row);
      else
        refreshShipRow(row);
    }
  }
  NewUIScreen::Update(milliseconds);
}

// Needs a local player and a queue frame, both checked by Update. All rows are thrown away and
// cloned afresh, so no handler is connected twice to the same button.
void BuildQueueMenu::rebuildRows() {
  Player* local = selLocalPlayer();
  m_queueFrame->DestroyAllChildren();
  addSelection(local->getAwakeShips());
  addSelection(local->getSleepingShips());
  if (m_researchRowTemplate != nullptr) {
    InterfaceElement* row = m_researchRowTemplate->clone();
    row->m_visible = true;
    row->m_customData = -1;
    // m_customData2 is the sort key: -1 here, the build priority on ship rows.
    row->m_customData2 = -1;
    connectReleased(row, "btnOpenResearchMgr", &OnSelectResearch);
    m_queueFrame->AddChildR(row);
    connectReleased(row, "pauseButton", &OnPauseResearch);
    connectReleased(row, "cancelButton", &OnCancelResearch);
  }
  m_rebuild = false;
  // Sorting comes last because awake and sleeping ships were added as two separate groups and have
  // to be merged by priority.
  m_queueFrame->SortChildren(&InterfaceElement::CustomData2Comp);
}

// Adds a row for each living ship with a build queue; other objects in the selection are skipped.
// The rows are left blank, and refreshShipRow fills them later in the same Update.
void BuildQueueMenu::addSelection(Selection& ships) {
  if (m_shipRowTemplate == nullptr) return;
  for (Sob* sob : ships) {
    if (sob == nullptr || sob->isDead()) continue;
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr || ShipBuildQueue::of(ship) == nullptr) continue;
    InterfaceElement* row = m_shipRowTemplate->clone();
    connectReleased(row, "pauseButton", &OnPauseBuild);
    connectReleased(row, "cancelButton", &OnCancelBuild);
    connectReleased(row, "subsystemPauseButton", &OnPauseSubsystem);
    connectReleased(row, "subsystemCancelButton", &OnCancelSubsystem);
    row->m_visible = true;
    row->m_customData = static_cast<int32_t>(ship->getSobID().getID());
    row->m_customData2 = static_cast<int32_t>(ship->getStatic()->m_buildPriorityOrder);
    if (InterfaceElement* open = row->FindNamedElement("btnOpenBuildMgr")) {
      // The open button gets its ship id here, once, since refreshPart hands the id to the pause
      // and cancel buttons only.
      open->m_customData = row->m_customData;
      open->m_mouseReleasedSignal.push_back(&OnSelectBuild);
    }
    m_queueFrame->AddChildR(row);
  }
}

// Puts the row into its idle state first, with an empty bar, no text and disabled buttons, so the
// early return needs no clean-up when there is no job.
void BuildQueueMenu::refreshResearchRow(InterfaceElement* row) {
  setBar(row, "researchProgress", 0.0f);
  setLabel(row, "researchText", L"");
  auto* pause = dynamic_cast<NewButton*>(row->FindNamedElement("pauseButton"));
  InterfaceElement* cancel = row->FindNamedElement("cancelButton");
  if (pause != nullptr) pause->SetEnabled(false);
  if (cancel != nullptr) cancel->SetEnabled(false);
  const Player* local = selLocalPlayer();
  ResearchFront front;
  if (!hudUpCalls().researchFront(*local, front) || !front.hasJob) return;
  // The progress carries 10 fraction bits; a total of 0 shows an empty bar.
  const int32_t done = front.progress >> 10;
  // Example: a progress of 51200 shifts down to 50, and with a total of 200 the bar stands at
  // 0.25.
  setBar(row, "researchProgress", front.total > 0 ? static_cast<float>(done) / static_cast<float>(front.total) : 0.0f);
  setLabel(row, "researchText", front.name.c_str());
  if (pause != nullptr) pause->SetEnabled(true);
  if (cancel != nullptr) cancel->SetEnabled(true);
  showPaused(pause, hudUpCalls().researchPaused(*local));
}

void BuildQueueMenu::refreshShipRow(InterfaceElement* row) {
  BuildQueue* queue = nullptr;
  Ship* ship = productionShip(row->m_customData, &queue);
  // A row whose ship is gone keeps its last state until the next rebuild.
  if (ship == nullptr) return;
  setLabel(row, "shipName", ship->getStatic()->m_displayedName.c_str());
  refreshPart(row, row->m_customData, *queue, BT_Ship);
  refreshPart(row, row->m_customData, *queue, BT_SubSystem);
}

// Fills the ship half or the subsystem half of a row; the two differ only in element names and the
// build type. As in the research row, the idle state is set first and kept if the queue has no job
// of the type.
void BuildQueueMenu::refreshPart(InterfaceElement* row, int32_t shipId, const BuildQueue& queue, BuildType type) {
  const bool ships = type == BT_Ship;
  const char* barName = ships ? "buildProgress" : "subsystemBuildProgress";
  const char* textName = ships ? "buildText" : "subsystemBuildText";
  auto* pause = dynamic_cast<NewButton*>(row->FindNamedElement(ships ? "pauseButton" : "subsystemPauseButton"));
  InterfaceElement* cancel = row->FindNamedElement(ships ? "cancelButton" : "subsystemCancelButton");
  setBar(row, barName, 0.0f);
  setLabel(row, textName, L"");
  // The cast gives both list entries one type; without it the braced list of two pointer types
  // would not compile.
  for (InterfaceElement* button : {static_cast<InterfaceElement*>(pause), cancel}) {
    if (button == nullptr) continue;
    // The click handlers receive the button and not the row, so each button needs its own copy of
    // the ship id.
    button->m_customData = shipId;
    button->SetEnabled(false);
  }
  const BuildQueueRun run = FirstBuildRun(queue.getUIJobs(), type);
  if (run.first == nullptr) return;
  const BuildJobType& item = *run.first->m_type;
  setBar(row, barName, costRatio(item.originalCost, run.first->getCostLeft()));
  const std::wstring& name = item.m_pBuildData->m_DisplayedName;
  // A single job shows the bare name; the count format is used from two jobs on.
  const std::wstring text = run.count > 1 ? FormatBuildCount(m_countFormat, name, run.count) : name;
  setLabel(row, textName, text.c_str());
  if (pause != nullptr) pause->SetEnabled(true);
  if (cancel != nullptr) cancel->SetEnabled(true);
  showPaused(pause, queue.m_QueuePaused[type]);
}

void BuildQueueMenu::OnSelectBuild(InterfaceElement* button, int, int, unsigned long) {
  if (productionShip(button->m_customData, nullptr) == nullptr) return;
  // The ship is set before the menu is opened, and also when the menu is already active, in which
  // case the click just switches it to this ship.
  hudUpCalls().buildMenuSetShip(static_cast<uint32_t>(button->m_customData));
  NewUIScreenManager* manager = NewUIScreenManager::i();
  if (manager != nullptr && !manager->IsActive("NewBuildMenu")) manager->ActivateScreen("NewBuildMenu", ePopup);
}

void BuildQueueMenu::OnPauseBuild(InterfaceElement* button, int, int, unsigned long) { pauseQueue(button, BT_Ship); }
void BuildQueueMenu::OnPauseSubsystem(InterfaceElement* button, int, int, unsigned long) {
  pauseQueue(button, BT_SubSystem);
}
void BuildQueueMenu::OnCancelBuild(InterfaceElement* button, int, int, unsigned long) {
  CancelBuildOfType(button, BT_Ship);
}
void BuildQueueMenu::OnCancelSubsystem(InterfaceElement* button, int, int, unsigned long) {
  CancelBuildOfType(button, BT_SubSystem);
}

void BuildQueueMenu::OnSelectResearch(InterfaceElement*, int, int, unsigned long) {
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->ActivateScreen("NewResearchMenu", ePopup);
}

// Unlike the cancel handler this does not ask for a running job, as the order names only the
// player.
void BuildQueueMenu::OnPauseResearch(InterfaceElement*, int, int, unsigned long) {
  const Player* local = selLocalPlayer();
  ResearchFront front;
  if (local == nullptr || !hudUpCalls().researchFront(*local, front)) return;
  OrderSenders::i().sendPauseResearchOrder(localIndex(*local));
}

// The front is read again at the click, so the order names the research at the front now, and
// nothing is sent if it has finished meanwhile.
void BuildQueueMenu::OnCancelResearch(InterfaceElement*, int, int, unsigned long) {
  const Player* local = selLocalPlayer();
  ResearchFront front;
  if (local == nullptr || !hudUpCalls().researchFront(*local, front) || !front.hasJob) return;
  OrderSenders::i().sendCancelResearchOrder(front.researchId, localIndex(*local));
}

}  // namespace UI
