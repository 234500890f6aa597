/*
 * Checks how ships are drawn: as mesh, dot or nothing, with or without shadow, with which
 * navigation light power, and with which shader variables. Most tests set the fixture's answers in
 * s and the ship's own state, call renderSection with a style, and then read what the fakes heard
 * or what the ship reports. The later tests give a ship type a mesh with parsed render states and
 * look into the variable stores of the ship's mesh instance. There the stores are filled with
 * marker values before a frame, so that a variable still holding its marker was not written. The
 * mesh has to be given before the ship is made, since the instance is created with the ship.
 */
#include "game/view/visuals/shipdrawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/players/player.h"
#include "game/players/teamcolour.h"
#include "game/players/teamcolourregistry.h"
#include "game/players/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/world/upcalls.h"
#include "render/statevarinstance.h"
#include "game/view/gamerender3d.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "tests/game/view/visuals/ship_drawing_fixture.h"

namespace {

// Between the two distances the strength grows linearly: at 200 in 100..300 it is (200 - 100) /
// (300 - 100) = 0.5 of the maximum alpha 0.3, which is 0.15.
TEST(ShipDrawing, TheHighlightGrowsBetweenTheTypesDistances) {
  struct Case {
    float distance, minimum, maximum;
    float strength;  // of a maximum alpha of 0.3
  };
  // The last three rows cover spans of zero or negative length, where that division has no useful
  // result. The strength then jumps at the minimum: 150 is past 100 and gets the full 0.3, 80 is
  // not and gets 0.
  const Case cases[] = {
      {50.0f, 100.0f, 300.0f, 0.0f},     // below the minimum: none
      {100.0f, 100.0f, 300.0f, 0.0f},    // at the minimum: none
      {200.0f, 100.0f, 300.0f, 0.15f},   // halfway
      {300.0f, 100.0f, 300.0f, 0.3f},    // at the maximum: full
      {900.0f, 100.0f, 300.0f, 0.3f},    // beyond: full
      {150.0f, 100.0f, 100.0f, 0.3f},    // an empty span: full from the minimum on
      {150.0f, 100.0f, 50.0f, 0.3f},     // a reversed span too
      {80.0f, 100.0f, 50.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " in " << c.minimum << ".." << c.maximum);
    EXPECT_FLOAT_EQ(shipHighlightStrength(c.distance, c.minimum, c.maximum, 0.3f), c.strength);
  }
}

}  // namespace

namespace {

using viewtest::ShipDrawingTest;

// Draws nothing: the tests look at the fakes and the variables, so no geometry has to reach the
// renderer.
class NoProxy : public MeshRenderProxy {
 public:
  void Render(SubMesh*, const matrix4&, const MeshInstance*, unsigned int, float, const vector4&, bool) override {}
};

// A dot needs four things at once: the dot style, a distance beyond the mesh limit of 1000, one
// within the dot limit of 5000, and a selection radius that is not zero. Each row that expects no
// dot breaks one of them.
TEST_F(ShipDrawingTest, AShipBeyondMeshRangeIsADotOnlyInTheDotStyle) {
  DefineShip("Far", "s.meshRenderLimit = 1000\ns.dotRenderLimit = 5000");
  Player enemy(1, 0);
  struct Case {
    const char* name;
    bool owned;
    float distance, radius;
    Ship::RenderStyle style;
    std::vector<int> relations;  // dot colours asked for: 2 the enemy's
  };
  const Case cases[] = {
      {"an enemy beyond mesh range", true, 3000.0f, 0.01f, Ship::RenderDots, {2}},
      {"a ship without owner takes the enemy colour", false, 3000.0f, 0.01f, Ship::RenderDots, {2}},
      {"the mesh style draws no dot", true, 3000.0f, 0.01f, Ship::RenderMesh, {}},
      {"style 3 draws nothing", true, 3000.0f, 0.01f, Ship::RenderNothing, {}},
      {"beyond the dot range: nothing", true, 6000.0f, 0.01f, Ship::RenderDots, {}},
      {"within mesh range: no dot", true, 500.0f, 0.01f, Ship::RenderDots, {}},
      {"a target never computed keeps the mesh", true, 3000.0f, 0.0f, Ship::RenderDots, {}},
  };
  NoProxy proxy;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.relations.clear();
    Ship& ship = NewShip("Far", c.owned ? &enemy : nullptr);
    ship.setDistanceToCamera(c.distance);
    // A radius of zero stands for a target that was never computed; such a ship keeps its mesh
    // even at 3000, beyond the mesh limit.
    ship.setSelectionTargetRadius(c.radius);
    ship.renderSection(nullptr, c.style, proxy, false, 3);
    EXPECT_EQ(s.relations, c.relations);
    // The colour request and the queued dot must agree: one request means one dot, none means an
    // empty queue.
    EXPECT_EQ(DotManager::i()->queued(), c.relations.size());
    // Empties the queue, so that the count of the next case starts from zero.
    DotManager::i()->flushPointBatch();
  }
}

TEST_F(ShipDrawingTest, ShadowsFollowTheLevelOfDetailTheAlphasTheTypeAndTheOptions) {
  DefineShip("Lit", "");
  DefineShip("Flat", "s.canHaveShadows = 0");
  struct Case {
    const char* type;
    unsigned lod;
    float second;
    int shadows;
    int expected;
  };
  // The first row meets each condition and the others change one value from it, so a failing row
  // points to the condition that is not honoured. An alpha of 0.0005 already counts as faded out.
  const Case cases[] = {
      {"Lit", 0, 1.0f, 1, 1},      // single-pass shadows are not built: 1
      {"Lit", 1, 1.0f, 1, 0},      // a coarser level of detail
      {"Lit", 0, 0.0005f, 1, 0},   // faded out
      {"Lit", 0, 1.0f, 0, 0},      // the options allow no shadows
      {"Flat", 0, 1.0f, 1, 0},     // the type has none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " lod " << c.lod << " alpha " << c.second << " shadows " << c.shadows);
    s.lod = c.lod;
    s.second = c.second;
    s.shadows = c.shadows;
    // A new ship for each row, made after the answers are set, so nothing carries over from the
    // row before.
    Ship& ship = NewShip(c.type);
    EXPECT_EQ(ship.shouldDrawShadow(nullptr), c.expected);
  }
  // Beyond mesh range a dot casts no shadow.
  s = Fakes{};
  Ship& far = NewShip("Lit");
  far.setDistanceToCamera(5000.0f);
  // The radius must not be zero here, or the ship would keep its mesh despite the distance and the
  // check would not reach the dot case.
  far.setSelectionTargetRadius(0.01f);
  EXPECT_EQ(far.shouldDrawShadow(nullptr), 0);
}

TEST_F(ShipDrawingTest, AShipIsPartlyTransparentWhenItsSecondAlphaIsBelowItsFirst) {
  DefineShip("Glass", "");
  struct Case {
    float first, second;
    bool partly;
  };
  // Partly transparent means a second alpha above zero and below the first. With 1 and 0 the ship
  // is fully faded rather than partly, and with 0.5 and 1 the second is not the lower one.
  const Case cases[] = {{1.0f, 0.5f, true}, {1.0f, 1.0f, false}, {1.0f, 0.0f, false}, {0.5f, 1.0f, false}};
  // One ship serves all rows, because the alphas are asked for again through the fake at each
  // call.
  Ship& ship = NewShip("Glass");
  for (const Case& c : cases) {
    s.first = c.first;
    s.second = c.second;
    EXPECT_EQ(ship.isPartiallyTransparent(), c.partly) << c.first << ", " << c.second;
  }
}

// The mesh style must come first: the dot style overwrites the stamp, and the earlier value would
// no longer be there to compare with.
TEST_F(ShipDrawingTest, OnlyTheDotStyleLeavesTheRenderFrameStamp) {
  DefineShip("Stamp", "");
  Ship& ship = NewShip("Stamp");
  NoProxy proxy;
  // Differs from the current counter, so a stamp left behind by the mesh style would show.
  const uint32_t earlier = gameRenderGetCounter() + 7;
  ship.setLastRenderFrame(earlier);
  ship.renderSection(nullptr, Ship::RenderMesh, proxy, false, 3);
  EXPECT_EQ(ship.getLastRenderFrame(), earlier);  // stamped while drawn, then put back
  ship.renderSection(nullptr, Ship::RenderDots, proxy, false, 3);
  EXPECT_EQ(ship.getLastRenderFrame(), gameRenderGetCounter());
}

TEST_F(ShipDrawingTest, NavigationLightsDimAtTheEdgesOfAHyperspaceJump) {
  DefineShip("Jumper", "");
  struct Case {
    const char* name;
    bool entering;
    float progress;
    float power;
  };
  const Case cases[] = {
      {"entering, just begun", true, 0.0f, 0.0f},
      {"entering, half the first tenth", true, 0.05f, 0.5f},
      {"entering, past the first tenth", true, 0.5f, 0.0f},
      {"exiting, mid-way", false, 0.5f, 0.0f},
      {"exiting, half the last tenth", false, 0.95f, 0.5f},
      {"exiting, done", false, 1.0f, 1.0f},
  };
  NoProxy proxy;
  // A local of this test, while the ship belongs to the fixture and lives on after it; the link is
  // therefore cut before the end.
  Squadron squadron(Selection(), "jump");
  Ship& ship = NewShip("Jumper");
  ship.setSquadron(&squadron);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.powers.clear();
    squadron.setHyperspaceEntering(c.entering);
    squadron.setHyperspaceProgress(c.progress);
    // The fourth argument tells the drawing that the ship is in a hyperspace jump; the calls below
    // pass false to check the other case.
    ship.renderSection(nullptr, Ship::RenderDots, proxy, true, 3);
    // The power is set once per dot-style call, and the check also guards the index below.
    ASSERT_EQ(s.powers.size(), 1u);
    // Compared with a tolerance because 0.95 and 0.1 have no exact float value.
    EXPECT_NEAR(s.powers[0], c.power, 1e-5f);
    // Outside a jump the lights' power is left alone, and the mesh step never sets it.
    s.powers.clear();
    ship.renderSection(nullptr, Ship::RenderDots, proxy, false, 3);
    ship.renderSection(nullptr, Ship::RenderMesh, proxy, true, 3);
    EXPECT_TRUE(s.powers.empty());
  }
  // Needed both for the case below and because the squadron is destroyed when the test returns.
  ship.setSquadron(nullptr);
  // A ship of no squadron has nothing to dim by: its lights are off.
  ship.renderSection(nullptr, Ship::RenderDots, proxy, true, 3);
  EXPECT_EQ(s.powers, (std::vector<float>{0.0f}));
}

// A hull, a badge and a thruster state (one compound state per text, as in a state file), each
// pass using the variables the drawing writes.
const std::map<std::string, std::string> kShipStates = {
    {"ship", "simple hull() {\n setVertexColour $teambase\n combineColour $teamstripe\n"
             " combineColour $shadowColour\n combineColour $fogColour\n}\ncompound ship() {\n addPass hull\n}\n"},
    {"shipLight", "simple hull() {\n setVertexColour $teambase\n combineColour $teamstripe\n"
                  " combineColour $shadowColour\n combineColour $fogColour\n}\ncompound shipLight() {\n addPass hull\n}\n"},
    {"badge", "simple mark() {\n setVertexColour $teambase\n texture $badge\n}\ncompound badge() {\n addPass mark\n}\n"},
    {"thruster", "simple burn() {\n setVertexColour $shadowColour\n combineColour $weight\n"
                 " textureBind 0 $diffuseon\n textureBind 1 $diffuseoff\n textureBind 2 $glowon\n"
                 " textureBind 3 $glowoff\n textureBind 4 $diffuse0\n textureBind 5 $glow0\n}\n"
                 "compound thruster() {\n addPass burn\n}\n"},
};

// Adds the team colour registry and the world's colour services to the ship drawing fixture, with
// helpers that read and mark the shader variables of a mesh instance.
class ShipShaderVars : public ShipDrawingTest {
 protected:
  void SetUp() override {
    ShipDrawingTest::SetUp();
    ASSERT_TRUE(TeamColourRegistry::Startup());
    // Starts from the calls already installed, so only the two set here are replaced and the rest
    // of the fixture's world stays as it was.
    WorldUpCalls world = worldUpCalls();
    world.teamColourHandle = [](const Player* player) { return player->getTeamColourHandle(); };
    // These components are exact in binary, so the tests can compare the colour with ==, and they
    // differ from the marker value 9.
    world.fogColour = [](float, vector4* out) { *out = vector4(0.25f, 0.25f, 0.5f, 1.0f); };
    setWorldUpCalls(world);
  }
  // The base goes first: it destroys the ships and their meshes, whose owners refer to colours by
  // handle, while the registry still exists.
  void TearDown() override {
    ShipDrawingTest::TearDown();
    TeamColourRegistry::Shutdown();
  }

  // Needs the state block manager, which GiveMesh starts, so call it only after a mesh has been
  // given.
  static uint32_t Key(const char* name) { return StateBlockManager::i()->getVariableKey(name); }
  static vector4 Colour(const StateVariableInstance& vars, const char* name) {
    // The value returned when the store lacks the variable; it matches no colour the tests expect,
    // so a missing variable fails the comparison.
    vector4 out(-1, -1, -1, -1);
    const int at = vars.findVariable(Key(name));
    if (at >= 0) std::memcpy(&out, vars.getVar(static_cast<uint32_t>(at)).value, sizeof out);
    return out;
  }
  static const Texture* Tex(const StateVariableInstance& vars, const char* name) {
    // Starts as null, so a store that yields no texture compares unequal to any registered one.
    const Texture* out = nullptr;
    vars.getVariable(Key(name), out);
    return out;
  }
  // Every store of the instance, over its three lists.
  static std::vector<StateVariableInstance*> Stores(MeshInstance& mesh) {
    std::vector<StateVariableInstance*> out;
    // getVariable reads from the current list, so the walk has to switch lists; the instance is
    // put back afterwards because the drawing uses the current list too.
    const uint32_t current = mesh.currentList;
    for (uint32_t list = 0; list < SBT_Count; ++list) {
      mesh.currentList = list;
      for (uint32_t i = 0; i < mesh.getList(static_cast<StateBlock_Type>(list)).size(); ++i) out.push_back(mesh.getVariable(i));
    }
    mesh.currentList = current;
    return out;
  }
  // Marks every variable of every store, so that what a frame writes shows.
  static void Mark(MeshInstance& mesh, const Texture* mark) {
    // A colour that neither the team colours, the fog nor the shadow takes in these tests.
    const vector4 marked(9, 9, 9, 9);
    for (StateVariableInstance* vars : Stores(mesh)) {
      // The names are tried on each store, though no store has all of them. The on and off skins
      // of the thruster are left out, since they are the input from which the drawing picks
      // $diffuse0 and $glow0.
      for (const char* name : {"$teambase", "$teamstripe", "$shadowColour", "$fogColour", "$weight"})
        vars->setVariable(Key(name), marked);
      for (const char* name : {"$badge", "$diffuse0", "$glow0"}) vars->setVariable(Key(name), mark);
    }
  }
};

// A badge is kept only under a name the drawing loads, trying the other image endings of a
// longer name; a name that loads under none leaves the badge as it was.
TEST_F(ShipShaderVars, ABadgeIsKeptUnderTheNameItLoadsAsAndAMissingOneChangesNothing) {
  DefineShip("Badged", "");
  // No ship is made in this test. GiveMesh matters here because it starts the render core, and
  // because the teardown flushes the textures registered below only when a mesh was given.
  GiveMesh("Badged", kShipStates, {{"ship", "badge", "thruster"}, {}, {"shipLight"}});
  const PlayersUpCalls saved = playersUpCalls();
  PlayersUpCalls players = saved;
  // Puts the drawing's own badge loading behind setBadgeTexture; the calls saved above are put
  // back at the end.
  shipDrawingFillUpCalls(players);
  setPlayersUpCalls(players);
  // The wing exists only as .otx and the star only as .tga, so asking for wing.TGA or wing.dds
  // must end at wing.otx.
  NamedTexture("builtin:b\\wing.otx", "badge");
  NamedTexture("builtin:b\\star.tga", "badge");
  struct Case {
    const char* given;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"builtin:b\\star.tga", "", "builtin:b\\star.tga"},
      {"builtin:b\\wing.TGA", "builtin:b\\star.tga", "builtin:b\\wing.otx"},
      {"builtin:b\\wing.dds", "", "builtin:b\\wing.otx"},
      {"builtin:b\\none.tga", "builtin:b\\star.tga", "builtin:b\\star.tga"},
      {"wing", "builtin:b\\star.tga", "builtin:b\\star.tga"},
      {"", "builtin:b\\star.tga", "builtin:b\\star.tga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    TeamColour colour(-1, false);
    if (*c.before != '\0') colour.setBadgeTexture(c.before);
    // The starting badge goes through the same loading, so make sure it was accepted before the
    // change is judged.
    ASSERT_EQ(colour.getBadgeTextureName(), c.before);
    const uint32_t crc = colour.getCRC();
    colour.setBadgeTexture(c.given);
    EXPECT_EQ(colour.getBadgeTextureName(), c.after);
    // The checksum must stay the same exactly when the name does: from star.tga to wing.otx it
    // changes, after the missing none.tga it does not.
    EXPECT_EQ(colour.getCRC() == crc, std::string(c.before) == c.after);
  }
  setPlayersUpCalls(saved);
}

// Separates the variables by how often they are written. Team colours and badge are written when
// the ship is made and again when its team colour changes; fog, shadow colour and thruster values
// are written each frame.
TEST_F(ShipShaderVars, TeamColoursAndTheBadgeAreWrittenOncePerChangeOfTheTeamColour) {
  DefineShip("Painted", "");
  GiveMesh("Painted", kShipStates, {{"ship", "badge", "thruster"}, {}, {"shipLight"}});
  // Registered under the default badge's name before the ship is made, because the ship's creation
  // looks it up for a colour that has no badge.
  const Texture* badge = NamedTexture("builtin:badges\\default.tga", "badge");
  // The textures mark, lit and dark only serve as distinct pointers, to tell an untouched variable
  // from the two skins.
  const Texture* mark = NamedTexture("mark", "test");
  const Texture* lit = NamedTexture("lit", "test");
  const Texture* dark = NamedTexture("dark", "test");
  TeamColourRegistry& registry = *TeamColourRegistry::Instance();
  TeamColour blue(-1, false);
  blue.setTeamColours(vector4(0, 0, 1, 1), vector4(1, 1, 0, 1));
  Player owner(0, 0);
  owner.setTeamColourHandle(registry.AddTeamColour(blue));
  Ship& ship = NewShip("Painted", &owner);
  MeshInstance& mesh = *ship.getMeshInstance();
  // A colour without a badge gets the default one in the registry as the ship is made.
  EXPECT_EQ(registry.GetTeamColour(owner.getTeamColourHandle()).getBadgeTextureName(), "builtin:badges\\default.tga");
  // The stores come in list order: 0 the hull, 1 the badge and 2 the thruster from list 0, nothing
  // from the empty list 1, and 3 the light hull from list 2.
  const std::vector<StateVariableInstance*> made = Stores(mesh);
  ASSERT_EQ(made.size(), 4u);
  // Store 2 is left out because the thruster state has no $teambase.
  for (StateVariableInstance* vars : {made[0], made[1], made[3]}) EXPECT_EQ(Colour(*vars, "$teambase"), vector4(0, 0, 1, 1));
  EXPECT_EQ(Colour(*made[3], "$teamstripe"), vector4(1, 1, 0, 1));
  EXPECT_EQ(Tex(*mesh.getVariable(1), "$badge"), badge);
  // The thruster's on and off skins.
  mesh.getVariable(2)->setVariable(Key("$diffuseon"), lit);
  mesh.getVariable(2)->setVariable(Key("$glowon"), lit);
  mesh.getVariable(2)->setVariable(Key("$diffuseoff"), dark);
  mesh.getVariable(2)->setVariable(Key("$glowoff"), dark);

  NoProxy proxy;
  struct Frame {
    const char* name;
    bool recolour;
    float thrust;
    const Texture* skin;
  };
  // The skin follows the thrust: 0 and 0.005 give the dark one, 0.02 and 0.5 the lit one, so the
  // switch lies between 0.005 and 0.02. The third frame combines a colour change with a thrust
  // that is not zero but still counts as off.
  const Frame frames[] = {
      {"a steady frame, engines off", false, 0.0f, dark},
      {"a steady frame, engines on", false, 0.5f, lit},
      {"the team colour changed", true, 0.005f, dark},
      {"steady again", false, 0.02f, lit},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    if (f.recolour) {
      // Works on a copy of the registered colour, which keeps its badge name, and stores it under
      // the same handle; the ship has to notice the change although the owner's handle stays the
      // same.
      TeamColour red(registry.GetTeamColour(owner.getTeamColourHandle()));
      red.setTeamColours(vector4(1, 0, 0, 1), vector4(0, 1, 0, 1));
      registry.ModifyTeamColour(owner.getTeamColourHandle(), red);
    }
    s.thrust = f.thrust;
    // Done anew before each frame, or the values written in the last one would pass for new
    // writes.
    Mark(mesh, mark);
    ship.renderSection(nullptr, Ship::RenderMesh, proxy, false, 3);
    EXPECT_EQ(mesh.currentList, 0u);
    const std::vector<StateVariableInstance*> stores = Stores(mesh);
    // Team colours and badge only when the colour moved, in every list.
    for (StateVariableInstance* vars : stores) {
      // The thruster has no team colour and the badge no fog colour, so each check first asks
      // whether the store has the variable.
      if (vars->findVariable(Key("$teambase")) >= 0) {
        EXPECT_EQ(Colour(*vars, "$teambase"), f.recolour ? vector4(1, 0, 0, 1) : vector4(9, 9, 9, 9));
      }
      // The fog colour, through the instance's cache, in every list every frame.
      if (vars->findVariable(Key("$fogColour")) >= 0) {
        EXPECT_EQ(Colour(*vars, "$fogColour"), vector4(0.25f, 0.25f, 0.5f, 1.0f));
      }
    }
    // Store 0 is the hull. In a steady frame its stripe keeps the marker 9; after the change it
    // shows the new green.
    EXPECT_EQ(Colour(*stores[0], "$teamstripe"), f.recolour ? vector4(0, 1, 0, 1) : vector4(9, 9, 9, 9));
    EXPECT_EQ(Tex(*stores[1], "$badge"), f.recolour ? badge : mark);
    // The shadow colour and the thruster skins of the current list every frame.
    EXPECT_EQ(Colour(*stores[0], "$shadowColour"), vector4(0, 0, 0, 1));
    EXPECT_EQ(Colour(*stores[2], "$shadowColour"), vector4(0, 0, 0, 1));
    EXPECT_EQ(Tex(*stores[2], "$diffuse0"), f.skin);
    EXPECT_EQ(Tex(*stores[2], "$glow0"), f.skin);
    // The thrust fills all four components: 0.5 gives 0.5, 0.5, 0.5, 0.5. The small thrust 0.005
    // is passed on unchanged, although it selects the dark skins.
    EXPECT_EQ(Colour(*stores[2], "$weight"), vector4(f.thrust, f.thrust, f.thrust, f.thrust));
    // Only the thruster state takes thruster skins; the other lists are not the current one.
    EXPECT_EQ(Colour(*stores[3], "$shadowColour"), vector4(9, 9, 9, 9));
  }
}

// The colour asks for mine.TGA, which is not registered, while both mine.otx and mine.dds are.
TEST_F(ShipShaderVars, ABadgeNotFoundUnderItsNameIsFoundUnderTheOtherEndingsInTheirOrder) {
  DefineShip("Badged", "");
  GiveMesh("Badged", kShipStates, {{"ship", "badge", "thruster"}, {}, {"shipLight"}});
  const Texture* otx = NamedTexture("builtin:badges\\mine.otx", "badge");
  // The rival candidate: if .dds were tried before .otx, this texture would be taken and the last
  // check would fail.
  NamedTexture("builtin:badges\\mine.dds", "badge");
  TeamColourRegistry& registry = *TeamColourRegistry::Instance();
  TeamColour colour(-1, false);
  colour.setBadgeTexture("builtin:badges\\mine.TGA");
  Player owner(0, 0);
  // The handle must be set before NewShip, because the badge is written into the mesh instance
  // while the ship is made.
  owner.setTeamColourHandle(registry.AddTeamColour(colour));
  Ship& ship = NewShip("Badged", &owner);
  // No frame has been drawn, so the texture found here comes from the ship's creation alone. Index
  // 1 is the badge state in list 0, the current list.
  EXPECT_EQ(Tex(*ship.getMeshInstance()->getVariable(1), "$badge"), otx);
}

}  // namespace
