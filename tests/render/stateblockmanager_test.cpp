/*
 * Checks how StateBlockManager picks shader folders, finds and caches compound blocks, builds
 * inverse passes and resets variables. The fixture maps the "data" alias to a temporary folder and
 * fills the render table with lambdas that answer from two globals. A test first calls Attach,
 * which sets those globals and attaches the table, then writes .st files and asks the manager for
 * blocks by name. What executed blocks do is read back as a list of recorded calls.
 */
#include "render/stateblockmanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "base/cmdline.h"
#include "render/texture.h"
#include "stateblock_fixture.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "render/upcalls.h"

namespace {

// The table's lambdas capture nothing, so the unit count and capability set they report have to
// live at namespace scope. Attach overwrites both.
unsigned int g_units = 0;
std::set<unsigned int> g_caps;

// Parsed once in SetUp, so the shader texts below can use these names without defining them again.
// The values show up in recorded calls: BLEND comes back as 0xBE2.
const char* const kSymbols =
    "#define BLEND 0xBE2\n#define ONE 0x301\n#define MOD 0x501\n#define DECAL 0x502\n#define PROG 0x1\n";

class ManagerTest : public StateBlockTest {
 protected:
  void SetUp() override {
    StateBlockTest::SetUp();
    table.getNumTextureUnits = [] { return g_units; };
    table.canUse = [](BooleanCap cap, bool) { return g_caps.count(cap) != 0; };
    FilePath::RemoveAllAliases();
    // Aliases are shared by the whole process, so old ones are removed before "data" is pointed at
    // this test's own folder.
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
    StateParseResult r;
    ASSERT_TRUE(Parse(kSymbols, r));
  }
  // Clearing the command line keeps an option set by one test, such as -fragment_program 0, from
  // changing the folder list of the next.
  void TearDown() override {
    CmdLine::Setup(0, nullptr);
    FilePath::RemoveAllAliases();
    StateBlockTest::TearDown();
  }
  // The globals must be set before attachGL, because the folder list follows from what the table
  // reports. Calling it again rebuilds the list. Calls made while attaching are dropped from the
  // record.
  void Attach(unsigned int units, std::set<unsigned int> caps) {
    g_units = units;
    g_caps = std::move(caps);
    StateBlockManager::i()->attachGL(&table);
    rec.calls.clear();
  }
  /// The calls the inverse of pass 0 of the block in text makes.
  std::vector<RndCall> InverseCalls(const std::string& passText) {
    // passText must define a simple block named p. A block that was found stays cached, so a test
    // should call this once; a second text would not be picked up.
    dir.write("shaders/inv.st", passText + "compound inv() { addPass p }\n");
    CompoundStateBlock* c = StateBlockManager::i()->findCompoundStateBlock("inv");
    EXPECT_NE(c, nullptr);
    if (c == nullptr) return {};
    EXPECT_EQ(c->getInvBlock(0)->getName(), "!p");
    // Cleared again so that only the calls of the inverse block's execute are returned.
    rec.calls.clear();
    c->getInvBlock(0)->execute();
    return rec.calls;
  }

  vr2test::TempDir dir;
};

// Without the crossbar capability, two units leave env_combine2 as the one usable folder.
const std::set<unsigned int> kCombineDot3 = {combineTextureCap, dot3TextureCap};

}  // namespace

TEST_F(ManagerTest, UsableFoldersFollowUnitsCapabilitiesAndOptions) {
  vr2test::ReportCapture reports;
  // The list is in search order. With two units the crossbar folder comes before the combine
  // folder; with four units the combine folders run down from 4 to 2.
  Attach(2, {combineTextureCap, dot3TextureCap, crossbarTextureCap});
  EXPECT_EQ(StateBlockManager::i()->getDirectories(), (std::vector<std::string>{"env_crossbar2", "env_combine2"}));
  EXPECT_TRUE(reports.contains("Loading shaders from:"));
  EXPECT_TRUE(reports.contains("env_crossbar2"));
  Attach(2, kCombineDot3);
  EXPECT_EQ(StateBlockManager::i()->getDirectories(), (std::vector<std::string>{"env_combine2"}));

  const std::set<unsigned int> fp = {combineTextureCap, dot3TextureCap, fragmentProgramCap};
  Attach(4, fp);
  EXPECT_EQ(StateBlockManager::i()->getDirectories().front(), "fragment_program");
  // Static, so the strings outlive the test body and remain valid until TearDown replaces the
  // command line. Attach has to follow for the option to show in the list.
  static const char* const argv[] = {"vr2", "-fragment_program", "0"};
  CmdLine::Setup(3, argv);
  Attach(4, fp);
  EXPECT_EQ(StateBlockManager::i()->getDirectories(),
            (std::vector<std::string>{"env_combine4", "env_combine3", "env_combine2"}));
}

TEST_F(ManagerTest, ANameInTwoFoldersIsReadFromTheFirstAndCachedByPath) {
  Attach(2, {combineTextureCap, dot3TextureCap, crossbarTextureCap});
  // The two versions of x differ in their number of passes, so a count of 2 proves the crossbar
  // file was read and not the env_combine2 one.
  dir.write("shaders/env_crossbar2/x.st", "simple p() { }\ncompound x() { addPass p\n addPass p }\n");
  dir.write("shaders/env_combine2/x.st", "simple p() { }\ncompound x() { addPass p }\n");
  dir.write("shaders/y.st", "simple p() { }\ncompound y() { addPass p }\n");
  CompoundStateBlock* x = StateBlockManager::i()->findCompoundStateBlock("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->getNumBlocks(), 2u);
  EXPECT_EQ(StateBlockManager::i()->findCompoundStateBlock("x"), x);
  // Not in any usable folder: the root shader folder.
  ASSERT_NE(StateBlockManager::i()->findCompoundStateBlock("y"), nullptr);
  EXPECT_EQ(StateBlockManager::i()->findCompoundStateBlock("nothere"), nullptr);
}

TEST_F(ManagerTest, AFileWithoutTheBlockIsParsedAgainOnEachRequest) {
  Attach(2, kCombineDot3);
  dir.write("shaders/z.st", "simple p() { }\ncompound other() { addPass p }\n");
  EXPECT_EQ(StateBlockManager::i()->findCompoundStateBlock("z"), nullptr);
  EXPECT_EQ(StateBlockManager::i()->findCompoundStateBlock("z"), nullptr);
  // A miss is not remembered: after two null answers the rewritten file is read and its block
  // found.
  dir.write("shaders/z.st", "simple p() { }\ncompound z() { addPass p }\n");
  EXPECT_NE(StateBlockManager::i()->findCompoundStateBlock("z"), nullptr);

  // A file that fails to parse answers null with the failure traced.
  vr2test::ReportCapture reports;
  dir.write("shaders/bad.st", "compound bad() { addPass q }\n");
  EXPECT_EQ(StateBlockManager::i()->findCompoundStateBlock("bad"), nullptr);
  EXPECT_TRUE(reports.contains("undefined state block 'q'"));
}

TEST_F(ManagerTest, InversePassesRestoreNeutralStateInReverse) {
  Attach(2, kCombineDot3);
  // Commands are undone last to first. Both blend factors go back to 0x30A whatever was set, while
  // setCap keeps its capability, 0xBE2, and gets 0.
  EXPECT_EQ(InverseCalls("simple p() {\n setCap BLEND true\n srcBlend ONE\n destBlend ONE\n}\n"),
            (std::vector<RndCall>{{"setDestBlend", {0x30A}}, {"setSrcBlend", {0x30A}}, {"setCap", {0xBE2, 0}}}));
}

TEST_F(ManagerTest, InversePassesVisitTextureUnitsInReverse) {
  Attach(2, kCombineDot3);
  // A plain reversal would undo a unit's state before that unit was selected. Instead each unit is
  // selected first and its own commands then run backwards: unit 1 with wrap and mode, then unit 0
  // with mode. The depthWrite that came before the units is restored last.
  EXPECT_EQ(InverseCalls("simple p() {\n depthWrite false\n activeTexture 0.0\n textureMode DECAL\n"
                         " activeTexture 1.0\n textureMode MOD\n textureWrap MOD MOD MOD\n}\n"),
            (std::vector<RndCall>{{"setTextureUnit", {1}},
                                  {"setTextureWrap", {0x702, 0x702, 0x702}},
                                  {"setTextureUnitMode", {0x501}},
                                  {"setTextureUnit", {0}},
                                  {"setTextureUnitMode", {0x501}},
                                  {"setDepthWrite", {1}}}));
}

TEST_F(ManagerTest, TextureAndProgramCommandsHaveNoInverse) {
  Attach(2, kCombineDot3);
  EXPECT_TRUE(InverseCalls("simple p() {\n texture $skin\n textureBind 1.0 $glow\n setFragmentProgram PROG\n"
                           " setVertexProgram PROG\n}\n")
                  .empty());
  // The inverse block still exists and can be executed; it just holds no commands.
  CompoundStateBlock* c = StateBlockManager::i()->findCompoundStateBlock("inv");
  EXPECT_TRUE(c->getInvBlock(0)->getCommands().empty());
}

TEST_F(ManagerTest, ResetVariablesReachesEveryCachedBlock) {
  Attach(2, kCombineDot3);
  // Static because the lambda below captures nothing and still has to reach the texture.
  static Texture* white = nullptr;
  Texture whiteTexture(0, texture2DTarget), skin(0, texture2DTarget);
  white = &whiteTexture;
  RenderUpCalls render;
  render.whiteTexture = [] { return white; };
  setRenderUpCalls(render);
  dir.write("shaders/t.st", "simple p() { texture $skin }\ncompound t() { addPass p }\n");
  CompoundStateBlock* c = StateBlockManager::i()->findCompoundStateBlock("t");
  ASSERT_NE(c, nullptr);
  const Texture* skinPtr = &skin;
  // The value is passed by address, so for a texture this is a pointer to the texture pointer.
  c->setVariable(0, &skinPtr);
  EXPECT_TRUE(stateBlockResetVariables());
  // The command keeps the texture pointer as raw bytes in args. After the reset those bytes hold
  // the white texture from the up-call in place of skin.
  Texture* held;
  std::memcpy(&held, c->getBlock(0)->getCommands()[0]->args, sizeof held);
  EXPECT_EQ(held, &whiteTexture);
  // The up-call would otherwise go on returning a pointer to whiteTexture, which dies with this
  // test.
  setRenderUpCalls({});
}

TEST_F(ManagerTest, VariableKeysIgnoreCase) {
  StateBlockManager* m = StateBlockManager::i();
  EXPECT_EQ(m->getVariableKey("$TeamColour"), m->getVariableKey("$teamcolour"));
  EXPECT_NE(m->getVariableKey("$teamcolour"), m->getVariableKey("$stripe"));
  EXPECT_FALSE(m->singlePassShadows());
}
