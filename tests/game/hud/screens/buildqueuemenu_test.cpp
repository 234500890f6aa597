// The build-queue menu over the squadrons' small game: carriers that build fighters, the
// screen loaded from a small screen file, the recording order sender and a research queue the
// test holds.

#include "game/hud/screens/buildqueuemenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/hud/upcalls.h"
#include "game/players/buildqueue.h"
#include "game/players/buildrules.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shipstatic.h"
#include "tests/game/hud/hud_fixture.h"
#include "tests/game/squadrons/carriers_fixture.h"
#include "ui/widgets/button.h"
#include "ui/widgets/progressbar.h"
#include "ui/widgets/text.h"
#include "ui/widgets/widgetsinstall.h"

namespace {

using hudtest::Sent;

// ---- the queue's counting, without ships -------------------------------------------------------

/// Hand-made interface jobs: items by letter, subsystems in upper case after "sub:".
class Jobs {
 public:
  // Ids count from 1 in queue order, so an expected id in the tables below is a job's place in its
  // queue, and 0 stays free for "none". The jobs are made from raw type pointers this object owns,
  // so it has to outlive the returned vector.
  std::vector<std::unique_ptr<UIBuildJob>> make(const std::vector<std::string>& items) {
    std::vector<std::unique_ptr<UIBuildJob>> jobs;
    uint32_t id = 1;
    for (const std::string& item : items) jobs.push_back(std::make_unique<UIBuildJob>(type(item), id++));
    return jobs;
  }

 private:
  // Returns the same type object for a repeated name, so both jobs of {"A", "A"} share one
  // BuildJobType, just as jobs for one item do in a real queue.
  BuildJobType* type(const std::string& item) {
    for (auto& t : m_types)
      if (t->sobNameToBuild == item) return t.get();
    auto data = std::make_unique<BuildData>();
    // rfind with start 0 can only match at the very beginning: "sub:X" gives 0 and becomes a
    // subsystem, "A" gives npos and becomes a ship.
    data->m_TypeToBuild = item.rfind("sub:", 0) == 0 ? BT_SubSystem : BT_Ship;
    data->m_DisplayedName = std::wstring(item.begin(), item.end());
    auto t = std::make_unique<BuildJobType>();
    t->sobNameToBuild = item;
    // The size is read before the new type is added, so the first type gets 10, the second 11 and
    // so on, distinct within one maker.
    t->typeIdToBuild = static_cast<uint32_t>(m_types.size() + 10);
    // The raw pointer stays good after the move below, because moving a unique_ptr leaves the
    // object it owns where it is.
    t->m_pBuildData = data.get();
    m_data.push_back(std::move(data));
    m_types.push_back(std::move(t));
    return m_types.back().get();
  }
  // Declared before the types so that it is destroyed after them; each type points into this list.
  std::vector<std::unique_ptr<BuildData>> m_data;
  std::vector<std::unique_ptr<BuildJobType>> m_types;
};

// A run starts at the first job of the wanted kind and grows while later jobs of that kind are the
// same item. Jobs of the other kind neither count nor end it: in A, sub:X, A, B the ship run
// starts at id 1 and has length 2.
TEST(BuildQueueCounting, TheFirstJobOfATypeCountsTheSameItemsBehindIt) {
  struct Case {
    std::vector<std::string> queue;
    BuildType type;
    uint32_t firstId;  ///< 0: none
    int32_t count;
  };
  const Case cases[] = {
      {{"A", "sub:X", "A", "B"}, BT_Ship, 1, 2},  // the subsystem is passed over, B ends it
      {{"A", "sub:X", "A", "B"}, BT_SubSystem, 2, 1},
      {{"A", "A", "A"}, BT_Ship, 1, 3},
      {{"A", "B", "A"}, BT_Ship, 1, 1},
      {{"sub:X", "B", "B"}, BT_Ship, 2, 2},
      {{"sub:X"}, BT_Ship, 0, 0},
      {{}, BT_SubSystem, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh maker for each case; it is declared ahead of the jobs, so the types they point to
    // are destroyed last.
    Jobs maker;
    const auto jobs = maker.make(c.queue);
    const UI::BuildQueueRun run = UI::FirstBuildRun(jobs, c.type);
    EXPECT_EQ(run.first != nullptr ? run.first->m_id : 0u, c.firstId) << c.queue.size() << " " << c.type;
    EXPECT_EQ(run.count, c.count) << c.queue.size() << " " << c.type;
  }
}

// Unlike the count, the choice of job to cancel looks only at the direct neighbour in the whole
// queue. In A, sub:X, A the run counts two ships, yet job 1 is cancelled; in sub:X, A, A the first
// ship is job 2 and its neighbour 3 is alike, so 3 goes.
TEST(BuildQueueCounting, CancelTakesTheSecondOfTwoAlikeElseTheFirst) {
  struct Case {
    std::vector<std::string> queue;
    BuildType type;
    uint32_t cancelled;  ///< 0: none
  };
  const Case cases[] = {
      {{"A", "A", "B"}, BT_Ship, 2},
      {{"A", "B", "A"}, BT_Ship, 1},
      {{"sub:X", "A", "A"}, BT_Ship, 3},
      {{"A", "sub:X", "A"}, BT_Ship, 1},  // the job right after is another item
      {{"A", "sub:X", "sub:X"}, BT_SubSystem, 3},
      {{"A"}, BT_SubSystem, 0},
      {{}, BT_Ship, 0},
  };
  for (const Case& c : cases) {
    Jobs maker;
    const auto jobs = maker.make(c.queue);
    const UIBuildJob* job = UI::JobToCancel(jobs, c.type);
    EXPECT_EQ(job != nullptr ? job->m_id : 0u, c.cancelled) << c.queue.size() << " " << c.type;
  }
}

// The first %s takes the name, the first %d the number, and %% shrinks to one percent sign.
// Whatever else follows a percent sign is copied as it stands, including a lone % at the end.
TEST(BuildQueueCounting, TheCountFormatFillsOnlyItsPlaceholders) {
  struct Case {
    const wchar_t* format;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {L"%s x%d", L"Fighter x3"},
      {L"%d of %s", L"3 of Fighter"},
      // Data never reaches a printf: other sequences and repeated ones are text.
      {L"%s %n %x %s 100%%", L"Fighter %n %x %s 100%"},
      {L"%d%d", L"3%d"},
      {L"%", L"%"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(UI::FormatBuildCount(c.format, L"Fighter", 3), c.shown) << c.format;
  // A name of 600 characters comes back cut to 511, so an overlong name shortens the line instead
  // of failing.
  EXPECT_EQ(UI::FormatBuildCount(L"%s", std::wstring(600, L'n'), 1).size(), 511u);
}

// ---- the screen over carriers --------------------------------------------------------------------

const char* const kScreenFile =
    "BuildQueueMenu = { size = {0, 0, 300, 400}, fstringBuild = '%s x%d',\n"
    "  [1] = { type = 'Frame', name = 'buildQueueFrame', size = {0, 0, 300, 400} },\n"
    "  [2] = { type = 'Frame', name = 'buildQueueItem', visible = 0, size = {0, 0, 300, 60},\n"
    "    [1] = { type = 'TextLabel', name = 'shipName', size = {0, 0, 100, 10} },\n"
    "    [2] = { type = 'Button', name = 'btnOpenBuildMgr', size = {100, 0, 10, 10} },\n"
    "    [3] = { type = 'ProgressBar', name = 'buildProgress', size = {0, 10, 100, 10} },\n"
    "    [4] = { type = 'TextLabel', name = 'buildText', size = {0, 20, 100, 10} },\n"
    "    [5] = { type = 'Button', name = 'pauseButton', size = {100, 10, 10, 10} },\n"
    "    [6] = { type = 'Button', name = 'cancelButton', size = {110, 10, 10, 10} },\n"
    "    [7] = { type = 'ProgressBar', name = 'subsystemBuildProgress', size = {0, 30, 100, 10} },\n"
    "    [8] = { type = 'TextLabel', name = 'subsystemBuildText', size = {0, 40, 100, 10} },\n"
    "    [9] = { type = 'Button', name = 'subsystemPauseButton', size = {100, 30, 10, 10} },\n"
    "    [10] = { type = 'Button', name = 'subsystemCancelButton', size = {110, 30, 10, 10} } },\n"
    "  [3] = { type = 'Frame', name = 'researchQueueItem', visible = 0, size = {0, 0, 300, 30},\n"
    "    [1] = { type = 'Button', name = 'btnOpenResearchMgr', size = {100, 0, 10, 10} },\n"
    "    [2] = { type = 'ProgressBar', name = 'researchProgress', size = {0, 0, 100, 10} },\n"
    "    [3] = { type = 'TextLabel', name = 'researchText', size = {0, 10, 100, 10} },\n"
    "    [4] = { type = 'Button', name = 'pauseButton', size = {100, 10, 10, 10} },\n"
    "    [5] = { type = 'Button', name = 'cancelButton', size = {110, 10, 10, 10} } } }\n";

/// The research queue the slots answer with.
struct Research {
  // Handed back by the researchFront hook below; while false, the menu has to treat the queue as
  // empty even though the hook still fills in the front entry.
  bool queued = false;
  ResearchFront front;
  bool paused = false;
};
// The hooks are lambdas without captures, so their state has to be reachable without a fixture
// pointer. Being static it also outlives each test, which is why SetUp assigns a fresh value.
Research& research() {
  static Research r;
  return r;
}

// Carriers that build fighters; the carriers' type shows as "Carrier".
class BuildQueueMenuTest : public squadtest::FighterCarriers<hudtest::HudTest> {
 protected:
  // The order matters: widget types and ships come first, then the hooks, and the menu is loaded
  // last so that it finds all of them in place.
  void SetUp() override {
    HudTest::SetUp();
    widgetsInstall();
    SetUpCarriers(30);
    Type("Carrier")->m_displayedName = L"Carrier";
    m_carrier = NewCarrier(0);
    ASSERT_NE(m_carrier, nullptr);

    research() = Research{};
    // Starts from the table already installed and replaces three entries, so the other hooks set
    // by the base fixture keep working.
    HudUpCalls hud = hudUpCalls();
    hud.researchFront = [](const Player&, ResearchFront& out) {
      out = research().front;
      return research().queued;
    };
    hud.researchPaused = [](const Player&) { return research().paused; };
    // Only records the request; the test of the open button reads the entry back from the shared
    // call log.
    hud.buildMenuSetShip = [](uint32_t id) { hudtest::hudCalls().push_back("build menu ship " + std::to_string(id)); };
    setHudUpCalls(hud);

    m_dir.write("ui/bqm.lua", kScreenFile);
    menu = std::make_unique<UI::BuildQueueMenu>("BuildQueueMenu");
    menu->Load("data:ui\\bqm.lua", "BuildQueueMenu", true);
    // Rows() goes through this pointer unchecked, so a screen file that lacks the frame must stop
    // the test here.
    ASSERT_NE(menu->m_queueFrame, nullptr);
  }
  void TearDown() override {
    // The menu goes before the carriers its rows stand for, and the base fixture is taken down
    // last, the reverse of SetUp.
    menu.reset();
    TearDownCarriers();
    HudTest::TearDown();
  }

  // Dereferences without a check, so the ship passed in must have a build queue.
  BuildQueue& Queue(Ship* ship) { return *ShipBuildQueue::of(ship); }
  // The list of job types is refreshed first because the type id is taken from its front. A
  // failing ASSERT only leaves this helper, not the test that called it.
  void AddFighters(Ship* ship, int count) {
    Queue(ship).UpdateWhatJobsCanBeDone();
    ASSERT_FALSE(Queue(ship).getJobTypes().empty());
    const uint32_t fighter = Queue(ship).getJobTypes().front()->typeIdToBuild;
    for (int i = 0; i < count; ++i) ASSERT_TRUE(Queue(ship).addJobToBuildQueue(fighter, false, false, nullptr, false));
  }
  /// The frame's rows in order.
  std::vector<UI::InterfaceElement*> Rows() const { return menu->m_queueFrame->m_children; }
  // A row carries its ship's id in m_customData, and the id is cast to the same signed type for
  // the comparison. Null means the ship has no row.
  UI::InterfaceElement* Row(Ship* ship) const {
    for (UI::InterfaceElement* row : Rows())
      if (row->m_customData == static_cast<int32_t>(ship->getSobID().getID())) return row;
    return nullptr;
  }
  UI::InterfaceElement* ResearchRow() const {
    for (UI::InterfaceElement* row : Rows())
      if (row->m_customData == -1) return row;
    return nullptr;
  }
  // The question mark stands for a missing label or one of another type, so it can't be mistaken
  // for a label that is merely empty.
  static std::wstring Text(UI::InterfaceElement* row, const char* name) {
    auto* label = dynamic_cast<UI::NewTextLabel*>(row->FindNamedElement(name));
    return label != nullptr ? label->m_text.m_string : L"?";
  }
  // A missing bar answers -100, which no expected percentage equals; 0 would look like an empty
  // bar.
  static int Bar(UI::InterfaceElement* row, const char* name) {
    auto* bar = dynamic_cast<UI::ProgressBar*>(row->FindNamedElement(name));
    return bar != nullptr ? bar->m_progress : -100;
  }
  static UI::NewButton* Button(UI::InterfaceElement* row, const char* name) {
    return dynamic_cast<UI::NewButton*>(row->FindNamedElement(name));
  }
  // Calls the connected handlers directly, past any hit test or enabled check, so a press on a
  // disabled button still reaches its handler and the handler's own checks are tested.
  static void Release(UI::InterfaceElement* row, const char* name) {
    UI::InterfaceElement* button = row->FindNamedElement(name);
    ASSERT_NE(button, nullptr) << name;
    for (auto handler : button->m_mouseReleasedSignal) handler(button, 0, 0, 1);
  }

  std::unique_ptr<UI::BuildQueueMenu> menu;
  Ship* m_carrier = nullptr;
};

TEST_F(BuildQueueMenuTest, ARowPerProductionShipAndOneForResearch) {
  menu->Update(10);
  ASSERT_EQ(Rows().size(), 2u);
  // The sort key compares unsigned: research (-1) comes after every ship.
  EXPECT_EQ(Rows()[1]->m_customData, -1);
  UI::InterfaceElement* row = Row(m_carrier);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->m_visible);
  EXPECT_EQ(Text(row, "shipName"), L"Carrier");
  EXPECT_EQ(Text(row, "buildText"), L"");
  // With no job queued there is nothing to pause or cancel, for ships or for subsystems.
  EXPECT_FALSE(Button(row, "pauseButton")->m_enabled);
  EXPECT_FALSE(Button(row, "subsystemCancelButton")->m_enabled);
}

TEST_F(BuildQueueMenuTest, ThreeFightersOfOneTypeCountDownToThePlainName) {
  AddFighters(m_carrier, 3);
  menu->Update(10);
  UI::InterfaceElement* row = Row(m_carrier);
  ASSERT_NE(row, nullptr);
  // One job is taken off after each look, so the four texts match queue lengths 3, 2, 1 and 0; a
  // single job shows no "x1".
  const wchar_t* expected[] = {L"Fighter x3", L"Fighter x2", L"Fighter", L""};
  for (const wchar_t* text : expected) {
    EXPECT_EQ(Text(row, "buildText"), text);
    EXPECT_EQ(Button(row, "cancelButton")->m_enabled, text[0] != L'\0') << text;
    // The last round finds the queue already empty, and front() on an empty list would be
    // undefined.
    if (!Queue(m_carrier).getJobs().empty()) Queue(m_carrier).cancelBuildJob(Queue(m_carrier).getJobs().front()->m_id, false);
    menu->Update(10);
  }
}

TEST_F(BuildQueueMenuTest, ProgressIsTheCostPaidOfTheFirstJob) {
  AddFighters(m_carrier, 1);
  // With 25 left to pay, the expected 75 rests on a fighter that costs 100: (100 - 25) / 100.
  Queue(m_carrier).getJobs().front()->m_costLeft = BuildQueue::RU::fromInt(25);
  menu->Update(10);
  EXPECT_EQ(Bar(Row(m_carrier), "buildProgress"), 75);
  // An item that costs nothing shows an empty bar.
  Queue(m_carrier).getJobTypes().front()->originalCost = 0;
  // A cost of 0 would be a division by zero in the percentage, so the menu has to catch it first.
  menu->Update(10);
  EXPECT_EQ(Bar(Row(m_carrier), "buildProgress"), 0);
}

TEST_F(BuildQueueMenuTest, PauseAndCancelSendTheirOrdersForTheRowsShip) {
  AddFighters(m_carrier, 2);
  menu->Update(10);
  UI::InterfaceElement* row = Row(m_carrier);
  const uint32_t id = m_carrier->getSobID().getID();
  // Drops whatever was sent while the scene was set up, so the indexes below count only these
  // presses.
  senders.sent.clear();
  Release(row, "pauseButton");
  Release(row, "cancelButton");
  Release(row, "subsystemCancelButton");  // no subsystem job: nothing
  ASSERT_EQ(senders.names(), (std::vector<std::string>{"pause queue", "cancel build"}));
  EXPECT_EQ(senders.sent[0].ids, std::vector<uint32_t>{id});
  EXPECT_EQ(senders.sent[0].value, 0);
  // Of two alike, the second is cancelled.
  EXPECT_EQ(senders.sent[1].ids, (std::vector<uint32_t>{id, Queue(m_carrier).getUIJobs()[1]->m_id}));
  // The pause button flashes for as long as the queue is paused.
  Queue(m_carrier).m_QueuePaused[BT_Ship] = true;
  menu->Update(10);
  // A count of -1 flashes without end; on resuming, the count returns to 0 and the button must not
  // be left in its lit phase.
  EXPECT_EQ(Button(row, "pauseButton")->m_flashCount, -1);
  Queue(m_carrier).m_QueuePaused[BT_Ship] = false;
  menu->Update(10);
  EXPECT_EQ(Button(row, "pauseButton")->m_flashCount, 0);
  EXPECT_FALSE(Button(row, "pauseButton")->m_flashOn);
}

TEST_F(BuildQueueMenuTest, TheOpenButtonShowsTheShipInTheBuildMenu) {
  menu->Update(10);
  Release(Row(m_carrier), "btnOpenBuildMgr");
  EXPECT_EQ(hudtest::hudCalls().back(), "build menu ship " + std::to_string(m_carrier->getSobID().getID()));
}

TEST_F(BuildQueueMenuTest, ANewProductionShipGetsItsRowOnceTheSquadronListReportsIt) {
  menu->Update(10);
  ASSERT_EQ(Rows().size(), 2u);
  Ship* second = NewCarrier(0);
  ASSERT_NE(second, nullptr);
  menu->Update(10);
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_NE(Row(second), nullptr);
  // Without a report nothing is rebuilt.
  menu->Update(10);
  EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(BuildQueueMenuTest, ResearchRowPausesTogglesAndFlashesWhilePaused) {
  menu->Update(10);
  UI::InterfaceElement* row = ResearchRow();
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(Button(row, "pauseButton")->m_enabled);
  research().queued = true;
  // The amount done is scaled by 1024, the total is not: 30 << 10 against 120 gives 30 / 120, a
  // bar of 25. The 77 comes back as the id in the cancel order.
  research().front = ResearchFront{true, 30 << 10, 120, L"Cloaking", 77};
  menu->Update(10);
  EXPECT_EQ(Text(row, "researchText"), L"Cloaking");
  EXPECT_EQ(Bar(row, "researchProgress"), 25);
  EXPECT_TRUE(Button(row, "pauseButton")->m_enabled);
  senders.sent.clear();
  // The sender only records, so the test flips the pause itself after each press. Two presses
  // cover both directions: flashing at -1, then back to 0.
  for (int press = 0; press < 2; ++press) {
    Release(row, "pauseButton");
    // The order toggles the pause when it executes.
    research().paused = !research().paused;
    menu->Update(10);
    EXPECT_EQ(Button(row, "pauseButton")->m_flashCount, research().paused ? -1 : 0) << press;
  }
  EXPECT_FALSE(research().paused);
  Release(row, "cancelButton");
  // Both presses send the same order, since it toggles; the cancel order alone is checked for the
  // id of the front entry.
  ASSERT_EQ(senders.names(), (std::vector<std::string>{"pause research", "pause research", "cancel research"}));
  EXPECT_EQ(senders.sent[2].ids, std::vector<uint32_t>{77});
  // A total of 0 gives an empty bar.
  research().front.total = 0;
  menu->Update(10);
  EXPECT_EQ(Bar(row, "researchProgress"), 0);
}

}  // namespace
