// Every definition of the bundled tree loaded through the game's own loaders, in object-script
// states whose classes also report each field a script assigns that no class of the
// instance's chain defines: the loaders themselves drop such a field without a word.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/applua.h"
#include "app/appsystems.h"
#include "app/keybinding.h"
#include "app/playerprofile.h"
#include "app/scriptedfe.h"
#include "app/unitcaps.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "data/bundled_fixture.h"
#include "game/defs/sctobjectload.h"
#include "game/players/buildrules.h"
#include "game/players/race.h"
#include "game/script/levels/leveldesc.h"
#include "game/script/levels/levelmanager.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/tactics.h"
#include "game/weapons/attackstyle.h"
#include "game/weapons/weaponfire.h"
#include "game/session/simulationinstall.h"
#include "game/shipfx/engineburns.h"
#include "game/shipfx/engineglows.h"
#include "game/shipfx/enginetrails.h"
#include "game/shipfx/shipfxinstall.h"
#include "game/ships/dockpath.h"
#include "game/ships/flightmaneuvermanager.h"
#include "game/ships/shipstatic.h"
#include "game/view/passes/hyperspaceclip.h"
#include "game/view/rendermodel/rendermodel.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/sob/madstate.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/staticmodel.h"
#include "model/anim/madheader.h"
#include "model/hierarchy/hierarchystatic.h"
#include "game/world/sob/sobtype.h"
#include "game/world/itweak.h"
#include "game/world/upcalls.h"
#include "lua.h"
#include "lua/luasteps.h"
#include "lua/sct.h"
#include "lua/sctclass.h"
#include "lua/upcalls.h"
#include "luadebug.h"
#include "core/debug.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace bundledtest;

std::vector<std::string>* s_unknownFields = nullptr;

// Whether the class chain of the instance at index 1 has a setter for the key at index 2.
bool ChainDefines(lua_State* L, const SctStateConfig& config) {
  const bool numberKey = lua_type(L, 2) == LUA_TNUMBER;
  const int top = lua_gettop(L);
  lua_getref(L, config.classTableRef);
  lua_pushnumber(L, lua_tag(L, 1));
  lua_rawget(L, -2);
  bool found = false;
  for (std::size_t steps = 0; !found && steps <= config.classBases.size() && lua_type(L, -1) == LUA_TTABLE; ++steps) {
    const int cls = lua_gettop(L);
    lua_pushstring(L, numberKey ? "_setarray_" : "_set_");
    lua_rawget(L, cls);
    if (numberKey) {
      found = lua_type(L, -1) != LUA_TNIL;
    } else if (lua_type(L, -1) == LUA_TTABLE) {
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      found = lua_type(L, -1) != LUA_TNIL;
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushstring(L, "_base_");
    lua_rawget(L, cls);
  }
  lua_settop(L, top);
  return found;
}

// The "settable" tag method of the lint's classes: the class's own, after noting a field no
// class of the chain defines with the file and line of the assignment.
int LintSetTable(lua_State* L) {
  const SctStateConfig* config = sctConfigOf(L);
  if (config != nullptr && s_unknownFields != nullptr && !ChainDefines(L, *config)) {
    lua_Debug ar;
    std::string where = "?";
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar))
      where = std::string(ar.source[0] == '@' ? ar.source + 1 : ar.source) + ":" + std::to_string(ar.currentline);
    const char* key = lua_tostring(L, 2);
    s_unknownFields->push_back(where + ": " + (key != nullptr ? key : "?"));
  }
  return sctClassSetTable(L);
}

bool RunRow(const char* name) {
  auto* row = dynamic_cast<AppSystem<bool()>*>(AppSystemFind(name));
  return row == nullptr || !row->installed() || (*row)();
}

class BundledDefinitions : public BundledData {
 protected:
  void SetUp() override {
    BundledData::SetUp();
    ASSERT_TRUE(SimulationInstall());
    // As the program does: ships name their engine trails and models carry trail shapes.
    shipfxInstallDefinitions();
    // As the program does: mesh-carrying models carry their render models.
    WorldUpCalls world = worldUpCalls();
    renderModelFillUpCalls(world);
    setWorldUpCalls(world);
    // The animation rows before the types: carriers carry state scripts.
    for (const char* row : {"initAllRandomStreams", "TimerMap::Initialize", "sctInitialize", "madStartup",
                            "MadsSystem::Startup", "Vr2Identify::Initialize", "ITweak::initialize", "FamilyListMgr::startup",
                            "FlightManeuverManager::startup", "StaticModelRegistry::Startup"})
      ASSERT_TRUE(RunRow(row)) << row;
    // The definition states take the lint's tag method on every class.
    for (int state : {SCT_STATE_OBJECT_LOAD, SCT_STATE_WEAPON_LOAD}) {
      sctSetState(state);
      for (const auto& [tag, base] : gpSctState->classBases) {
        lua_pushcfunction(gpLuaState, LintSetTable);
        lua_settagmethod(gpLuaState, tag, "settable");
      }
      sctResetState();
    }
    s_unknownFields = &unknownFields;
  }
  void TearDown() override {
    s_unknownFields = nullptr;
    setWorldUpCalls({});
    WeaponStatic::Clear();
    for (const char* row : {"StaticModelRegistry::Shutdown", "staticClose", "FlightManeuverManager::shutdown", "FamilyListMgr::shutdown", "ITweak::shutdown",
                            "Vr2Identify::Shutdown", "MadsSystem::Shutdown", "madShutdown", "sctDenitialize",
                            "TimerMap::Shutdown", "shutdownAllRandomStreams"})
      RunRow(row);
    BundledData::TearDown();
  }

  std::vector<std::string> unknownFields;
};

// A mount whose azimuth axis ("_Direction") runs along its rest direction has no rest frame,
// and its gun would point anywhere but where it aims.
void ExpectMountsAimFromTrueFrames(SobStatic& type) {
  const WeaponStaticInfo* mounts = weaponStaticInfoOf(type, false);
  if (mounts == nullptr) return;
  for (const auto& mount : mounts->weapons) {
    const matrix3& frame = mount->restFrame;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(dot(frame.GetRow(i), frame.GetRow(j)), i == j ? 1.0f : 0.0f, 1e-4f) << mount->mountName;
  }
}

// Shots hit a ship only where its joints have a collision box or mesh, and its guns aim from
// true frames.
void ExpectShotsCanHitAndAim(SobStatic& type) {
  ASSERT_NE(type.m_model, nullptr);
  EXPECT_NE(dynamic_cast<const RenderModel*>(type.m_model->renderModel.get()), nullptr) << "no render model";
  bool hittable = false;
  for (const HierarchyJoint* joint : type.m_model->hierarchy->getJointList())
    hittable = hittable || joint->getCollisionMesh() != nullptr || joint->getCollisionBox().extents.lengthSquared() > 0.0f;
  EXPECT_TRUE(hittable) << "no joint has a collision box";
  // Damage shows through the events script: the effect variable, its children and the marker
  // they move.
  if (const auto* render = dynamic_cast<const RenderModel*>(type.m_model->renderModel.get())) {
    for (const char* animation : {"Damage", "Damage_Smoke", "Damage_Burn"})
      EXPECT_GE(render->findEffectAnimation(animation), 0) << animation;
    EXPECT_GE(render->findMarker("Smoke0"), 0);
    EXPECT_LT(render->findMarker("Smoke0"), render->getMarkerCount()) << "Smoke0 is a joint, not a marker";
  }
  ExpectMountsAimFromTrueFrames(type);
}

// A subsystem has a model with a collision box, and its guns aim from true frames.
void ExpectSubSystemCanBeHitAndAim(SobStatic& type) {
  ASSERT_NE(type.m_model, nullptr);
  bool hittable = false;
  for (const HierarchyJoint* joint : type.m_model->hierarchy->getJointList())
    hittable = hittable || joint->getCollisionBox().extents.lengthSquared() > 0.0f;
  EXPECT_TRUE(hittable) << "no joint has a collision box";
  ExpectMountsAimFromTrueFrames(type);
}

// Every ship burns and glows at its nozzles: its model's burns have sparks from its script and
// its glows meshes at the two nearest levels of detail, each at a joint of its model.
void ExpectEnginesBurnAndGlow(SobStatic& type) {
  ASSERT_NE(type.m_model, nullptr);
  EngineTrailStatic* trails = engineTrailStaticOf(&type);
  ASSERT_NE(trails, nullptr);
  const HierarchyStatic& joints = *type.m_model->hierarchy;
  ASSERT_FALSE(trails->burns().infos.empty());
  for (const auto& burn : trails->burns().infos) {
    EXPECT_NE(joints.getJoint(burn->jointName.c_str()), nullptr) << burn->jointName;
    EXPECT_EQ(burn->sparks.size(), burn->numSparks * burn->paths.size());
    EXPECT_GT(burn->numSparks, 0u);
    EXPECT_GT(burn->flareSize, 0.0f);
  }
  for (int lod = 0; lod < 2; ++lod) {
    ASSERT_FALSE(trails->glows().bindings[lod].empty()) << lod;
    for (const auto& glow : trails->glows().bindings[lod]) {
      EXPECT_NE(glow->mesh, nullptr) << glow->jointName;
      EXPECT_NE(joints.getJoint(glow->jointName.c_str()), nullptr) << glow->jointName;
    }
  }
}

// A type with a state script opens and closes its docking doors: its animation file has the
// two animations the script starts, and the script handles the two door states.
void ExpectDockDoorAnimates(SobStatic& type) {
  auto* mesh = dynamic_cast<SobWithMeshStatic*>(&type);
  ASSERT_TRUE(mesh != nullptr && mesh->m_meshModel != nullptr);
  const MadStateStatic* handlers = mesh->m_meshModel->madStatic.get();
  ASSERT_TRUE(handlers != nullptr && handlers->loaded());
  EXPECT_NE(handlers->handler(MADS_DockPathOpen, MadStateStatic::OnSet), MadStateStatic::kNoHandler);
  EXPECT_NE(handlers->handler(MADS_DockPathOpen, MadStateStatic::OnPause), MadStateStatic::kNoHandler);
  EXPECT_NE(handlers->handler(MADS_DockPathClosed, MadStateStatic::OnSet), MadStateStatic::kNoHandler);
  EXPECT_NE(handlers->handler(MADS_DockPathClosed, MadStateStatic::OnEnd), MadStateStatic::kNoHandler);
  const MadHeader* animation = mesh->m_meshModel->animation.get();
  ASSERT_NE(animation, nullptr);
  for (const char* name : {"DockOpen", "DockClose"}) EXPECT_NE(animation->findAnimationByName(name), nullptr) << name;
}

// A carrier's ships pass into and out of its hull on every path but the clamps: each such path
// marks where, so the drawing clips a docking or launching ship at the hull.
void ExpectPathsClipTheirShips(SobStatic& type) {
  auto* ship = dynamic_cast<ShipStatic*>(&type);
  const ShipHoldStatic* hold = ship != nullptr ? ship->m_config.shipHoldStatic.get() : nullptr;
  if (hold == nullptr) return;
  for (const std::unique_ptr<DockPathStatic>& path : hold->m_dockPathStatics) {
    int i = 0, j = 0;
    if (path->m_latch) continue;
    EXPECT_TRUE(dockClipPoints(*path, path->m_type == PT_Dock, i, j)) << type.getName() << " " << path->m_name;
  }
}

TEST_F(BundledDefinitions, EveryDefinitionLoadsAndSetsOnlyFieldsItsClassesDefine) {
  int definitions = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "data")) {
    const std::string extension = entry.path().extension().string();
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(entry.path().string());
    vr2test::ReportCapture reports;
    bool loaded = false;
    if (extension == ".ship") {
      SobStatic* type = staticGet(SobType::Ship, name);
      loaded = type != nullptr;
      if (loaded) ExpectShotsCanHitAndAim(*type);
      if (loaded) ExpectEnginesBurnAndGlow(*type);
      if (loaded) ExpectPathsClipTheirShips(*type);
      if (loaded && std::filesystem::exists(entry.path().parent_path() / (name + ".madState"))) ExpectDockDoorAnimates(*type);
    } else if (extension == ".wepn") {
      const WeaponStatic* weapon = WeaponStatic::Create(name, nullptr, false);
      loaded = weapon != nullptr;
      // A beam no longer than its warm-up would never deal damage.
      if (loaded && weapon->weaponFireType == WeaponFireType::InstantHit) {
        EXPECT_GT(weapon->fireParameters.weaponFireLifetime, weapon->fireParameters.weaponFireMisc1);
      }
    } else if (extension == ".subs") {
      // A subsystem is hit where its model has a collision box; its guns aim from true frames.
      SobStatic* type = staticGet(SobType::SubSystem, name);
      loaded = type != nullptr;
      if (loaded) ExpectSubSystemCanBeHitAndAim(*type);
    } else if (extension == ".resource") {
      // The resource's kind is its folder's: "Resource/Asteroid" or "Resource/Salvage".
      const bool salvage = entry.path().parent_path().parent_path().filename() == "Salvage";
      loaded = staticGet(salvage ? SobType::Salvage : SobType::Asteroid, name) != nullptr;
    } else {
      continue;
    }
    ++definitions;
    EXPECT_TRUE(loaded) << solLoadFailure() << ::testing::PrintToString(reports.lines());
    EXPECT_FALSE(reports.contains("Render model events")) << ::testing::PrintToString(reports.lines());
  }
  EXPECT_EQ(definitions, 34);
  EXPECT_TRUE(unknownFields.empty()) << ::testing::PrintToString(unknownFields);
}

// The lint itself: a misspelt field of a definition is reported with its file and line; the
// fields the classes define are not.
TEST_F(BundledDefinitions, TheLintNamesAFieldNoClassDefines) {
  vr2test::TempDir dir;
  dir.write("Ship/Lint_Probe/Lint_Probe.ship",
            "NewShipType = StartShipConfig()\n"
            "NewShipType.maxhealth = 10\n"
            "NewShipType.maxHelath = 10\n");
  ASSERT_TRUE(FilePath::AddAlias("data", "lint", 1000, FilePathHD::Create(dir.path().c_str(), SM_Read)));
  vr2test::ReportCapture reports;
  staticGet(SobType::Ship, "Lint_Probe");
  ASSERT_EQ(unknownFields.size(), 1u) << ::testing::PrintToString(unknownFields);
  // The tree's file names are matched without regard to case, and may come back upper-cased.
  EXPECT_EQ(strcasecmp(unknownFields[0].c_str(), "data:Ship\\Lint_Probe\\Lint_Probe.ship:3: maxHelath"), 0) << unknownFields[0];
}

}  // namespace

// A "-Init" script of the kind a tester writes: the tree bundles none.
constexpr const char* kInitScript = R"(-- Plays skirmishes on the bundled level until three have been played.
played = 0
function SCRIPT_Before()
  SetGameType("Deathmatch")
  SetSkirmishLevel(GetMPScenarioName(GetMPScenarioCount() - 1))
  for slot = 0, GetPlayerCount() - 1 do SetPlayerToAI(slot) end
  SetPlayerToHuman(0)
  return 1
end
function SCRIPT_After()
  played = played + 1
  if played < 3 then return 1 end
  return 0
end
)";

// Every kind of script the program runs while loading or at start-up, run by its own loader
// on the bundled file: each runs far inside its state's step budget (the steps are printed
// against it), and the same file with an endless loop appended fails its load with the step
// message naming the file.
TEST_F(BundledDefinitions, EveryKindOfScriptRunsFarInsideItsBudgetAndALoopFailsItsLoad) {
  struct Kind {
    const char* name;
    const char* alias;
    const char* file;  // below the alias, as the data source holds it
    unsigned long budget;
    std::function<bool()> load;
    const char* fixture = nullptr;  // the file's text where the tree bundles none
  };
  // A weapon before the ship that carries it, which would load it first.
  const Kind kinds[] = {
      {"weapon", "data", "Weapon/Tarn_Cannon/Tarn_Cannon.wepn", LuaSteps::kLoad,
       [] { return WeaponStatic::Create("Tarn_Cannon", nullptr, false) != nullptr; }},
      // Before the ship, whose type names manoeuvres.
      {"flight manoeuvres", "data", "scripts/FlightManeuvers.lua", LuaSteps::kLoad,
       [] { return FlightManeuverManager::instance()->reloadManeuvers(); }},
      {"ship", "data", "Ship/Tarn_Fighter/Tarn_Fighter.ship", LuaSteps::kLoad,
       [] { return staticGet(SobType::Ship, "Tarn_Fighter") != nullptr; }},
      {"formation", "data", "scripts/formations/delta.lua", LuaSteps::kLoad,
       [] {
         const bool loaded = FormationPatternManager::getInstance()->getPattern("delta") != nullptr;
         FormationPatternManager::getInstance()->resetPatterns();
         return loaded;
       }},
      {"tactics", "data", "scripts/tactics.lua", LuaSteps::kLoad, [] { return tacticsInit(); }},
      {"armour and shields", "data", "scripts/ArmourAndShields.lua", LuaSteps::kLoad,
       [] {
         const bool loaded = WeaponStatic::scriptInit();
         WeaponStatic::resetShieldPenetrations();
         return loaded;
       }},
      {"tuning", "data", "scripts/tuning.lua", LuaSteps::kLoad, [] { return ITweak::initialize(); }},
      {"attack style", "data", "scripts/attack/JustShoot.lua", LuaSteps::kLoad,
       [] {
         int32_t type = -1;
         std::shared_ptr<AttackStyleStatic> data;
         std::string error;
         const bool loaded = loadAttackStyleScript("JustShoot", type, data, error);
         if (!loaded) dbTracef("%s", error.c_str());
         return loaded;
       }},
      {"race", "data", "scripts/race.lua", LuaSteps::kLoad, [] { return Race::Init(); }},
      // After the races, whose names the caps' overrides use.
      {"unit caps", "data", "scripts/Unitcaps/Normal.lua", LuaSteps::kLoad,
       [] {
         UnitCaps caps;
         return caps.LoadUnitCap("data:scripts/Unitcaps/Normal.lua");
       }},
      {"build rules", "data", "scripts/Building and Research/Tarn/build.lua", LuaSteps::kLoad,
       [] {
         BuildManager rules(nullptr);
         return rules.LoadScripts("data:scripts\\Building and Research\\Tarn\\build.lua");
       }},
      {"key bindings", "locale", "scripts/keybindings.lua", LuaSteps::kStartUp,
       [] {
         KeyBindingList keys;
         return keys.load("locale:scripts/keybindings.lua", "keys");
       }},
      {"profile", "data", "DefProfile/playercfg.lua", LuaSteps::kStartUp,
       [] {
         // The profile's loader reports its failures and goes on with what it has.
         vr2test::ReportCapture reports;
         PlayerProfile profile(L"Steps");
         profile.Load();
         return !reports.contains("Failed to load default player profile");
       }},
      {"-Init", "bin", "vr2init.lua", LuaSteps::kStartUp,
       [] {
         // The interpreter's alerts reach the report as the program's start-up routes them.
         const LuaUpCalls before = luaUpCalls();
         AppInitNS::SetupLuaPrintFunction();
         ScriptedFE frontEnd("vr2init.lua");
         const bool loaded = frontEnd.InitLua();
         setLuaUpCalls(before);
         return loaded;
       },
       kInitScript},
      {"level", "data", "LevelData/Multiplayer/Skirmish/TwinRocks.level", LuaSteps::kLoad,
       [] {
         LevelDesc level;
         return LoadDescriptionExact(LevelDesc::SourceMultiplayer, "data:LevelData\\Multiplayer\\Skirmish\\",
                                     "TwinRocks.level", level);
       }},
      // Last: its loader ends the definition states.
      {"weapon fire", "data", "scripts/WeaponFire/Tarn_Shell/Tarn_Shell.wf", LuaSteps::kLoad,
       [] {
         WeaponFireStatic fire("Tarn_Shell");
         const bool loaded = fire.LoadWeaponFire("Tarn_Shell");
         sctDenitialize();
         return loaded;
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    vr2test::TempDir fixture;
    if (kind.fixture != nullptr) {
      fixture.write(kind.file, kind.fixture);
      ASSERT_TRUE(FilePath::AddAlias(kind.alias, "fixture", 999, FilePathHD::Create(fixture.path().c_str(), SM_Read)));
    }
    // The looping copy first: a failed load leaves nothing behind that the bundled one would find.
    {
      const std::vector<uint8_t> bundled = ReadTreeFile(std::string(kind.alias) + ":" + kind.file);
      ASSERT_FALSE(bundled.empty());
      vr2test::TempDir overlay;
      overlay.write(kind.file, std::string(bundled.begin(), bundled.end()) + "\nwhile 1 do end\n");
      ASSERT_TRUE(FilePath::AddAlias(kind.alias, "looping", 1000, FilePathHD::Create(overlay.path().c_str(), SM_Read)));
      vr2test::ReportCapture reports;
      EXPECT_FALSE(kind.load());
      FilePath::RemoveAlias(kind.alias, "looping");
      const std::string stopped = "script stopped after " + std::to_string(kind.budget) + " steps";
      const std::string base = std::filesystem::path(kind.file).filename().string();
      bool named = false;
      for (const std::string& line : reports.lines())
        named = named || (line.find(stopped) != std::string::npos && strcasestr(line.c_str(), base.c_str()) != nullptr);
      EXPECT_TRUE(named) << ::testing::PrintToString(reports.lines());
    }
    lua_takepeakstepsfortests();
    vr2test::ReportCapture reports;
    EXPECT_TRUE(kind.load()) << ::testing::PrintToString(reports.lines());
    const unsigned long steps = lua_takepeakstepsfortests();
    std::printf("%-20s %10lu steps of %lu\n", kind.name, steps, kind.budget);
    EXPECT_GT(steps, 0ul);
    EXPECT_LT(steps, kind.budget / 1000);
    if (kind.fixture != nullptr) FilePath::RemoveAlias(kind.alias, "fixture");
  }
}
