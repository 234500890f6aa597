// The bundled data as the program sees it: the archives the build packed, mounted as the
// start-up mounts them, read through the program's own loaders.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <strings.h>
#include <string>
#include <utility>
#include <vector>

#include "app/appsystems.h"
#include "app/keybinding.h"
#include "app/unitcaps.h"
#include "core/archive/archivemanager.h"
#include "core/filepath.h"
#include "core/localizer.h"
#include "game/chatter/soundeventhandler.h"
#include "game/commands/commandinfo.h"
#include "game/shipfx/teamcolours.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/tactics.h"
#include "game/view/background/background.h"
#include "game/view/background/starlist.h"
#include "game/view/cursor/cursor.h"
#include "game/view/upcalls.h"
#include "game/view/uigraphic/uigraphic.h"
#include "game/weapons/attackstyle.h"
#include "game/weapons/weaponfire.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/itweak.h"
#include "game/world/sob/abilitytype.h"
#include "lua/localedir/localizerdirectory.h"
#include "lua/luaconfig.h"
#include "lua/sct.h"
#include "model/mesh/light.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"
#include "model/mesh/simplemesh.h"
#include "render/core.h"
#include "render/hyperspace.h"
#include "render/image.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"
#include "render/stateparser.h"
#include "render/texture.h"
#include "render/textureproxy.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "support/vod_joints.h"
#include "data/bundled_fixture.h"
#include "game/squadrons/upcalls.h"

namespace {

using namespace bundledtest;

TEST_F(BundledData, TuningSetsEveryValue) {
  vr2test::ReportCapture reports;
  ITweak tweak;
  std::string error;
  ASSERT_TRUE(tweak.LoadFrom("data:scripts/tuning.lua", &error)) << error;
  for (const std::string& line : reports.lines()) EXPECT_EQ(line.find("missing"), std::string::npos) << line;
}

// The lens flares the backdrops asked for: "<name> <x> <y> <z> <infinite>".
std::vector<std::string>& BackdropFlares() {
  static std::vector<std::string> flares;
  return flares;
}

TEST_F(BundledData, BackdropsLoad) {
  const EffectsUpCalls saved = effectsUpCalls();
  EffectsUpCalls effects = saved;
  effects.lensFlareCreate = [](const char* name, const vector3& p, bool infinite) {
    std::ostringstream line;
    line << name << " " << p.x << " " << p.y << " " << p.z << " " << infinite;
    BackdropFlares().push_back(line.str());
  };
  setEffectsUpCalls(effects);
  int backdrops = 0;
  for (const auto& row : ListFile("models.txt")) {
    if (row[1].rfind("Background/", 0) != 0) continue;
    const std::string name = std::filesystem::path(row[1]).stem().string();
    // A backdrop's lights are a file beside it, read with it.
    if (name.ends_with("_light")) continue;
    SCOPED_TRACE(name);
    ++backdrops;
    vr2test::ReportCapture reports;
    ASSERT_TRUE(LightManager::startup());
    Background* background = Background::create();
    EXPECT_TRUE(background->load(name.c_str())) << background->lastError();
    // Hulls are lit only by the level's lights: an ambient, a key and a fill light.
    LightHandle lights[3];
    EXPECT_EQ(LightManager::i()->getLights(LightManager::KEY | LightManager::FILL | LightManager::AMBIENT, lights, 3,
                                           vector3(0.0f, 0.0f, 0.0f)),
              3u);
    LightManager::shutdown();
    EXPECT_FALSE(background->getStarRegions().empty());
    for (const auto& region : background->getStarRegions())
      EXPECT_NE(region.drawable->getTexture(), nullptr);  // the point picture and the glows
    EXPECT_TRUE(reports.lines().empty()) << reports.lines().front();
    background->release();
  }
  EXPECT_GE(backdrops, 1);
  // The deep field's sun stands on the background.
  EXPECT_EQ(BackdropFlares(), (std::vector<std::string>{"sun 0.35 0.25 -1 1"}));
  setEffectsUpCalls(saved);
}

TEST_F(BundledData, StateBlocksParse) {
  for (const auto& entry : std::filesystem::directory_iterator(kSource / "data" / "shaders")) {
    const std::string name = entry.path().stem().string();
    if (name == "symbol") continue;
    SCOPED_TRACE(name);
    EXPECT_TRUE(StateBlockManager::i()->findCompoundStateBlock(name.c_str()));
  }
}

// The state files speak the rendering table's own codes: a capability, blend factor, compare
// function, face or texture mode given as OpenGL's number is refused by the back end, and a
// skin drawn with it stays unlit and untextured (ships were black). Every pass of every bundled
// block runs against the recording table and each code it hands over is checked.
TEST_F(BundledData, StateBlocksHandTheBackEndItsOwnCodes) {
  struct Range {
    const char* slot;
    unsigned first, last;
  };
  const Range kRanges[] = {
      {"setCap", depthbufferCap, fragmentProgramCap}, {"setSrcBlend", zeroBlend, noneBlend},
      {"setDestBlend", zeroBlend, noneBlend},         {"setDepthFunc", neverFunc, alwaysFunc},
      {"setAlphaFunc", neverFunc, alwaysFunc},        {"setTextureUnitMode", replaceMode, combineMode},
      {"setCullMode", frontCull, noneCull},           {"setMaterialProperty", ambientProperty, emissionProperty},
  };
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSource / "data" / "shaders")) {
    const std::string name = entry.path().stem().string();
    if (name == "symbol") continue;
    SCOPED_TRACE(name);
    CompoundStateBlock* block = StateBlockManager::i()->findCompoundStateBlock(name.c_str());
    ASSERT_NE(block, nullptr);
    for (uint32_t pass = 0; pass < block->getNumBlocks(); ++pass) {
      recorder.calls.clear();
      block->getBlock(pass)->execute();
      for (const RndCall& call : recorder.calls) {
        for (const Range& range : kRanges) {
          if (call.slot != range.slot || call.args.empty()) continue;
          ++checked;
          EXPECT_GE(call.args[0], range.first) << call.slot;
          EXPECT_LE(call.args[0], range.last) << call.slot;
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// The skins of ships take their owner's colours: the hull its base colour and the markings its
// stripe colour, as the material colour the lights shade.
TEST_F(BundledData, ShipSkinsDeclareTheTeamColours) {
  for (const auto& [name, colour] : {std::pair<const char*, const char*>{"ship", "$teambase"}, {"matteAlpha", "$teamstripe"}}) {
    SCOPED_TRACE(name);
    CompoundStateBlock* block = StateBlockManager::i()->findCompoundStateBlock(name);
    ASSERT_NE(block, nullptr);
    uint32_t at = 0;
    EXPECT_FALSE(block->findStaticVariable(colour, at)) << "optional: not every model gives it";
    EXPECT_GE(block->findVariableIndex(colour), 0);
  }
}

// A tint switches the pass named "additive" of every block of a model on and off: the skins
// of ships and rock carry it, off until then; the passes the scene looks up by name exist.
TEST_F(BundledData, SkinsCarryAnInactiveAdditivePassAndTheSceneFindsItsBlocks) {
  for (const char* name : {"ship", "matte", "matteAlpha"}) {
    SCOPED_TRACE(name);
    CompoundStateBlock* block = StateBlockManager::i()->findCompoundStateBlock(name);
    ASSERT_NE(block, nullptr);
    int additive = 0;
    for (uint32_t pass = 0; pass < block->getNumBlocks(); ++pass) {
      if (block->getBlock(pass)->getName() != "additive") continue;
      ++additive;
      EXPECT_EQ(block->getActiveMask() >> pass & 1u, 0u);
    }
    EXPECT_EQ(additive, 1);
  }
  for (const char* name : {"depthFill", "background", "starfield"}) EXPECT_NE(StateBlockManager::i()->findCompoundStateBlock(name), nullptr) << name;
}

// The calls of every pass of the bundled state name, in order.
std::vector<RndCall> passCalls(RndRecorder& recorder, const char* name) {
  std::vector<RndCall> all;
  CompoundStateBlock* block = StateBlockManager::i()->findCompoundStateBlock(name);
  EXPECT_NE(block, nullptr) << name;
  for (uint32_t pass = 0; block != nullptr && pass < block->getNumBlocks(); ++pass) {
    recorder.calls.clear();
    block->getBlock(pass)->execute();
    all.insert(all.end(), recorder.calls.begin(), recorder.calls.end());
  }
  return all;
}
bool has(const std::vector<RndCall>& all, const RndCall& call) { return std::find(all.begin(), all.end(), call) != all.end(); }

// The shadow states: the depth seen from a light is written alone, no colour and no skin; the
// passes lit by that light bind the skin on unit 0 alone, where the mesh's coordinates are, and
// generate the shadow's coordinates on unit 1 and switch texturing on there without binding a
// texture of their own, so the light's depth texture bound before them darkens what the light
// does not reach. A shadowed ship's passes take the values of its own state by index, so the
// variables they use sit where that state has them.
TEST_F(BundledData, ShadowStatesWriteDepthAloneKeepTheLightsDepthTextureAndTheShipsVariables) {
  const auto calls = [&](const char* name) { return passCalls(recorder, name); };
  const auto slot = [](const std::vector<RndCall>& all, const char* name) {
    return std::any_of(all.begin(), all.end(), [&](const RndCall& c) { return c.slot == name; });
  };

  const std::vector<RndCall> depth = calls("shadowDepth");
  EXPECT_TRUE(has(depth, {"setColourWrite", {0, 0, 0, 0}}));
  EXPECT_TRUE(has(depth, {"setDepthWrite", {1}}));
  EXPECT_FALSE(has(depth, {"setCap", {texture0Cap, 1}}));
  EXPECT_FALSE(slot(depth, "bindTexture"));

  for (const char* name : {"shipLight", "matteAlphaLight"}) {
    const std::vector<RndCall> lit = calls(name);
    EXPECT_TRUE(has(lit, {"setCap", {lightingCap, 1}})) << name;
    for (const int cap : {texture0Cap, texture1Cap, texgenSCap, texgenTCap, texgenRCap, texgenQCap})
      EXPECT_TRUE(has(lit, {"setCap", {double(cap), 1}})) << name << " cap " << cap;
    EXPECT_TRUE(has(lit, {"setTextureUnit", {1}})) << name << " compares the light's depth on unit 1";
    double unit = 0;
    for (const RndCall& call : lit) {
      if (call.slot == "setTextureUnit") unit = call.args.at(0);
      if (call.slot == "bindTexture") {
        EXPECT_EQ(unit, 0) << name << ": the skin on unit 0, the light's depth texture stays bound on unit 1";
      }
      if (call.slot == "setCap" && call.args.at(0) >= double(texgenSCap) && call.args.at(0) <= double(texgenQCap)) {
        EXPECT_EQ(unit, 1) << name << ": the shadow's coordinates are generated on unit 1 alone";
      }
    }
    EXPECT_EQ(unit, 0) << name << " leaves unit 0 active";
    CompoundStateBlock* block = StateBlockManager::i()->findCompoundStateBlock(name);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(block->findVariableIndex("$diffuse"), 0) << name << " takes the skin";
  }

  CompoundStateBlock* ship = StateBlockManager::i()->findCompoundStateBlock("ship");
  ASSERT_NE(ship, nullptr);
  for (const char* name : {"shipLight", "shipAdditiveLight"}) {
    CompoundStateBlock* block = StateBlockManager::i()->findCompoundStateBlock(name);
    ASSERT_NE(block, nullptr) << name;
    EXPECT_GE(block->findVariableIndex("$teambase"), 0) << name << " takes the owner's base colour";
    for (const char* variable : {"$diffuse", "$addColour", "$teambase"}) {
      if (block->findVariableIndex(variable) < 0) continue;
      EXPECT_EQ(block->findVariableIndex(variable), ship->findVariableIndex(variable)) << name << " " << variable;
    }
  }
}

// Every cursor type has its picture and a hotspot file beside it.
TEST_F(BundledData, EveryCursorTypeHasItsPictureAndHotspot) {
  for (int type = 0; type < CursorNamespace::kCursorTypes; ++type) {
    const std::string base = CursorNamespace::cursorImageName(type);
    EXPECT_TRUE(FilePath::FileExists((base + ".tga").c_str())) << type << " " << base;
    EXPECT_TRUE(FilePath::FileExists((base + ".hotspot").c_str())) << type << " " << base;
  }
}

TEST_F(BundledData, ModelsLoadWithTheirJoints) {
  const auto models = ListFile("models.txt");
  ASSERT_FALSE(models.empty());
  for (const auto& row : models) {
    ASSERT_EQ(row.size(), 2u);
    // Backdrops are no ships' models: BundledData.BackdropsLoad reads them; the interface's
    // simple meshes are read by BundledData.TacticalIconsAreSimpleMeshes.
    if (row[1].rfind("Background/", 0) == 0 || row[1].rfind("UI/", 0) == 0) continue;
    const std::string path = "data:" + row[1];
    SCOPED_TRACE(path);
    const std::vector<uint8_t> bytes = ReadTreeFile(path);
    ASSERT_FALSE(bytes.empty());
    vr2test::ReportCapture reports;
    RamStream stream;
    stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
    stream.SetStreamName(path.c_str());
    std::string warnings;
    ParentMesh* model = MeshLoader::loadModel(&stream, &warnings);
    ASSERT_NE(model, nullptr) << MeshLoader::lastError();
    EXPECT_EQ(warnings, "");
    EXPECT_GE(model->numSubMesh(), 1);
    // Every material found its render state.
    EXPECT_FALSE(reports.contains("shader")) << reports.lines().front();

    bool read = false;
    const auto joints = vr2test::vodJoints(bytes, &read);
    ASSERT_TRUE(read);
    std::set<std::string> names;
    for (const auto& joint : joints) names.insert(joint.name);
    for (int i = 0; i < model->numSubMesh(); ++i) {
      const std::string& joint = model->getSubMesh(i)->jointName;
      EXPECT_TRUE(names.count(joint)) << joint;
    }
    // Ships latch by their frame, resources offer numbered latch points (the scenery of
    // nebulae, clouds and pebbles none), and every weapon mount has all five of its joints.
    const bool ship = row[1].rfind("Ship/", 0) == 0;
    const bool resource = row[1].rfind("Resource/", 0) == 0;
    // A fully visible ship is drawn in the opaque batch only when its model has a cut-out block.
    if (ship) {
      EXPECT_TRUE(model->hasAlphaShader());
    }
    const std::vector<std::string> latch = ship       ? std::vector<std::string>{"LatchOrientation"}
                                           : resource ? std::vector<std::string>{"Latch0"}
                                                      : std::vector<std::string>{};
    for (const std::string& frame : latch) {
      for (const char* suffix : {"", "Heading", "Left"}) EXPECT_TRUE(names.count(frame + suffix)) << frame + suffix;
    }
    for (const std::string& name : names) {
      const std::size_t at = name.rfind("_Position");
      if (name.rfind("Weapon_", 0) != 0 || at == std::string::npos) continue;
      const std::string mount = name.substr(0, at);
      for (const char* suffix : {"_Direction", "_Rest", "_Latitude", "_Muzzle"}) EXPECT_TRUE(names.count(mount + suffix)) << mount + suffix;
    }
    model->release();
  }
}

TEST_F(BundledData, EveryTextIdTheDataNamesIsInADictionary) {
  ASSERT_TRUE(LocalizerDirectory::Restart());
  ASSERT_EQ(LocalizerDirectory::Instance()->size(), 2u);
  const std::regex id("\"\\$([0-9]+)\"");
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "data")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".lua" && extension != ".ship" && extension != ".wepn" && extension != ".resource" && extension != ".level")
      continue;
    const std::string text = ReadHostFile(entry.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
      wchar_t out[1024];
      EXPECT_TRUE(Localizer::ConvertLocIDToLocalized(("$" + (*it)[1].str()).c_str(), out, 1024))
          << entry.path() << ": $" << (*it)[1].str();
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
}

TEST_F(BundledData, FamilyListsRacesAndUnitCapsResolve) {
  std::map<std::string, std::vector<std::string>> lists = FamilyLists();
  for (const char* list : kFamilyLists) {
    EXPECT_FALSE(lists[list].empty()) << list;
    for (const std::string& name : lists[list]) EXPECT_FALSE(name.empty()) << list;
  }
  EXPECT_GE(IndexOf(lists["collisionFamily"], "Small"), 0);
  EXPECT_GE(IndexOf(lists["collisionFamily"], "Unmoveable"), 0);
  EXPECT_GE(IndexOf(lists["avoidanceFamily"], "SmallRock"), 0);

  LuaConfig races("races");
  ASSERT_TRUE(races.LoadFile("data:scripts/race.lua"));
  std::vector<std::string> raceNames;
  races.PushTable("races");
  for (int i = 1; races.GetType(std::to_string(i).c_str()) == LuaConfig::LT_TABLE; ++i) {
    races.PushTable(std::to_string(i).c_str());
    std::string name, display, effect1, effect2, hash;
    float time = 0;
    int selectable = -1;
    EXPECT_TRUE(races.GetString("1", name) && races.GetString("2", display) && races.GetString("3", effect1) &&
                races.GetString("4", effect2) && races.GetFloat("5", time) && races.GetInt("6", selectable) &&
                races.GetString("7", hash))
        << "race " << i;
    EXPECT_EQ(selectable, i == 1 ? 0 : 1) << name;
    // A playable race's jumps open its own hyperspace window.
    if (selectable == 1) {
      EXPECT_FALSE(ReadTreeFile("data:art/fx/" + effect1 + ".lua").empty()) << effect1;
    }
    raceNames.push_back(name);
    races.PopTable();
  }
  races.PopTable();
  ASSERT_EQ(raceNames.size(), 3u);

  ASSERT_TRUE(AppSystemInstall<int(const char*)>(CallName::FamilyList_GetFamilyIndex_unitcapsFamily, [&](const char* n) { return IndexOf(lists["unitcapsFamily"], n); }));
  ASSERT_TRUE(AppSystemInstall<int(const char*)>(CallName::FamilyList_GetFamilyIndex_unitcapsShipType, [&](const char* n) { return IndexOf(lists["unitcapsShipType"], n); }));
  ASSERT_TRUE(AppSystemInstall<int(const char*)>(CallName::Race_GetIdFromName, [&](const char* n) {
    for (std::size_t i = 0; i < raceNames.size(); ++i) if (raceNames[i] == n) return static_cast<int>(i);
    return -1;
  }));
  ASSERT_TRUE(AppSystemInstall<int()>(CallName::Race_GetRaceCount, [&] { return static_cast<int>(raceNames.size()); }));
  // Each setting's file of the rules' "unitcaps" choice loads; the normal one is checked.
  for (const char* setting : {"Small", "Large"}) {
    UnitCaps other;
    EXPECT_TRUE(other.LoadUnitCap((std::string("data:scripts/Unitcaps/") + setting + ".lua").c_str())) << setting;
  }
  UnitCaps caps;
  EXPECT_TRUE(caps.LoadUnitCap("data:scripts/Unitcaps/Normal.lua"));
  const int fighter = IndexOf(lists["unitcapsFamily"], "Fighter");
  EXPECT_EQ(caps.GetFamilyUnitCaps(1, fighter), 24u);
  EXPECT_EQ(caps.GetFamilyUnitCaps(2, fighter), 30u);
  EXPECT_EQ(caps.GetShipTypeUnitCaps(1, IndexOf(lists["unitcapsShipType"], "Carrier")), 2u);
  for (const char* name : {"FamilyList::GetFamilyIndex(unitcapsFamily)", "FamilyList::GetFamilyIndex(unitcapsShipType)",
                           "Race::GetIdFromName", "Race::GetRaceCount"})
    AppSystemFind(name)->uninstall();
}

// The definition functions as plain Lua: what a definition gives them is kept in globals.
const char* const kStandIns =
    "mounts = {} mountCount = 0 accuracy = {} penetration = {}\n"
    "function StartShipConfig() return {} end\n"
    "function StartAsteroidConfig() return {} end\n"
    "function StartSalvageConfig() return {} end\n"
    "function LoadModel(t, n) end\n"
    "function LoadSharedModel(t, name) sharedModel = name end\n"
    "function loadShipPatchList(t, prefix, ...) end\n"
    "function SpawnSalvageOnDeath(t, name, number, ...) end\n"
    "function setEngineTrail(t, index, linger, texture, bulge, uscroll, ufactor, width) end\n"
    "function setEngineBurn(t, sparks, speedMin, speedMax, size, lead, alpha, at, flare) end\n"
    "function setEngineGlow(t, back, flickerMin, flickerMax, frequency, blurStart, blurFull, blur, colour) end\n"
    "abilities = {}\n"
    "function addAbility(t, name, ...) abilities[name] = arg end\n"
    "function StartShipWeaponConfig(t, weapon, mount, event)\n"
    "  mountCount = mountCount + 1 mounts[mountCount] = { weapon, mount }\n"
    "end\n"
    "hardPoints = {} hardPointCount = 0\n"
    "function StartShipHardPointConfig(t, name, joint, kind, family, health, default, ...)\n"
    "  hardPointCount = hardPointCount + 1 hardPoints[hardPointCount] = { joint, default, arg[1] or '' }\n"
    "end\n"
    "function StartWeaponConfig(w, kind, fireType, fireName) weaponFire = fireName end\n"
    "function AddWeaponResult(w, event, result, affectee, p1, p2) end\n"
    "function setAngles(w, a, b, c, d, e) end\n"
    "function setMiscValues(w, a, b) end\n"
    "function setAccuracy(w, default, a, b, c, d)\n"
    "  for i, t in { a, b, c, d } do for k, v in t do accuracy[k] = v end end\n"
    "end\n"
    "function setPenetration(w, field, default, a, b, c, d)\n"
    "  for i, t in { a, b, c, d } do for k, v in t do penetration[k] = v end end\n"
    "end\n";

// Each definition runs with stand-ins of its functions that record what it names: families,
// weapons and weapon mounts must exist in the tree, the mounts as joints of the type's model.
TEST_F(BundledData, DefinitionsNameFamiliesWeaponsAndJointsTheTreeHolds) {
  const auto lists = FamilyLists();
  auto known = [&](const char* list, const std::string& name) { return IndexOf(lists.at(list), name.c_str()) >= 0; };
  const char* const kFamilyFields[][2] = {{"AttackFamily", "attackFamily"}, {"AvoidanceFamily", "avoidanceFamily"},
                                          {"CollisionFamily", "collisionFamily"}, {"BuildFamily", "buildFamily"},
                                          {"DockFamily", "dockFamily"}, {"DisplayFamily", "displayFamily"},
                                          {"AutoFormationFamily", "autoFormationFamily"}, {"ArmourFamily", "armourFamily"},
                                          {"UnitCapsFamily", "unitcapsFamily"}, {"UnitCapsShipType", "unitcapsShipType"}};
  int definitions = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "data")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".ship" && extension != ".wepn" && extension != ".resource") continue;
    const std::string folder = std::filesystem::relative(entry.path().parent_path().parent_path(), kSource / "data").string();
    const std::string name = entry.path().stem().string();
    const std::string path = "data:" + folder + "/" + name + "/" + name + extension;
    SCOPED_TRACE(path);
    ++definitions;
    LuaConfig lua("definition");
    ASSERT_TRUE(lua.RunString(kStandIns, false));
    ASSERT_TRUE(lua.LoadFile(path.c_str()));
    const char* instance = extension == ".ship"                ? "NewShipType"
                           : folder.find("Salvage") != std::string::npos ? "NewSalvageType"
                                                                          : "NewAsteroidType";
    if (extension != ".wepn") {
      ASSERT_EQ(lua.GetType(instance), LuaConfig::LT_TABLE);
      lua.PushTable(instance);
      for (const auto& field : kFamilyFields) {
        std::string family;
        if (lua.GetString(field[0], family)) {
          EXPECT_TRUE(known(field[1], family)) << field[0] << " " << family;
        }
      }
      lua.PopTable();
      bool read = false;
      // A type that shares another's model has that type's joints.
      std::string owner = name;
      if (lua.GetType("sharedModel") == LuaConfig::LT_STRING) lua.GetString("sharedModel", owner);
      const std::string model = "data:" + folder + "/" + owner + "/" + owner + ".vod";
      const auto joints = vr2test::vodJoints(ReadTreeFile(model), &read);
      ASSERT_TRUE(read) << model;
      std::set<std::string> names;
      for (const auto& joint : joints) names.insert(joint.name);
      const std::vector<std::string> weapons = Texts(lua, "mounts", 1), mounts = Texts(lua, "mounts", 2);
      for (std::size_t i = 0; i < weapons.size(); ++i) {
        EXPECT_TRUE(FilePath::FileExists(("data:Weapon/" + weapons[i] + "/" + weapons[i] + ".wepn").c_str())) << weapons[i];
        EXPECT_TRUE(names.count(mounts[i] + "_Position")) << mounts[i];
      }
      // Each hardpoint's frame is three joints of the model; its default and first fitting
      // subsystem types (where named) are subsystem definitions of the tree.
      const std::vector<std::string> frames = Texts(lua, "hardPoints", 1);
      for (int column : {2, 3}) {
        for (const std::string& sub : Texts(lua, "hardPoints", column)) {
          if (sub.empty()) continue;
          EXPECT_TRUE(FilePath::FileExists(("data:SubSystem/" + sub + "/" + sub + ".subs").c_str())) << sub;
        }
      }
      for (const std::string& frame : frames)
        for (const char* part : {"_Position", "_Direction", "_Rest"}) EXPECT_TRUE(names.count(frame + part)) << frame << part;
    } else {
      std::string fire;
      EXPECT_TRUE(lua.GetString("weaponFire", fire) && !fire.empty());
      for (const auto& [table, list] : {std::pair<const char*, const char*>{"accuracy", "attackFamily"}, {"penetration", "armourFamily"}}) {
        lua.PushTable(table);
        LuaConfig::Iterator it;
        while (lua.NextEntry(it)) EXPECT_TRUE(known(list, it.key)) << table << " " << it.key;
        lua.PopTable();
      }
    }
  }
  EXPECT_EQ(definitions, 31);
}

// Formation patterns load through the game's pattern manager, each with distinct slots; the
// modifier colours name abilities the game knows and give four components each.
TEST_F(BundledData, FormationPatternsAndModifierColoursRead) {
  int patterns = 0;
  for (const char* name : {"delta", "dockline", "wall", "claw"}) {
    SCOPED_TRACE(name);
    ++patterns;
    vr2test::ReportCapture reports;
    const FormationPattern* pattern = FormationPatternManager::getInstance()->getPattern(name);
    ASSERT_NE(pattern, nullptr) << ::testing::PrintToString(reports.lines());
    const auto& slots = pattern->getSlots();
    EXPECT_GE(slots.size(), 8u);
    for (std::size_t i = 0; i < slots.size(); ++i)
      for (std::size_t j = i + 1; j < slots.size(); ++j)
        EXPECT_FALSE(slots[i].position == slots[j].position) << "slots " << i << " and " << j << " coincide";
  }
  FormationPatternManager::getInstance()->resetPatterns();
  EXPECT_EQ(patterns, 4);

  LuaConfig colours("modifiers");
  ASSERT_TRUE(colours.LoadFile("data:ui/modifiers.lua"));
  colours.PushTable("Abilities");
  LuaConfig::Iterator it;
  int abilities = 0;
  while (colours.NextEntry(it)) {
    ++abilities;
    EXPECT_NE(getAbilityTypeFromString(it.key.c_str()), AB_None) << it.key;
    colours.PushTable(it.key.c_str());
    std::vector<float> colour;
    EXPECT_TRUE(colours.GetFloatArray("colour", colour) && colour.size() == 4) << it.key;
    colours.PopTable();
  }
  colours.PopTable();
  EXPECT_GT(abilities, 0);
}

TEST_F(BundledData, KeyBindingsAndStartUpFilesLoad) {
  KeyBindingList keys;
  ASSERT_TRUE(keys.load("locale:scripts/keybindings.lua", "keys"));
  EXPECT_GT(keys.size(), 10u);
  for (const char* file : {"data:DefProfile/playercfg.lua", "locale:fontmap.lua", "data:UI/UI.lua"}) {
    LuaConfig lua("startup");
    EXPECT_TRUE(lua.LoadFile(file)) << file;
  }
}

// Every weapon fire the weapons name has its file, read by the weapon-fire loader.
TEST_F(BundledData, WeaponFiresTheWeaponsNameLoad) {
  // Each fire by name, with whether a gun fires it (its shot is drawn and heard); missiles and
  // mines are ships of their own, so only their bursts are.
  std::map<std::string, bool> fires;
  for (const auto& entry : std::filesystem::directory_iterator(kSource / "data" / "Weapon")) {
    const std::string name = entry.path().filename().string();
    const std::string text = ReadHostFile(entry.path() / (name + ".wepn"));
    const std::smatch match = [&] {
      std::smatch m;
      std::regex_search(text, m, std::regex("StartWeaponConfig\\([^,]*,[^,]*, *\"([^\"]+)\", *\"([^\"]+)\""));
      return m;
    }();
    ASSERT_EQ(match.size(), 3u) << name;
    const std::string kind = match[1].str();
    fires[match[2].str()] = kind != "Missile" && kind != "Mine";
  }
  EXPECT_EQ(fires.size(), 4u);
  for (const auto& [name, gun] : fires) {
    SCOPED_TRACE(name);
    vr2test::ReportCapture reports;
    WeaponFireStatic fire(name);
    ASSERT_TRUE(fire.LoadWeaponFire(name)) << ::testing::PrintToString(reports.lines());
    EXPECT_FALSE(fire.getDeathType().empty());
    if (gun) {
      EXPECT_GT(fire.getNlips(WeaponFireStatic::Bullet), 0.0f);
      const float* clamp = fire.getFXScaleClamp(WeaponFireStatic::Bullet);
      EXPECT_LT(clamp[0], clamp[1]);
    }
    // A gun's shot and every hit are heard: both name sounds of the tree.
    for (const auto kind : {WeaponFireStatic::Fire, WeaponFireStatic::Hit}) {
      if (kind == WeaponFireStatic::Fire && !gun) continue;
      ASSERT_FALSE(fire.getSound(kind).empty()) << kind;
      EXPECT_FALSE(ReadTreeFile(fire.getSound(kind) + ".nmx").empty()) << fire.getSound(kind);
    }
  }
  // The loader opened the weapon-fire script state; later tests start the states afresh.
  sctDenitialize();
}

// Every sound the recipes make is in the tree with its folder's parameter file, but the music
// and the chatter only once the sound engine's start-up adds "Music.big" and the locale's speech
// archive: the main archive leaves them out.
TEST_F(BundledData, TheSoundsAreInTheirArchivesWithTheirFoldersParameters) {
  const auto rows = ListFile("sounds.txt");
  auto later = [](const std::string& path) { return path.starts_with("Sound/Music/") || path.starts_with("Sound/Speech/"); };
  size_t music = 0, speech = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 2u);
    music += row[1].starts_with("Sound/Music/");
    speech += row[1].starts_with("Sound/Speech/");
    EXPECT_EQ(ReadTreeFile("data:" + row[1]).empty(), later(row[1])) << row[1];
  }
  EXPECT_GE(music, 2u);
  EXPECT_GE(speech, 3u);
  for (const char* name : {"Music.big", "EnglishSpeech.big"}) {
    const std::string path = std::string(vr2test::RunDataPath()) + "/" + name;
    const uint32_t archive = ArchiveManager::Instance()->LoadArchive(path.c_str(), name);
    ASSERT_NE(archive, 0u) << path;
    EXPECT_TRUE(ArchiveManager::Instance()->MapArchiveFilePath(archive, 50)) << name;
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row[1]);
    EXPECT_FALSE(ReadTreeFile("data:" + row[1]).empty());
    // "<folder>/<folder>.lua" beside the sound.
    const std::filesystem::path folder = std::filesystem::path(row[1]).parent_path();
    const std::string parameters = "data:" + (folder / folder.filename()).string() + ".lua";
    EXPECT_FALSE(ReadTreeFile(parameters).empty()) << parameters;
  }
}

// The bundled speech logic loads whole, and each of its chatter events speaks a line of the
// speech archive or calls a function the scripts define.
TEST_F(BundledData, TheChatterScriptsNameLinesAndFunctionsThatExist) {
  const std::string path = std::string(vr2test::RunDataPath()) + "/EnglishSpeech.big";
  const uint32_t archive = ArchiveManager::Instance()->LoadArchive(path.c_str(), "EnglishSpeech.big");
  ASSERT_NE(archive, 0u) << path;
  ASSERT_TRUE(ArchiveManager::Instance()->MapArchiveFilePath(archive, 50));
  ASSERT_TRUE(SoundEventHandler::initialise());
  SoundEventHandler& handler = *SoundEventHandler::i();
  EXPECT_TRUE(handler.enabled());
  EXPECT_FALSE(handler.probabilities().empty());
  int events = 0;
  for (int n = 0; n < SoundEventHandler::kChatterEvents; ++n) {
    const SoundEventHandler::ChatterEvent* event = handler.chatterEvent(n);
    if (event == nullptr) continue;
    ++events;
    SCOPED_TRACE(event->name);
    if (event->type == SoundEventHandler::ChatterEvent::FT_Speech)
      EXPECT_FALSE(ReadTreeFile("data:Sound/Speech/AllShips/" + event->getAction() + ".nmx").empty());
    else
      EXPECT_EQ(handler.lua().GetType(event->getAction().c_str()), LuaConfig::LT_FUNCTION);
  }
  EXPECT_GE(events, 5);
  SoundEventHandler::shutDown();
}

// The attack style scripts load through the styles' loader with their data.
TEST_F(BundledData, AttackStylesLoad) {
  const std::pair<const char*, int32_t> styles[] = {
      {"MoveAndShoot", AttackStyle::MoveToTargetAndShoot}, {"JustShoot", AttackStyle::JustShoot},
      {"FaceTarget", AttackStyle::FaceTarget},             {"CircleStrafe", AttackStyle::CircleStrafe},
      {"FlyRound", AttackStyle::FlyRound},                 {"AttackRun", AttackStyle::AttackRun},
      {"DogFight", AttackStyle::DogFight},                 {"Kamikaze", AttackStyle::Kamikaze}};
  for (const auto& [name, expected] : styles) {
    SCOPED_TRACE(name);
    int32_t type = -1;
    std::shared_ptr<AttackStyleStatic> data;
    std::string error;
    EXPECT_TRUE(loadAttackStyleScript(name, type, data, error)) << error;
    EXPECT_EQ(type, expected);
    EXPECT_NE(data, nullptr);
  }
}

TEST_F(BundledData, ShieldPenetrationsLoad) {
  vr2test::ReportCapture reports;
  ASSERT_TRUE(WeaponStatic::scriptInit()) << ::testing::PrintToString(reports.lines());
  EXPECT_EQ(WeaponStatic::shieldPenetrationValue(SP_None), 0.0f);
  EXPECT_EQ(WeaponStatic::shieldPenetrationValue(SP_Normal), 1.0f);
  EXPECT_EQ(WeaponStatic::shieldPenetrationValue(SP_Enhanced), 2.0f);
  EXPECT_LT(WeaponStatic::shieldPenetrationValue(SP_Bypass), 0.0f);
  WeaponStatic::resetShieldPenetrations();
}

// Interface icons are texture graphics whose one level names a picture of the tree: the maker
// checks the picture and hands out a distinct token per icon.
class IconMaker {
 public:
  UIGraphicTexture2D* operator()(LuaConfig& config) {
    if (config.GetType("LODs") != LuaConfig::LT_TABLE) return nullptr;
    config.PushTable("LODs");
    float threshold = -1;
    std::string picture;
    EXPECT_TRUE(config.GetFloat("1", threshold) && config.GetString("2", picture));
    config.PopTable();
    std::vector<uint8_t> bytes = ReadTreeFile("data:" + picture);
    RamStream stream;
    stream.Attach(bytes.data(), static_cast<unsigned long>(bytes.size()), false, SM_Read);
    int width = 0, height = 0;
    bool readable = false;
    EXPECT_TRUE(!bytes.empty() && imageGetTargaInfo(stream, width, height, readable) && readable && width > 0) << picture;
    if (made >= sizeof(tokens)) return nullptr;
    return reinterpret_cast<UIGraphicTexture2D*>(&tokens[made++]);
  }
  std::size_t made = 0;

 private:
  static inline char tokens[NUMBER_CommandTypes + 3];
};

TEST_F(BundledData, TacticalIconsAreSimpleMeshes) {
  int icons = 0;
  for (const auto& row : ListFile("models.txt")) {
    if (row[1].rfind("UI/TacticalIcons/", 0) != 0) continue;
    SCOPED_TRACE(row[1]);
    ++icons;
    SimpleMesh* mesh = loadSimpleMesh(("data:" + row[1]).c_str());
    ASSERT_NE(mesh, nullptr);
    // Outlines: line pairs, no triangles.
    EXPECT_GE(mesh->getNumFatVertices(), 6);
    EXPECT_EQ(mesh->getNumFatVertices() % 2, 0);
    EXPECT_EQ(mesh->getNumIndices(), 0);
    mesh->release();
  }
  EXPECT_EQ(icons, 4);
}

TEST_F(BundledData, CommandIconsNamePicturesOfTheTree) {
  static IconMaker maker;
  maker = IconMaker();
  SquadronsUpCalls calls;
  calls.makeIcon = [](LuaConfig& config) { return maker(config); };
  calls.releaseIcon = [](UIGraphicTexture2D*) {};
  setSquadronsUpCalls(calls);
  ASSERT_TRUE(commandIconsStartup());
  EXPECT_GE(maker.made, 8u);
  for (CommandType type : {COMMAND_Idle, COMMAND_Move, COMMAND_Attack, COMMAND_Dock})
    EXPECT_NE(commandIconGet(type), nullptr) << commandNameGet(type);
  commandIconsShutdown();
  setSquadronsUpCalls({});
}

TEST_F(BundledData, TacticsIconsNamePicturesOfTheTree) {
  static IconMaker maker;
  maker = IconMaker();
  SquadronsUpCalls calls;
  calls.makeIcon = [](LuaConfig& config) { return maker(config); };
  calls.releaseIcon = [](UIGraphicTexture2D*) {};
  setSquadronsUpCalls(calls);
  ASSERT_TRUE(tacticsIconsStartup());
  EXPECT_EQ(maker.made, 3u);
  for (int32_t tactics = 0; tactics < 3; ++tactics)
    EXPECT_NE(tacticsIconGet(static_cast<SquadronTactics>(tactics)), nullptr) << "tactics " << tactics;
  tacticsIconsShutdown();
  setSquadronsUpCalls({});
}

TEST_F(BundledData, TheInterfacesMakerBuildsEveryIconWithItsPicturesSize) {
  vr2test::ReportCapture reports;
  SquadronsUpCalls calls;
  calls.makeIcon = &makeUIGraphicTexture2D;
  calls.releaseIcon = [](UIGraphicTexture2D* icon) { delete icon; };
  setSquadronsUpCalls(calls);
  ASSERT_TRUE(commandIconsStartup());
  ASSERT_TRUE(tacticsIconsStartup());
  EXPECT_TRUE(reports.lines().empty()) << ::testing::PrintToString(reports.lines());
  for (CommandType type : {COMMAND_Idle, COMMAND_Move, COMMAND_Attack, COMMAND_Dock, COMMAND_AttackMove})
    EXPECT_NE(commandIconGet(type), nullptr) << commandNameGet(type);
  for (int32_t tactics = 0; tactics < 3; ++tactics) {
    UIGraphicTexture2D* icon = tacticsIconGet(static_cast<SquadronTactics>(tactics));
    ASSERT_NE(icon, nullptr) << "tactics " << tactics;
    const Texture* picture = icon->levels()[0].texture->GetTexture();
    ASSERT_NE(picture, nullptr);
    vector2 scale;
    icon->getScale(scale);
    EXPECT_GT(scale.x, 0.0f);
    EXPECT_EQ(scale.x, float(picture->getWidth())) << "tactics " << tactics;
    EXPECT_EQ(scale.y, float(picture->getHeight())) << "tactics " << tactics;
  }
  commandIconsShutdown();
  tacticsIconsShutdown();
  setSquadronsUpCalls({});
}

TEST_F(BundledData, TacticsSetEveryRetaliationLevel) {
  LuaConfig tactics("tactics");
  ASSERT_TRUE(tactics.LoadFile("data:scripts\\tactics.lua"));
  for (const char* name : {"AgressiveRetaliation", "DefensiveRetaliation", "PassiveRetaliation"}) {
    int level = -1;
    EXPECT_TRUE(tactics.GetInt(name, level)) << name;
    EXPECT_GE(level, 0) << name;
  }
}

// The playable races' build lists name ship types of the tree, each with the keys the build
// rules read; the race's carrier has a hold and builds the families of every listed type.
TEST_F(BundledData, BuildListsNameShipsOfTheTree) {
  auto runShip = [](LuaConfig& lua, const std::string& ship) {
    return lua.RunString(kStandIns, false) && lua.LoadFile(("data:Ship/" + ship + "/" + ship + ".ship").c_str());
  };
  for (const char* race : {"Tarn", "Velic"}) {
    SCOPED_TRACE(race);
    LuaConfig carrier("carrier");
    ASSERT_TRUE(runShip(carrier, std::string(race) + "_Carrier"));
    carrier.PushTable("abilities");
    EXPECT_EQ(carrier.GetType("ShipHold"), LuaConfig::LT_TABLE);
    ASSERT_EQ(carrier.GetType("CanBuildShips"), LuaConfig::LT_TABLE);
    carrier.PushTable("CanBuildShips");
    std::string names;
    EXPECT_TRUE(carrier.GetString("2", names));
    carrier.PopTable();
    carrier.PopTable();
    std::set<std::string> families;
    std::istringstream split(names);
    for (std::string name; std::getline(split, name, ',');) families.insert(name.substr(name.find_first_not_of(' ')));

    LuaConfig list("build");
    ASSERT_TRUE(list.LoadFile((std::string("data:scripts\\Building and Research\\") + race + "\\build.lua").c_str()));
    list.PushTable("build");
    int items = 0;
    for (; list.GetType(std::to_string(items + 1).c_str()) == LuaConfig::LT_TABLE; ++items) {
      list.PushTable(std::to_string(items + 1).c_str());
      int type = -1;
      std::string ship;
      EXPECT_TRUE(list.GetInt("Type", type) && type == 0);
      ASSERT_TRUE(list.GetString("ThingToBuild", ship));
      EXPECT_EQ(ship.rfind(std::string(race) + "_", 0), 0u) << ship;
      LuaConfig built("built");
      ASSERT_TRUE(runShip(built, ship)) << ship;
      built.PushTable("NewShipType");
      std::string family;
      EXPECT_TRUE(built.GetString("BuildFamily", family) && families.count(family)) << ship << " " << family;
      built.PopTable();
      list.PopTable();
    }
    list.PopTable();
    EXPECT_GE(items, 3);
  }
}

// The slot table fills all seven entries, and the trail reference images texgen made load and
// give every slot's trail a texture of their own: no fallback to the generated gradient, the
// engine end at the trail colour's lightness, the tail darker and its hue shifted along the
// colourize image's column.
TEST_F(BundledData, TeamColourSlotsAndTrailReferenceImagesGiveTheirGradient) {
  vr2test::ReportCapture reports;
  TCStatics::Reset();
  ASSERT_TRUE(TCStatics::ReadFile("Data:scripts/teamcolour.lua"));
  const TCStatics::TeamColourInfo white;
  std::set<std::array<float, 3>> bases;
  for (int slot = 0; slot < TCStatics::kEntries; ++slot) {
    const TCStatics::TeamColourInfo& entry = TCStatics::Entry(slot);
    bases.insert({entry.base.x, entry.base.y, entry.base.z});
    EXPECT_NE(entry.base, white.base) << slot;
    EXPECT_NE(entry.trail, white.trail) << slot;
  }
  EXPECT_EQ(bases.size(), 7u) << "every slot its own base colour";

  const auto hls = [](const uint8_t* p) {
    std::array<float, 3> v{};
    HLSConversion::RGBToHLS(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, v[0], v[1], v[2]);
    return v;
  };
  const auto hueDistance = [](float a, float b) {
    const float d = std::fabs(a - b);
    return std::min(d, 1.0f - d);
  };
  for (int slot = 0; slot < 6; ++slot) {
    SCOPED_TRACE(slot);
    const vector4& colour = TCStatics::Entry(slot).trail;
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> pixels = colourizeTrailFromTexture(colour, &width, &height);
    uint32_t genWidth = 0;
    uint32_t genHeight = 0;
    EXPECT_NE(pixels, colourizeTrailPixels(colour, &genWidth, &genHeight));
    ASSERT_EQ(width, 128u);
    ASSERT_EQ(height, 16u);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 4);
    std::array<float, 3> own{};
    HLSConversion::RGBToHLS(colour.x, colour.y, colour.z, own[0], own[1], own[2]);
    const std::array<float, 3> engine = hls(&pixels[(width - 1) * 4]);
    const std::array<float, 3> tail = hls(&pixels[0]);
    EXPECT_NEAR(engine[1], own[1], 0.01f);
    EXPECT_NEAR(engine[2], own[2], 0.02f);
    EXPECT_LT(hueDistance(engine[0], own[0]), 0.01f);
    EXPECT_LT(tail[1], engine[1] * 0.5f);
    // The tail is most of the way to the warm hue the colourize image's columns end at.
    constexpr float kWarm = 0.028f;
    EXPECT_LT(hueDistance(tail[0], kWarm), 0.45f * hueDistance(own[0], kWarm) + 0.01f);
    for (uint32_t row = 1; row < height; ++row)
      EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + width * 4, pixels.begin() + row * width * 4)) << row;
  }

  // The colourize image's columns run from their own hue (the first entry) to the warm hue of
  // the tail, the short way round.
  ByteStreamProxy stream = FilePath::OpenStream(k_HueShiftColourizeTexture, SM_Read);
  ASSERT_TRUE(stream);
  const std::unique_ptr<ImageTGA> colourize = imageReadTarga(*stream);
  ASSERT_NE(colourize, nullptr);
  std::vector<float> gradient;
  ReadHueGradient(0.6f, colourize.get(), gradient);
  ASSERT_EQ(gradient.size(), 64u);
  EXPECT_FLOAT_EQ(gradient[0], 0.6f);
  EXPECT_NEAR(gradient[32], 0.81f, 0.02f);
  EXPECT_NEAR(gradient.back(), 0.028f, 0.01f);

  for (const std::string& line : reports.lines()) EXPECT_EQ(line.find("trail colour"), std::string::npos) << line;
  TCStatics::Reset();
}

// The hyperspace windows' states: the plain window is the back faces in white, unlit; the window
// image marks one half of the ship in alpha and lights the other half only where the first
// marked, so the cross-section is white and the rest clear; the plane adds the image weighted by
// its alpha, without writing depth.
TEST_F(BundledData, HyperspaceWindowStatesDrawTheCrossSection) {
  struct Case {
    const char* name;
    std::vector<RndCall> wanted;
  };
  const Case cases[] = {
      {"backfacingWhite",
       {{"setCap", {lightingCap, 0}}, {"setCullMode", {frontCull}}, {"setVertexColour", {1, 1, 1, 1}}}},
      {"shadowHyperspaceA", {{"setVertexColour", {0, 0, 0, 1}}, {"setSrcBlend", {oneBlend}}, {"setDestBlend", {zeroBlend}}}},
      {"shadowHyperspaceB",
       {{"setVertexColour", {1, 1, 1, 1}}, {"setSrcBlend", {destalphaBlend}}, {"setDestBlend", {zeroBlend}}}},
      {"hyperspacePlaneTextured",
       {{"setCap", {texture0Cap, 1}}, {"setSrcBlend", {srcalphaBlend}}, {"setDestBlend", {oneBlend}}, {"setDepthWrite", {0}}}},
  };
  for (const Case& c : cases) {
    const std::vector<RndCall> all = passCalls(recorder, c.name);
    for (const RndCall& call : c.wanted) EXPECT_TRUE(has(all, call)) << c.name << " " << call.slot;
    EXPECT_FALSE(std::any_of(all.begin(), all.end(), [](const RndCall& call) { return call.slot == "bindTexture"; }))
        << c.name << " keeps the texture bound before it";
  }
}

}  // namespace
