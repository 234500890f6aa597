/*
 * Runs the scripting layer against real Lua files and checks its state selection, start-up order,
 * typed globals and error reports. The fixture puts the fixture folder and a temporary folder
 * behind one "data" alias, so a test can add or replace scripts by writing to m_dir. Stub
 * callbacks append to one shared call log, which the start-up test compares as a whole. Most tests
 * follow one path: sctInitialize, sctSetState to make a state current, scripts run through
 * lua_dostring or sctScriptRun, then sctResetState. The layer, the up-call table and the load rows
 * are process-wide, so the fixture has to put them back after each test.
 */
#include "support/lua_test.h"
#include "lua/sct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/initlist/initlist.h"
#include "lua/luaerror.h"
#include "lua/sctclass.h"
#include "lua/sctglobals.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "lua/upcalls.h"

namespace {

// Shared log of the stubs below, in call order. SetUp empties it, since it outlives a single test.
std::vector<std::string> s_sctCalls;

// The variables that the interface tweak registration exposes and UI.lua assigns.
uint32_t s_count = 99;
float s_float = 0;
uint8_t s_flag = 0;
char s_text[16] = {};
float s_sctColour[4] = {};

// Needs a current state, because the tags are read through gpSctState. The fourth argument is the
// buffer size and matters for text, which has no length of its own; the fixed-size kinds pass 0.
bool registerTweaks() {
  s_sctCalls.push_back("register");
  sctRegisterGlobal("twkCount", &s_count, gpSctState->Tag(ST_UDWORD), 0, "udword", "a count");
  sctRegisterGlobal("twkFloat", &s_float, gpSctState->Tag(ST_REAL32), 0, "real32", "a float");
  sctRegisterGlobal("twkFlag", &s_flag, gpSctState->Tag(ST_BOOLEAN), 0, "boolean", "a flag");
  sctRegisterGlobal("twkText", s_text, gpSctState->Tag(ST_STRING), sizeof(s_text), "string", "a text");
  sctRegisterGlobal("twkColour", s_sctColour, gpSctState->Tag(ST_COLOUR), 0, "colour", "a colour");
  return true;
}
// The comma operator logs first and then yields true, which the start-up sequence takes as
// success. A false here would be a failed start-up step.
bool cameraStartup() { return s_sctCalls.push_back("camera startup"), true; }
bool cameraLoad(const char* path) { return s_sctCalls.push_back(std::string("camera load ") + path), true; }
bool cameraShutdown() { return s_sctCalls.push_back("camera shutdown"), true; }
bool damage() { return s_sctCalls.push_back("damage"), true; }
bool tactics() { return s_sctCalls.push_back("tactics"), true; }
bool failing() { return false; }

class SctTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    // Both folders answer to "data", with 10 and 20 as their ranks. A file in the temporary folder
    // takes the place of the fixture of the same name, which the broken tuning test relies on when
    // it writes its own UI/UI.lua.
    ASSERT_TRUE(FilePath::AddAlias("data", "fixtures", 10,
                                   FilePathHD::Create(VR2_SOURCE_DIR "/tests/lua/fixtures/sct", SM_Read)));
    ASSERT_TRUE(FilePath::AddAlias("data", "temp", 20, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
    s_sctCalls.clear();
  }
  void TearDown() override {
    // Shutting down comes first, while the up-calls and aliases of the test are still in place.
    // Some tests have already shut down themselves, so this call must also cope with a layer that
    // is down.
    sctDenitialize();
    setLuaUpCalls({});
    // Load rows keep their functions across tests; without this a later sctInitialize would still
    // call damage, tactics or failing.
    sctSetLoadRow("Damage Tweaks", nullptr, nullptr);
    sctSetLoadRow("Tactics Tweaks", nullptr, nullptr);
    FilePath::RemoveAllAliases();
  }

  // A global of L read as a script reads it (through its tag methods); NaN when no number.
  static double Number(lua_State* L, const char* name) { return vr2test::globalNumber(L, name); }

  // Destroyed with the fixture object, after TearDown has removed the alias that points into it.
  vr2test::TempDir m_dir;
};

TEST_F(SctTest, EveryStateHasTheClassTableAndFullPathBeforeItsLibraries) {
  ASSERT_TRUE(sctInitialize());
  for (int k = 0; k < SCT_STATE_COUNT; ++k) {
    // State 0 already exists after sctInitialize. The others are created by their first
    // sctSetState, which answers true for a creation, so they must be selected before their state
    // pointer is read.
    if (k != 0) {
      EXPECT_TRUE(sctSetState(k));
    }
    lua_State* L = sctStateConfigs[k].state;
    ASSERT_NE(L, nullptr) << k;
    EXPECT_EQ(Number(L, "VR2_FullPath"), 1) << k;
    EXPECT_EQ(Number(L, "UtilitySawClassTable"), 1) << k;
    EXPECT_EQ(Number(L, "UtilitySawFullPath"), 1) << k;
    // Balances the sctSetState above. State 0 was never selected in this loop, so there is nothing
    // to undo for it.
    if (k != 0) sctResetState();
  }
  // Only the generic state has the vector values and ran matvec.lua.
  EXPECT_EQ(Number(sctStateConfigs[0].state, "MatVecLoaded"), 1);
  // NaN stands for a global that holds no number, so this shows that state 1 never got the value.
  EXPECT_TRUE(std::isnan(Number(sctStateConfigs[1].state, "MatVecLoaded")));
  // Start-up leaves no state selected, and the loop undid each of its own selections.
  EXPECT_EQ(gpSctState, nullptr);
  EXPECT_EQ(gpLuaState, nullptr);
}

TEST_F(SctTest, InitializeRunsTheTweakListsInOrderAndShutdownStopsTheCamera) {
  // Slots not filled here keep their default answers, so the expected log holds just the stubs set
  // below.
  LuaUpCalls lua;
  lua.registerInterfaceTweaks = &registerTweaks;
  lua.cameraStartup = &cameraStartup;
  lua.cameraLoadTuning = &cameraLoad;
  lua.cameraShutdown = &cameraShutdown;
  setLuaUpCalls(lua);
  ASSERT_TRUE(sctSetLoadRow("Damage Tweaks", damage, nullptr));
  ASSERT_TRUE(sctSetLoadRow("Tactics Tweaks", tactics, nullptr));
  // An unknown row name is refused with false and adds nothing to the start-up sequence.
  EXPECT_FALSE(sctSetLoadRow("No Such Row", damage, nullptr));

  ASSERT_TRUE(sctInitialize());
  const std::vector<std::string> started = {"register", "camera startup", "camera load data:ui/camera.lua", "damage",
                                            "tactics"};
  EXPECT_EQ(s_sctCalls, started);
  // UI.lua assigned the registered variables through their globals.
  EXPECT_EQ(s_float, 2.5f);
  // The negative number is clamped to the unsigned range. The variable starts at 99, so 0 also
  // proves that the assignment took place.
  EXPECT_EQ(s_count, 0u);  // -3
  EXPECT_EQ(s_flag, 1);
  EXPECT_STREQ(s_text, "textures\\sphere");
  EXPECT_EQ(s_sctColour[0], 1.0f);
  // The components are fractions of 255: 128 becomes 128 / 255, about 0.502.
  EXPECT_EQ(s_sctColour[1], 128.0f / 255.0f);

  EXPECT_TRUE(sctDenitialize());
  EXPECT_EQ(s_sctCalls.back(), "camera shutdown");
}

TEST_F(SctTest, StatesAreSelectedOnceCreatedAndResetReturnsToTheEarlierOne) {
  ASSERT_TRUE(sctInitialize());
  // The result tells whether a state was created, not whether the selection worked: state 0 is
  // made current even though the answer is false.
  EXPECT_FALSE(sctSetState(0));  // state 0 exists already
  lua_State* generic = gpLuaState;
  EXPECT_TRUE(sctSetState(1));
  lua_State* objectLoad = gpLuaState;
  EXPECT_NE(objectLoad, generic);
  // Selecting the current state again still adds a level. The selections now run 0, 1, 1, so the
  // first reset gives state 1 again and the second gives state 0.
  EXPECT_FALSE(sctSetState(1));
  sctResetState();
  EXPECT_EQ(gpLuaState, objectLoad);
  sctResetState();
  EXPECT_EQ(gpLuaState, generic);

  // Selects by Lua pointer instead of index and adds a level like sctSetState. The reset after it
  // returns to state 0, and the last one leaves no state current.
  EXPECT_TRUE(sctForceState(objectLoad));
  EXPECT_EQ(gpSctState, &sctStateConfigs[1]);
  sctResetState();
  EXPECT_EQ(gpLuaState, generic);
  sctResetState();
  EXPECT_EQ(gpLuaState, nullptr);
}

TEST_F(SctTest, ReinitializingClosesTheEarlierStatesAndStartsAfresh) {
  ASSERT_TRUE(sctInitialize());
  sctSetState(0);
  // Leaves a plain number and a live Vector3 userdata behind, so the next sctInitialize has to
  // close a state that still holds objects.
  ASSERT_EQ(lua_dostring(gpLuaState, "left = 1; kept = Vector3(1, 2, 3)"), 0);
  sctResetState();
  // Creates state 1, so that the null check after the second start has something to detect.
  sctSetState(1);
  sctResetState();

  // Started again without a shut-down in between. State 1 goes back to not yet created, while
  // state 0 is a new state without the old globals.
  ASSERT_TRUE(sctInitialize());
  EXPECT_EQ(sctStateConfigs[1].state, nullptr);
  EXPECT_TRUE(std::isnan(Number(sctStateConfigs[0].state, "left")));
  EXPECT_EQ(Number(sctStateConfigs[0].state, "VR2_FullPath"), 1);
  EXPECT_TRUE(sctDenitialize());
  ASSERT_TRUE(sctInitialize());  // after a shut-down too
  EXPECT_NE(sctStateConfigs[0].state, nullptr);
}

TEST_F(SctTest, ScriptRunFindsFilesUnderTheDataAliasAndReportsMissingOnesSilently) {
  ASSERT_TRUE(sctInitialize());
  m_dir.write("empty.lua", "");
  m_dir.write("scripts/plain.lua", "plainRan = 1");
  m_dir.write("broken.lua", "x = = 1");
  // Both sides of the fixed buffer: exactly 8192 bytes and one more.
  for (size_t size : {size_t{8192}, size_t{8193}}) {
    // The assignment is followed by a Lua comment that is padded with dashes to the exact size.
    // For 8192 the text "size8192 = 1 --" has 15 characters and gets 8177 more dashes, so a file
    // cut short would still parse; the sizes matter for the read itself.
    std::string text = "size" + std::to_string(size) + " = 1 --";
    text.resize(size, '-');
    m_dir.write("big" + std::to_string(size) + ".lua", text);
  }
  sctSetState(0);
  vr2test::ReportCapture capture;
  // With true as second argument a missing file gives false and leaves no report. The flag does
  // not hide errors inside a file that was found.
  EXPECT_FALSE(sctScriptRun("missing.lua", true));
  EXPECT_TRUE(capture.lines().empty());
  // An empty file counts as a successful run, unlike a missing one.
  EXPECT_TRUE(sctScriptRun("empty.lua", true));
  // Backslashes work as separators, a path without an alias is looked up under "data", and the
  // alias name may be in capitals, as the next call shows.
  EXPECT_TRUE(sctScriptRun("scripts\\plain.lua", true));
  EXPECT_TRUE(sctScriptRun("DATA:scripts\\plain.lua", true));
  EXPECT_TRUE(sctScriptRun("big8192.lua", true));
  EXPECT_TRUE(sctScriptRun("big8193.lua", true));
  EXPECT_FALSE(sctScriptRun("broken.lua", false));
  EXPECT_FALSE(sctScriptRun("nosuchalias:plain.lua", true));
  EXPECT_EQ(Number(gpLuaState, "plainRan"), 1);
  EXPECT_EQ(Number(gpLuaState, "size8192"), 1);
  EXPECT_EQ(Number(gpLuaState, "size8193"), 1);
  sctResetState();
}

TEST_F(SctTest, TypedGlobalsConvertWhatScriptsAssign) {
  ASSERT_TRUE(sctInitialize());
  sctSetState(0);
  // The globals work directly on these locals, so no script may touch them once this function has
  // returned. The starting value 5 matches none of the expected results, so a skipped assignment
  // would show.
  uint32_t udword = 5;
  int32_t sdword = 5;
  float real = 5;
  uint8_t flag = 5;
  char text[32] = "start";
  sctRegisterGlobal("u", &udword, gpSctState->Tag(ST_UDWORD), 0, "udword", "");
  sctRegisterGlobal("s", &sdword, gpSctState->Tag(ST_SDWORD), 0, "sdword", "");
  sctRegisterGlobal("r", &real, gpSctState->Tag(ST_REAL32), 0, "real32", "");
  sctRegisterGlobal("b", &flag, gpSctState->Tag(ST_BOOLEAN), 0, "boolean", "");
  sctRegisterGlobal("t", text, gpSctState->Tag(ST_STRING), sizeof(text), "string", "");

  struct Case {
    const char* script;
    double expected;  // what the check reads back
    // Evaluated after the script has run, which is why the lambdas capture by reference. A double
    // holds the full range of both 32-bit integer kinds exactly.
    std::function<double()> actual;
  };
  // Integers drop their fraction towards zero (7.9 gives 7, -2.7 gives -2) and stop at the ends of
  // their range (4294967301 gives 4294967295). Numeric strings are converted first. A boolean
  // stores 0 for nil and 0 and stores 1 for other numbers, so 0.5 becomes 1 and 3 reads back as 1.
  const Case cases[] = {
      {"u = -3", 0, [&] { return udword; }},
      {"u = 4294967296 + 5", 4294967295.0, [&] { return udword; }},
      {"u = '7.9'", 7, [&] { return udword; }},
      {"s = -2.7", -2, [&] { return sdword; }},
      {"s = 1e12", 2147483647.0, [&] { return sdword; }},
      {"s = -1e12", -2147483648.0, [&] { return sdword; }},
      {"r = '2.5'", 2.5, [&] { return real; }},
      {"b = nil", 0, [&] { return flag; }},
      {"b = 0.5", 1, [&] { return flag; }},
      {"b = 0", 0, [&] { return flag; }},
      {"b = 3; copy = b", 1, [&] { return Number(gpLuaState, "copy"); }},
      {"r = 1.25; copy = r * 2", 2.5, [&] { return Number(gpLuaState, "copy"); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lua_dostring(gpLuaState, c.script), 0) << c.script;
    EXPECT_EQ(c.actual(), c.expected) << c.script;
  }
  // The global keeps its variable after every assignment.
  udword = 11;
  // No script assigned 11, so reading the global must fetch the C++ variable at that moment and
  // not a value kept in Lua.
  EXPECT_EQ(Number(gpLuaState, "u"), 11);

  // A number assigned to a text global is stored as its digits. numberText keeps "12" after t
  // changes to 'abc', so reading a text global yields a value independent of the buffer.
  ASSERT_EQ(lua_dostring(gpLuaState, "t = 12; numberText = t; t = 'abc'; plainText = t"), 0);
  lua_getglobal(gpLuaState, "numberText");
  EXPECT_STREQ(lua_tostring(gpLuaState, -1), "12");
  lua_getglobal(gpLuaState, "plainText");
  EXPECT_STREQ(lua_tostring(gpLuaState, -1), "abc");
  sctResetState();
}

TEST_F(SctTest, BooleanConstantsShareOneByte) {
  ASSERT_TRUE(sctInitialize());
  sctSetState(0);
  EXPECT_EQ(Number(gpLuaState, "TRUE"), 1);
  EXPECT_EQ(Number(gpLuaState, "true"), 1);
  // A boolean of 0 reads as something that is not a number, which Number turns into NaN.
  EXPECT_TRUE(std::isnan(Number(gpLuaState, "FALSE")));
  // Both spellings are bound to sctTrue, so writing one of them changes what the other reads.
  ASSERT_EQ(lua_dostring(gpLuaState, "TRUE = 0"), 0);
  EXPECT_TRUE(std::isnan(Number(gpLuaState, "true")));
  EXPECT_EQ(sctTrue, 0);
  // sctTrue is a C++ variable that outlives this state, so it is set back for the tests that
  // follow.
  sctTrue = 1;
  sctResetState();
}

TEST_F(SctTest, LongerTextIsCutToTheBufferWithATrace) {
  ASSERT_TRUE(sctInitialize());
  sctSetState(0);
  // guard lies directly behind text, so a write past the 8 bytes would change it.
  struct {
    char text[8];
    char guard[8];
  } buffer = {"old", "guard"};
  sctRegisterGlobal("shortText", buffer.text, gpSctState->Tag(ST_STRING), sizeof(buffer.text), "string", "");
  vr2test::ReportCapture capture;
  ASSERT_EQ(lua_dostring(gpLuaState, "shortText = 'abcdefghijklmnopqrst'; readBack = shortText"), 0);
  // Of the 20 letters 7 fit, because the eighth byte holds the terminator. Reading the global back
  // gives the cut text, not the assigned one.
  EXPECT_STREQ(buffer.text, "abcdefg");
  EXPECT_STREQ(buffer.guard, "guard");
  EXPECT_TRUE(capture.contains("shortText"));
  lua_getglobal(gpLuaState, "readBack");
  EXPECT_STREQ(lua_tostring(gpLuaState, -1), "abcdefg");
  sctResetState();
}

// A script that fails to run, or assigns a typed global a value of the wrong kind, fails that
// run with a message naming the file and line; the state stays usable.
TEST_F(SctTest, ScriptErrorsFailTheRunAndNotTheProgram) {
  ASSERT_TRUE(sctInitialize());
  m_dir.write("broken.lua", "x = 1\nx = = 1");
  m_dir.write("raises.lua", "x = 1\nerror('boom')");
  sctSetState(0);
  {
    vr2test::ReportCapture capture;
    EXPECT_FALSE(sctScriptRun("broken.lua", true));
    const std::string error = sctGetLastError();
    EXPECT_NE(error.find("data:broken.lua: LUA_ERRSYNTAX: syntax error during precompilation"), std::string::npos)
        << error;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // The quiet flag is true here as well, yet a syntax error is still reported.
    EXPECT_TRUE(capture.contains("LUA_ERRSYNTAX"));
    EXPECT_FALSE(sctScriptRun("raises.lua", true));
    EXPECT_NE(std::string(sctGetLastError()).find("LUA_ERRRUN: error while running the chunk: boom"),
              std::string::npos)
        << sctGetLastError();
  }

  // Being static, these stay valid until TearDown closes the state that points at them.
  static float real;
  static uint8_t flag;
  static uint32_t udword;
  sctRegisterGlobal("r", &real, gpSctState->Tag(ST_REAL32), 0, "real32", "");
  sctRegisterGlobal("b", &flag, gpSctState->Tag(ST_BOOLEAN), 0, "boolean", "");
  sctRegisterGlobal("u", &udword, gpSctState->Tag(ST_UDWORD), 0, "udword", "");
  // In the last row rawget bypasses the tag methods and yields the userdata behind u, whose tag
  // leads to its setter. The script then calls that setter directly with a Vector2 in place of the
  // userdata.
  const struct {
    const char* script;
    const char* text;
  } cases[] = {
      {"r = {}", "setReal32: incorrect type for r"},
      {"b = 'yes'", "setBool: incorrect type for b"},
      // A script hands the method of one kind a userdata of another: refused, not written.
      {"gettagmethod(tag(rawget(globals(), 'u')), 'setglobal')('u', Vector2(), 5)", "setUdword: bad value for u"},
  };
  for (const auto& c : cases) {
    // A new capture for each script, so that a message from the previous case cannot satisfy this
    // one.
    LuaErrorCapture capture(gpLuaState);
    EXPECT_NE(lua_dostring(gpLuaState, c.script), 0) << c.script;
    EXPECT_NE(capture.Message().find(c.text), std::string::npos) << capture.Message();
  }
  EXPECT_EQ(lua_dostring(gpLuaState, "r = 2.5; afterwards = r"), 0);
  EXPECT_EQ(Number(gpLuaState, "afterwards"), 2.5);
  sctResetState();
}

// The generic state's tuning is start-up data: when it fails, start-up fails with the message,
// and nothing of the scripting layer stays up.
TEST_F(SctTest, BrokenTuningFailsStartUpWithItsMessage) {
  // The scripting layer is started as one row of an outer list, ended by a row of nulls. Messages
  // of its inner rows therefore appear behind the name of the outer row.
  InitItem rows[] = {{"Scripting", sctInitialize, sctDenitialize, nullptr, nullptr},
                     {nullptr, nullptr, nullptr, nullptr, nullptr}};
  InitList list{0, rows};

  sctSetLoadRow("Damage Tweaks", failing, nullptr);
  // The answer is null for success and the collected message otherwise.
  const char* error = initStartupSystems(list, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error,
               "Error starting up Scripting. Script Init: Error initializing global variables. "
               "Error starting up Damage Tweaks. ");
  EXPECT_EQ(sctStateConfigs[0].state, nullptr);
  EXPECT_EQ(gpSctState, nullptr);
  // Without this the failing row would still be there and the last start below could not succeed.
  sctSetLoadRow("Damage Tweaks", nullptr, nullptr);

  m_dir.write("UI/UI.lua", "twkCount = = 3");
  error = initStartupSystems(list, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error).find("Error starting up UI Tweakables. data:UI\\UI.lua: LUA_ERRSYNTAX"),
            std::string::npos)
      << error;
  // A failed start leaves no system counted as running, so the same list can be started again.
  EXPECT_EQ(list.count, 0);

  // No up-calls are set in this test, so twkCount is an ordinary global and the script only has to
  // parse and run.
  m_dir.write("UI/UI.lua", "twkCount = 3");
  EXPECT_EQ(initStartupSystems(list, nullptr), nullptr);
  EXPECT_EQ(initShutdownSystems(list), nullptr);
}

// Broken invariants of the program itself stay fatal, each in its own child process.
TEST_F(SctTest, ProgramMisuseIsFatal) {
  // run is a plain function pointer, so the lambdas cannot capture. They run in a child process
  // whose changes are lost, and each therefore starts the layer itself.
  struct Case {
    const char* text;
    void (*run)();
  };
  const Case cases[] = {
      {"sctForceState : State not found",
       [] {
         sctInitialize();
         // A state opened directly through Lua is not in sctStateConfigs, so the search for it
         // fails.
         lua_State* stranger = lua_open(0);
         sctForceState(stranger);
       }},
      {"sctCreateClassVar: No base value for speed or class has no name",
       [] {
         sctInitialize();
         sctSetState(0);
         sctCreateClassVar("speed", "", nullptr, nullptr);
       }},
      {"sctRegisterGlobal: text global t has no buffer size",
       [] {
         static char text[4];
         sctInitialize();
         sctSetState(0);
         sctRegisterGlobal("t", text, gpSctState->Tag(ST_STRING), 0, "string", "");
       }},
  };
  for (const Case& c : cases) {
    // The text is a regular expression matched against the child's error output, so a new message
    // with characters such as brackets would need escapes.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(DB_FATAL_EXIT_STATUS), c.text) << c.text;
  }
}

}  // namespace
