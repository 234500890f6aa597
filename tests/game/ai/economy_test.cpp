/*
 * Runs script text on computer player 0 and checks what its building and research do in answer.
 * Results come back as script globals, as orders collected in s_sent, as log lines or as texts
 * drawn for debugging. The script sets demands by id, and the choosing functions weigh those
 * against what can be built or started at that moment. Where a test needs abilities or research
 * the battlefield does not have, it installs a substitute view and changes its fields between
 * script runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/cpubuildmanager.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/cpuresearchmanager.h"
#include "game/defs/vr2identify.h"
#include "game/session/order.h"
#include "model/text/debugrender.h"
#include "tests/game/ai/ai_fixture.h"

namespace aitest {
namespace {

// Ids are spliced into script source as plain decimal numbers.
std::string Id(uint32_t id) { return std::to_string(id); }

// Carriers count as such when their first ship has one production hardpoint.
class OneProductionHardpoint : public CpuAbilityView {
 public:
  // Ships are told apart by address, so at most one ship counts as a carrier, and none does while
  // carrier is null.
  int32_t productionHardpoints(const Ship& ship) const override { return &ship == carrier ? 1 : 0; }
  const Ship* carrier = nullptr;
};

// Research of one player: the items that can start, and how many run.
class FakeResearch : public CpuResearchView {
 public:
  uint32_t activeCount(const Player&) const override { return active; }
  // Only one id can start at a time. With startable left at 0, every real item is refused.
  bool isStartable(const Player&, uint32_t id) const override { return id == startable; }
  uint32_t active = 0;
  uint32_t startable = 0;
};

// Keeps the texts drawn on the debug channels, in order.
class TextRecorder : public DebugRenderProxy {
 public:
  void Display() override {}
  void List(std::vector<std::string>&) override {}
  void SetDisplay(const char*, bool) override {}
  // Answers that each channel is shown, so that code asking before it draws goes on to draw.
  bool GetDisplay(const char*) override { return true; }
  void SetAutoClear(const char*, bool) override {}
  bool GetAutoClear(const char*) override { return false; }
  void Clear(const char*) override {}
  void Draw(const DebugRender::Point2D&, const char*) override {}
  void Draw(const DebugRender::Line2D&, const char*) override {}
  void Draw(const DebugRender::Lines2DDupeVerts&, const char*) override {}
  void Draw(const DebugRender::Tri2D&, const char*) override {}
  void Draw(const DebugRender::Tris2DDupeVerts&, const char*) override {}
  void Draw(const DebugRender::RectOutline&, const char*) override {}
  void Draw(const DebugRender::OvalOutline&, const char*) override {}
  void Draw(const DebugRender::Point&, const char*) override {}
  void Draw(const DebugRender::Line&, const char*) override {}
  void Draw(const DebugRender::Tri&, const char*) override {}
  void Draw(const DebugRender::Cube&, const char*) override {}
  void Draw(const DebugRender::Sphere&, const char*) override {}
  // Flat narrow text is the one kind of element kept; the other overloads discard what they get.
  // The text is added at the end, so a test can compare the drawing order as well as the words.
  void Draw(const DebugRender::Text2D& element, const char*) override { texts.push_back(element.text); }
  void Draw(const DebugRender::WText2D&, const char*) override {}
  void Draw(const DebugRender::Texture2D&, const char*) override {}
  void Draw(const DebugRender::Text3D&, const char*) override {}
  void Draw(const DebugRender::WText3D&, const char*) override {}
  void Draw(const DebugRender::Cylinder&, const char*) override {}
  std::vector<std::string> texts;
};

class EconomyTest : public AiTest {
 protected:
  // The ability views are locals of the test bodies and are gone by the time this runs, so null
  // takes the place of their pointer before the base fixture is taken down.
  void TearDown() override {
    setCpuAbilityViewForTests(nullptr);
    AiTest::TearDown();
  }
  // Checks the type before the cast, so a wrong order or an index past the end gives null and the
  // caller's ASSERT_NE stops there. The order stays owned by s_sent: the pointer must not be used
  // after that list is cleared.
  const BuildOrder* SentBuild(size_t i) const {
    return i < s_sent.size() && s_sent[i]->getType() == OT_Build ? static_cast<const BuildOrder*>(s_sent[i].get())
                                                                   : nullptr;
  }
};

TEST_F(EconomyTest, TheScriptSeesTheDemandTablesThroughItsFunctions) {
  VR2CpuPlayer& cpu = Cpu(0);
  const std::string f = Id(FighterId());
  // The steps share one table and build on each other. The fighter has no entry at first, so
  // adding 3 gives 3 rather than -997. Id 77 then joins eScout without a demand, and setting the
  // demand by class gives it 4.
  ASSERT_TRUE(Run(cpu, "absent = ShipDemandGet(" + f + ") ShipDemandAdd(" + f + ", 3) added = ShipDemandGet(" + f +
                           ") SubSystemDemandAdd(5, 2) sub = SubSystemDemandGet(5) none = ShipDemandMaxByClass(eScout)"
                           " AddToClass(77, eScout) unset = ShipDemandMaxByClass(eScout)"
                           " ShipDemandSetByClass(eScout, 4) set = ShipDemandGet(77)"));
  EXPECT_EQ(Number(cpu, "absent"), -1000);
  EXPECT_EQ(Number(cpu, "added"), 3);
  EXPECT_EQ(Number(cpu, "sub"), 2);
  // The two kinds of nothing differ: a class without members answers the lowest finite float,
  // while members without entries answer -1000. The constant is a float widened to double, since
  // the same digits written as a double would not compare equal.
  EXPECT_EQ(Number(cpu, "none"), static_cast<double>(-3.4028235e38f)) << "an empty class";
  EXPECT_EQ(Number(cpu, "unset"), -1000) << "a class whose members have no entries";
  EXPECT_EQ(Number(cpu, "set"), 4);
  // The removal of the least needed job reads the same table.
  EXPECT_EQ(cpu.getCommon().m_buildManager->Demand(FighterId(), false), 3.0f);
  ASSERT_TRUE(Run(cpu, "cp_shipDemandRange = 2.5 range = cp_shipDemandRange"));
  EXPECT_EQ(Number(cpu, "range"), 2.5);
  const std::vector<std::string> log = LogLines("ailog0.");
  const std::string binding = "BM:Binding:(FIGHTER) Id(" + std::to_string(static_cast<int>(FighterId())) + ")";
  bool found = false;
  for (const std::string& line : log) found = found || line.find(binding) != std::string::npos;
  EXPECT_TRUE(found) << binding;
}

TEST_F(EconomyTest, TheHighestDemandIsBuiltOnTheFirstAbleBuildShip) {
  VR2CpuPlayer& cpu = Cpu(0);
  // Brings the list of jobs the queue can do up to date before the script asks what to build.
  Queue(0).UpdateWhatJobsCanBeDone();
  const std::string f = Id(FighterId());
  const std::string carrier = Id(Vr2Identify::GetSobStaticId("Carrier"));
  // The carrier has the higher demand, 9 against 5, but no build ship offers it. The search
  // therefore passes over it and gives the fighter, and the top priority is 5 rather than 9.
  ASSERT_TRUE(Run(cpu, "ShipDemandSet(" + f + ", 5) ShipDemandSet(" + carrier + ", 9) high = FindHighDemandShip()"
                           " top = HighestPriorityShip() built = Build(high) other = Build(" + carrier + ")"));
  EXPECT_EQ(Number(cpu, "high"), FighterId()) << "no build ship offers carriers";
  EXPECT_EQ(Number(cpu, "top"), 5);
  EXPECT_EQ(Number(cpu, "built"), 1);
  EXPECT_EQ(Number(cpu, "other"), 1) << "taken, though nothing can build it";
  // Both calls to Build answered 1, yet only the fighter led to an order, so the answer alone does
  // not show that something was sent.
  ASSERT_EQ(s_sent.size(), 1u);
  const BuildOrder* order = SentBuild(0);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->m_job, FighterId());
  EXPECT_TRUE(order->m_add);
  EXPECT_EQ(order->getSob().getID(), m_carriers[0]->getSobID().getID());
  const std::vector<std::string> log = LogLines("ailog0.");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Build: FIGHTER"), std::string::npos) << log.back();
}

// A finished build is a squadron of its player like any other: it counts among the player's
// squadrons in play, so what the script builds raises its numbers.
TEST_F(EconomyTest, AFinishedBuildJoinsItsPlayer) {
  VR2CpuPlayer& cpu = Cpu(0);
  Queue(0).UpdateWhatJobsCanBeDone();
  const std::string f = Id(FighterId());
  ASSERT_TRUE(Run(cpu, "before = NumSquadrons(" + f + ")"));
  // The job goes straight into the queue, without a script call or an order, so the test covers
  // only what happens once a job is there.
  ASSERT_TRUE(Queue(0).addJobToBuildQueue(FighterId(), false, false, nullptr, false));
  // A single step of 1.5 is enough to finish the fighter: the count rises by one and nothing is
  // left queued.
  Queue(0).update(1.5f);
  ASSERT_TRUE(Run(cpu, "after = NumSquadrons(" + f + ") queued = NumSquadronsQ(" + f + ")"));
  EXPECT_EQ(Number(cpu, "after"), Number(cpu, "before") + 1);
  EXPECT_EQ(Number(cpu, "queued"), 0);
  const PlayerSquadronList* awake = PlayerAt(0)->getAwakeSquadrons();
  ASSERT_NE(awake, nullptr);
  // The loop has no break, so this ends as the last fighter squadron in the list, or null if there
  // is none.
  Squadron* built = nullptr;
  for (uint32_t i = 0; i < awake->size(); ++i)
    if (awake->at(i)->getShipTypeID() == FighterId()) built = awake->at(i);
  ASSERT_NE(built, nullptr) << "awake among the player's squadrons";
  EXPECT_EQ(built->getShipCount(), 3u);
}

TEST_F(EconomyTest, FullUnitCapsLeaveNothingToBuild) {
  // A cap of 1 leaves room for exactly one fighter, so a single order is enough to turn the answer
  // of CanBuild from 1 to 0.
  universe->getUnitCaps().UnitCapsFamily("Fighter", 1);
  VR2CpuPlayer& cpu = Cpu(0);
  Queue(0).UpdateWhatJobsCanBeDone();
  const std::string f = Id(FighterId());
  ASSERT_TRUE(Run(cpu, "ShipDemandSet(" + f + ", 5) before = CanBuild(" + f + ")"));
  EXPECT_EQ(Number(cpu, "before"), 1);
  // Sent through the proxy rather than by the script's Build, and the queue is not updated
  // afterwards. The cap must therefore count orders that have not yet become jobs, or the script
  // could order past it.
  cpu.getSimProxy()->SendOrder(BuildOrder(0, m_carriers[0]->getSobID(), FighterId(), true));
  ASSERT_TRUE(Run(cpu, "after = CanBuild(" + f + ") high = FindHighDemandShip() top = HighestPriorityShip()"));
  EXPECT_EQ(Number(cpu, "after"), 0) << "the order on its way fills the cap";
  // With its only wanted ship capped, the search answers id 0 and the priority falls back to
  // -1000, the value of an absent demand, although the fighter's entry of 5 is still in the table.
  EXPECT_EQ(Number(cpu, "high"), 0);
  EXPECT_EQ(Number(cpu, "top"), -1000);
}

TEST_F(EconomyTest, AStalledJobIsCancelledByItsJobId) {
  VR2CpuPlayer& cpu = Cpu(0);
  Queue(0).UpdateWhatJobsCanBeDone();
  ASSERT_TRUE(Queue(0).addJobToBuildQueue(FighterId(), false, false, nullptr, false));
  ASSERT_EQ(Queue(0).getJobs().size(), 1u);
  // Read while the job is still queued, to compare with the cancel order later.
  const uint32_t job = Queue(0).getJobs()[0]->m_id;
  ASSERT_TRUE(Run(cpu, "RemoveStalledBuildItems()"));
  EXPECT_TRUE(s_sent.empty()) << "caps left";
  // Lowering the cap to 0 after the job was queued is what stalls it. The same script call sent
  // nothing while the cap left room.
  universe->getUnitCaps().UnitCapsFamily("Fighter", 0);
  ASSERT_TRUE(Run(cpu, "RemoveStalledBuildItems()"));
  ASSERT_EQ(s_sent.size(), 1u);
  const BuildOrder* order = SentBuild(0);
  ASSERT_NE(order, nullptr);
  // A cancel is a build order with m_add false. Its m_job then holds the id of the queued job,
  // whereas an order that adds holds the ship type there, so the two kinds of id must not be mixed
  // up.
  EXPECT_FALSE(order->m_add);
  EXPECT_EQ(order->m_job, job);
  EXPECT_NE(job, FighterId());
}

TEST_F(EconomyTest, BuildShipsAndCarriersCountInListOrder) {
  VR2CpuPlayer& cpu = Cpu(0);
  Ship* second = NewCarrier(0);
  ASSERT_NE(second, nullptr);
  // Declared before the table and installed once; the loop only changes its carrier field, which
  // the installed pointer sees at once.
  OneProductionHardpoint view;
  setCpuAbilityViewForTests(&view);
  const uint32_t first = m_carriers[0]->getSquadron()->getID();
  const uint32_t other = second->getSquadron()->getID();
  struct Case {
    const Ship* carrier;
    const char* call;
    uint32_t expected;
  };
  // The two functions count differently. BuildShipAt counts from 0, so position 1 is the second
  // ship and 2 is past the end. CarrierAt counts carriers alone, from 1: when only the second ship
  // is a carrier, position 1 gives that ship and 2 gives 0.
  const Case cases[] = {
      {nullptr, "CarrierAt(0)", first},   // no carriers: position 0 is the first build ship
      {m_carriers[0], "CarrierAt(0)", 0},  // the first is a carrier: counted from 1
      {m_carriers[0], "CarrierAt(1)", first},
      {second, "CarrierAt(1)", other},
      {second, "CarrierAt(2)", 0},
      {nullptr, "BuildShipAt(1)", other},
      {nullptr, "BuildShipAt(2)", 0},
  };
  for (const Case& c : cases) {
    view.carrier = c.carrier;
    ASSERT_TRUE(Run(cpu, std::string("r = ") + c.call + " n = CarrierCount()"));
    EXPECT_EQ(Number(cpu, "r"), c.expected) << c.call;
    EXPECT_EQ(Number(cpu, "n"), c.carrier != nullptr ? 1 : 0) << c.call;
  }
  // BuildShipType takes a squadron id and answers a ship type id. An id of 0 matches no build ship
  // and gives 0.
  ASSERT_TRUE(Run(cpu, "count = BuildShipCount() kind = BuildShipType(" + Id(first) + ") none = BuildShipType(0)"));
  EXPECT_EQ(Number(cpu, "count"), 2);
  EXPECT_EQ(Number(cpu, "kind"), Vr2Identify::GetSobStaticId("Carrier"));
  EXPECT_EQ(Number(cpu, "none"), 0);
}

TEST_F(EconomyTest, ResearchStartsOnlyWhatCanStartNow) {
  FakeResearch research;
  setCpuResearchViewForTests(&research);
  const uint32_t armour = Vr2Identify::GetResearchId("HeavyArmour");
  const uint32_t engines = Vr2Identify::GetResearchId("FastEngines");
  VR2CpuPlayer& cpu = Cpu(0);
  const std::string a = Id(armour);
  const std::string e = Id(engines);
  // Nothing can start yet, as startable is still 0. Demands of 4 and 2 are therefore not enough
  // for the search to find an item, and Research on a named item is refused as well.
  ASSERT_TRUE(Run(cpu, "ResearchDemandSet(" + a + ", 4) ResearchDemandAdd(" + e + ", 2) none = FindHighDemandResearch()"
                           " refused = Research(" + a + ") named = GetResearchName(" + a + ") nameless = GetResearchName(0)"
                           " global = HEAVYARMOUR invalid = InvalidResearch cancel = CancelResearch(" + e + ")"));
  EXPECT_EQ(Number(cpu, "none"), 0) << "nothing can start";
  EXPECT_EQ(Number(cpu, "refused"), 0);
  EXPECT_EQ(Number(cpu, "global"), armour);
  EXPECT_EQ(Number(cpu, "invalid"), -1);
  // Cancelling answers 1 and sends its order even though the view reports no research running.
  EXPECT_EQ(Number(cpu, "cancel"), 1);
  std::string name;
  EXPECT_TRUE(cpu.getLuaConfig()->GetString("named", name));
  EXPECT_EQ(name, "HEAVYARMOUR");
  EXPECT_EQ(Number(cpu, "nameless"), -999) << "nil";
  ASSERT_EQ(s_sent.size(), 1u) << "the cancel alone";
  EXPECT_EQ(s_sent[0]->getType(), OT_CancelResearch);
  // Now the engines can start and the armour still cannot, so the search gives the engines with
  // their demand of 2 over the armour with 4.
  research.startable = engines;
  ASSERT_TRUE(Run(cpu, "high = FindHighDemandResearch() started = Research(high)"));
  EXPECT_EQ(Number(cpu, "high"), engines);
  EXPECT_EQ(Number(cpu, "started"), 1);
  ASSERT_EQ(s_sent.size(), 2u);
  EXPECT_EQ(s_sent[1]->getType(), OT_Research);
  EXPECT_EQ(static_cast<const ResearchOrder&>(*s_sent[1]).getItem(), engines);
  // One research at a time.
  research.active = 1;
  ASSERT_TRUE(Run(cpu, "again = Research(" + e + ")"));
  EXPECT_EQ(Number(cpu, "again"), 0);
  EXPECT_EQ(s_sent.size(), 2u);
}

TEST_F(EconomyTest, TheFirstNonCriticalSubsystemIsRetiredBeforeAnyBuildJobIsCancelled) {
  // The carrier carries plating and then a repair bay (stood in for by two other ships).
  class Fitted : public CpuAbilityView {
   public:
    // Adds to the list in the order of fitted, which matters: the plating comes first, so retiring
    // simply the first subsystem would take the wrong one.
    void subSystemsOf(const Ship& ship, Selection& out) const override {
      if (&ship == carrier)
        for (Sob* sub : fitted) out.push_back(sub);
    }
    // Decides by address: the first fitted object is plating and anything else is a repair bay.
    const char* subSystemTypeName(const Sob& sub) const override { return &sub == fitted[0] ? "PLATING" : "REPAIRBAY"; }
    const Ship* carrier = nullptr;
    std::vector<Sob*> fitted;
  } view;
  view.carrier = m_carriers[0];
  view.fitted = {m_carriers[1], NewCarrier(1)};
  ASSERT_NE(view.fitted[1], nullptr);
  setCpuAbilityViewForTests(&view);
  VR2CpuPlayer& cpu = Cpu(0);
  Queue(0).UpdateWhatJobsCanBeDone();
  // Gives the call a job it could cancel instead. The first run must leave it alone, and the
  // second must turn to it.
  ASSERT_TRUE(Queue(0).addJobToBuildQueue(FighterId(), false, false, nullptr, false));
  // Only the repair bay's type joins the class, so the plating still counts as critical and is
  // passed over.
  ASSERT_TRUE(Run(cpu, "AddToClass(" + Id(Vr2Identify::GetSobStaticId("RepairBay")) + ", eNonCriticalSubSys)"
                       " RemoveLeastNeededItem()"));
  ASSERT_EQ(s_sent.size(), 1u);
  ASSERT_EQ(s_sent[0]->getType(), OT_RetireSubSystems);
  // Refers to the list inside the order held by s_sent, so it must not be read once that list is
  // cleared below.
  const SobIDList& retired = static_cast<const RetireSubSystemsOrder&>(*s_sent[0]).getObjects();
  ASSERT_EQ(retired.size(), 1u);
  EXPECT_EQ(retired[0].getID(), view.fitted[1]->getSobID().getID()) << "the repair bay alone";
  // One the player may not select is kept: the build job goes instead.
  s_sent.clear();
  // With the repair bay not selectable and the plating critical, no subsystem is left to retire.
  view.fitted[1]->setLocalFlag(Sob::LocalNotSelectable, true);
  ASSERT_TRUE(Run(cpu, "RemoveLeastNeededItem()"));
  ASSERT_EQ(s_sent.size(), 1u);
  EXPECT_EQ(s_sent[0]->getType(), OT_Build);
}

TEST_F(EconomyTest, TheResearchPageNamesItemsByTheirLocalisedNames) {
  const uint32_t armour = Vr2Identify::GetResearchId("HeavyArmour");
  const uint32_t engines = Vr2Identify::GetResearchId("FastEngines");
  // Armour has a display name; the engines have none and keep their registered name.
  class NamedResearch : public FakeResearch {
   public:
    void activeItems(const Player&, std::vector<ActiveItem>& out) const override {
      // The page shows what remains, here 100 - 25 = 75.
      out.push_back({armour, 0, 25, 100});
    }
    // Engines come before armour, and the page lists them in that same order.
    void doneItems(const Player&, std::vector<uint32_t>& out) const override { out = {engines, armour}; }
    std::wstring displayedName(const Player&, uint32_t id) const override {
      // An empty name makes the page fall back to the registered one, which appears in capitals as
      // FASTENGINES.
      return id == armour ? L"Heavy Armour" : L"";
    }
    uint32_t armour = 0;
    uint32_t engines = 0;
  } research;
  research.armour = armour;
  research.engines = engines;
  setCpuResearchViewForTests(&research);
  TextRecorder page;
  // Registered only around the two drawing calls. The recorder is a local, so it has to be
  // unregistered before it goes out of scope.
  DebugRender::Register(&page);
  VR2CpuPlayer& cpu = Cpu(0);
  ASSERT_TRUE(Run(cpu, "ResearchDemandSet(" + Id(armour) + ", 4)"));
  cpu.getCommon().m_researchManager->DebugStats(0.9f);
  const float end = cpu.getCommon().m_researchManager->DebugOverview(0.5f);
  DebugRender::Unregister(&page);
  EXPECT_EQ(page.texts, (std::vector<std::string>{"CpuResearchManager", "Res(0) : (Heavy Armour - 75 left)",
                                                  "ResDone:FASTENGINES,Heavy Armour,", "ResearchDemand(Heavy Armour): 4.0",
                                                  "Research(0) : (Heavy Armour - 75 left)"}));
  // The returned position is 0.5 - 0.025, so a caller can go on drawing from there.
  EXPECT_FLOAT_EQ(end, 0.475f);
}

}  // namespace
}  // namespace aitest
