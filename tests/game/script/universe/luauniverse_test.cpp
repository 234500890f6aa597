// The event pointer functions of the universe library as a script calls them, over a world with
// its event pointer manager, named groups of frigates with subsystems and a volume: each adding
// function reaches the manager with the object, the colour and the radius, and each failure is a
// report and an answer of 0.

#include "game/script/universe/luauniverse.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/defs/sctobjectload.h"
#include "game/sensors/eventpointers/eventpointers.h"
#include "game/ships/nebula.h"
#include "game/squadrons/sobgroup.h"
#include "game/view/upcalls.h"
#include "game/world/sob/volume.h"
#include "lua/luaconfig.h"
#include "tests/game/ships/hardpoint_fixture.h"
#include "tests/game/squadrons/squadron_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/save_image.h"

namespace squadtest {
namespace {

class UniverseScripts : public shiptest::HardPointTestOn<SquadronTest> {
 protected:
  void SetUp() override {
    HardPointTestOn<SquadronTest>::SetUp();
    ASSERT_TRUE(SOBGroupManager::install());
    ViewUpCalls view;
    view.loadPatch = [](const char*) { return 1; };
    view.playPatch = [](int, const vector3&, bool) {
      ++s_sounds;
      return 1L;
    };
    setViewUpCalls(view);
    s_sounds = 0;
    WorldUpCalls world = worldUpCalls();
    PlayersUpCalls players = playersUpCalls();
    SOBGroupManager::fillUpCalls(world, players);
    eventPointersFillWorldUpCalls(world);
    setWorldUpCalls(world);
    setPlayersUpCalls(players);
    // A world made with its group manager and its event pointers.
    Universe::Shutdown();
    ASSERT_TRUE(Universe::Startup());
    ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(2)));
    ASSERT_NE(eventPointerManager(), nullptr);
    std::vector<VodJoint> joints{Joint("Root", "")};
    for (const char* name : {"P0", "P1"}) AddFrame(joints, name, {0, 10, 5});
    models()["FRIGATE"] = joints;
    DefineSubSystem("SENSOR", "t.maxhealth = 100");
    DefineSubSystem("ARMOUR", "t.maxhealth = 100");
    DefineShip("FRIGATE",
               "LoadModel(s)\n"
               "s.maxhealth = 1000\ns.SquadronSize = 2\n"
               "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n"
               "StartShipHardPointConfig(s, 'P0', 'P0', 'System', 'Sensors', 'Damageable', 'SENSOR', 'SENSOR')\n"
               "StartShipHardPointConfig(s, 'P1', 'P1', 'System', 'Generic', 'Damageable', '', 'ARMOUR')\n");
    ASSERT_NE(Type("FRIGATE"), nullptr) << solLoadFailure();
    luaUniverseLibraryInstall();
    m_lua = std::make_unique<LuaConfig>("universe scripts");
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaUniverseLib::kName));
  }
  void TearDown() override {
    m_lua.reset();
    m_bare.reset();
    SaveObjectRegistryInstall("SOBGroup", nullptr);
    for (const char* name : {"HardPoint", "SubSystem"}) SaveObjectRegistryInstall(name, nullptr);
    HardPointTestOn<SquadronTest>::TearDown();
    setViewUpCalls(ViewUpCalls{});
  }
  double Call(const std::string& call) {
    EXPECT_TRUE(m_lua->RunString(("result = " + call).c_str(), false)) << call;
    double value = -1;
    EXPECT_TRUE(m_lua->GetDouble("result", value)) << call;
    return value;
  }
  static SOBGroup* Group(const char* name, Squadron* squadron) {
    SOBGroup* group = SOBGroupManager::ofWorld()->addSOBGroup(name);
    if (squadron != nullptr) group->addSquadronToSOBGroup(squadron);
    return group;
  }
  /// A squadron of frigates of player 0, in formation when led.
  static Squadron* Frigates(const char* name, uint32_t count, bool led) {
    Squadron* squadron = NewSquadron("FRIGATE", 0, count, name);
    if (led) squadron->FormFormations(1);
    return squadron;
  }
  static const std::map<uint32_t, EventPointerManager::EventPointer>& Pointers() {
    return eventPointerManager()->pointers();
  }

  std::unique_ptr<LuaConfig> m_lua;
  std::unique_ptr<Squadron> m_bare;
  static inline int s_sounds = 0;
};

TEST_F(UniverseScripts, EachAddingFunctionMarksItsObjectWithTheColourAndRadius) {
  Squadron* wing = Frigates("wing", 2, true);
  ASSERT_NE(wing->getLeadShip(), nullptr);
  Group("Wing", wing);
  auto* field = new Sphere("Field", vector3(0.0f, 0.0f, 0.0f), 50.0f, false);
  universe->addAwakeSob(field);
  // The armour of the group's second ship: the first ship's subsystems come first.
  std::vector<SubSystem*> first;
  std::vector<SubSystem*> second;
  auto* lead = static_cast<Ship*>(wing->getShips()[0]);
  auto* other = static_cast<Ship*>(wing->getShips()[1]);
  other->getHardPointManager().buildSubSystem(Id("ARMOUR"));
  lead->getHardPointManager().getSubSystems(first);
  other->getHardPointManager().getSubSystems(second);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 2u);
  struct Case {
    const char* call;
    const Sob* object;
    vector4 colour;
    float radius;
  };
  // Colours in decimal: 0xff8000, 0x0000ff, 0x00ff00 and 0x010203.
  for (const Case& k :
       {Case{"EventPointer_AddVolume('Field', 16744448, 25)", field, vector4(1.0f, 128.0f / 255.0f, 0.0f, 1.0f), 25.0f},
        Case{"EventPointer_AddSobGroup('Wing', 255, 0)", wing->getLeadShip(), vector4(0.0f, 0.0f, 1.0f, 1.0f),
             0.0f},
        // By identity number or exact name; the sensor of the lead before anything of the other.
        Case{"EventPointer_AddSubSystemFromSobGroup('Wing', 'SENSOR', 65280, 7)", first[0],
             vector4(0.0f, 1.0f, 0.0f, 1.0f), 7.0f},
        Case{"EventPointer_AddSubSystemFromSobGroup('Wing', 'ARMOUR', 66051, 3)", second[1],
             vector4(1.0f / 255.0f, 2.0f / 255.0f, 3.0f / 255.0f, 1.0f), 3.0f}}) {
    SCOPED_TRACE(k.call);
    const double id = Call(k.call);
    ASSERT_EQ(id, static_cast<double>(k.object->getSobID().getID()));
    const EventPointerManager::EventPointer& pointer = Pointers().at(static_cast<uint32_t>(id));
    EXPECT_FLOAT_EQ(pointer.colour.x, k.colour.x);
    EXPECT_FLOAT_EQ(pointer.colour.y, k.colour.y);
    EXPECT_FLOAT_EQ(pointer.colour.z, k.colour.z);
    EXPECT_EQ(pointer.colour.w, 1.0f);
    EXPECT_EQ(pointer.radius, k.radius);
  }
  EXPECT_EQ(Pointers().size(), 4u);
  EXPECT_EQ(s_sounds, 4);
  // The second call for an object answers its id and keeps the first pointer.
  const auto leadId = static_cast<double>(wing->getLeadShip()->getSobID().getID());
  EXPECT_EQ(Call("EventPointer_AddSobGroup('Wing', 16777215, 90)"), leadId);
  EXPECT_EQ(Pointers().at(static_cast<uint32_t>(leadId)).radius, 0.0f);
  EXPECT_EQ(s_sounds, 4);
  // Removing takes that pointer only; an unknown id changes nothing.
  ASSERT_TRUE(m_lua->RunString(("EventPointer_Remove(" + std::to_string(static_cast<uint32_t>(leadId)) + ")").c_str(),
                               false));
  ASSERT_TRUE(m_lua->RunString("EventPointer_Remove(123456)", false));
  EXPECT_EQ(Pointers().size(), 3u);
  EXPECT_EQ(Pointers().count(static_cast<uint32_t>(leadId)), 0u);
}

TEST_F(UniverseScripts, FailuresAreReportedAndAnswerZero) {
  Group("Wing", Frigates("wing", 1, true));
  m_bare = std::make_unique<Squadron>(Selection(2u), "bare");  // no ship: no lead ship
  Group("Loose", m_bare.get());
  Group("Empty", nullptr);
  universe->addAwakeSob(new Sphere("Field", vector3(0.0f, 0.0f, 0.0f), 50.0f, false));
  struct Case {
    const char* call;
    double result;     ///< 0, or 1 for the id of an added pointer
    const char* report;  ///< null: nothing is reported
  };
  for (const Case& k : {
           Case{"EventPointer_AddVolume('Nowhere', 0, 0)", 0, "EventPointer_AddVolume: could not find volume (Nowhere)"},
           Case{"EventPointer_AddSobGroup('Lost', 0, 0)", 0, "EventPointer_AddSobGroup: could not find sobgroup (Lost)"},
           Case{"EventPointer_AddSubSystemFromSobGroup('Lost', 'SENSOR', 0, 0)", 0,
                "EventPointer_AddSubSystemFromSobGroup: could not find sobgroup (Lost)"},
           // Empty is reported before the radius is looked at.
           Case{"EventPointer_AddSobGroup('Empty', 0, -5)", 0, "EventPointer_AddSobGroup: sobgroup is empty (Empty)"},
           Case{"EventPointer_AddSobGroup('Loose', 0, 0)", 0, nullptr},
           Case{"EventPointer_AddSubSystemFromSobGroup('Wing', 'ARMOUR', 0, 0)", 0,
                "EventPointer_AddSubSystemFromSobGroup: could not find subsystem (ARMOUR) on sobgroup (Wing)"},
           Case{"EventPointer_AddSubSystemFromSobGroup('Wing', 'ENGINE', 0, 0)", 0,
                "EventPointer_AddSubSystemFromSobGroup: could not find subsystem (ENGINE) on sobgroup (Wing)"},
           Case{"EventPointer_AddVolume('Field', 0, -2)", 1, "EventPointer_AddVolume: negative radius (-2)"},
       }) {
    SCOPED_TRACE(k.call);
    vr2test::ReportCapture capture;
    const double id = Call(k.call);
    if (k.result == 0) {
      EXPECT_EQ(id, 0.0);
    } else {
      ASSERT_NE(id, 0.0);
      EXPECT_EQ(Pointers().at(static_cast<uint32_t>(id)).radius, 0.0f) << "a negative radius counts as 0";
    }
    if (k.report != nullptr)
      EXPECT_TRUE(capture.contains(k.report));
    else
      EXPECT_FALSE(capture.contains("EventPointer_"));
    if (std::string(k.call).find("Empty") != std::string::npos) {
      EXPECT_FALSE(capture.contains("negative radius"));
    }
  }
  EXPECT_EQ(Pointers().size(), 1u);
}

// A pointer a script added is the world's: a saved game brings it back on the same object.
TEST_F(UniverseScripts, AScriptsPointerComesBackWithASavedGame) {
  Squadron* wing = Frigates("wing", 1, true);
  PlayerAt(0)->rouseSquadronOnly(wing);
  Group("Wing", wing);
  const double id = Call("EventPointer_AddSobGroup('Wing', 65280, 12)");
  ASSERT_NE(id, 0.0);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "pointers.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  ASSERT_NE(eventPointerManager(), nullptr);
  ASSERT_EQ(Pointers().size(), 1u);
  EXPECT_EQ(Pointers().begin()->first, static_cast<uint32_t>(id));
  EXPECT_EQ(Pointers().begin()->second.radius, 12.0f);
  ASSERT_TRUE(m_lua->RunString(("EventPointer_Remove(" + std::to_string(static_cast<uint32_t>(id)) + ")").c_str(), false));
  EXPECT_TRUE(Pointers().empty());
}

// Outside a match there is no world and no manager: nothing is added and nothing breaks.
TEST_F(UniverseScripts, WithoutAWorldEveryCallAnswersZero) {
  Universe::Shutdown();
  EXPECT_EQ(Call("EventPointer_AddVolume('Field', 0, 0)"), 0.0);
  EXPECT_EQ(Call("EventPointer_AddSobGroup('Wing', 0, 0)"), 0.0);
  EXPECT_EQ(Call("EventPointer_AddSubSystemFromSobGroup('Wing', 'SENSOR', 0, 0)"), 0.0);
  EXPECT_TRUE(m_lua->RunString("EventPointer_Remove(1)", false));
}

// A script fades a nebula group out by its exact name; another name is reported and fades nothing.
TEST_F(UniverseScripts, ANebulaGroupIsFadedOutByItsExactName) {
  NebulaGroup* veil = NebulaGroupManager::instance()->findOrCreateGroup("Veil", nullptr);
  vr2test::ReportCapture capture;
  ASSERT_TRUE(m_lua->RunString("Universe_NebulaDelete('veil', 10)", false));
  EXPECT_TRUE(capture.contains("Universe_NebulaDelete: could not find nebula (veil)"));
  EXPECT_FALSE(veil->isFading());
  ASSERT_TRUE(m_lua->RunString("Universe_NebulaDelete('Veil', 10)", false));
  EXPECT_TRUE(veil->isFading());
  NebulaGroupManager::shutdown();
  ASSERT_TRUE(m_lua->RunString("Universe_NebulaDelete('Veil', 10)", false));  // no groups at all
}

}  // namespace
}  // namespace squadtest
