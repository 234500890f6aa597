/*
 * Runs the fragment and vertex program managers on small shader files in a temporary directory and
 * reads the outcome from the recorded GL calls, the programs held under each id and the captured
 * reports. The fixture mounts the directory as the data alias and supplies the light counter. A
 * test then removes a file or changes a driver answer, a feature flag or the command line before
 * it calls startup and initialize, in that order. Managers, aliases and command line are global,
 * so TearDown resets them for the next test. The last tests use the GL function table and
 * rglBindProgram directly.
 */
#include "render/programmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "base/cmdline.h"
#include "render_fixture.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// File stems under shaders/fp_arb. SetUp writes one program for each, with the stem inside it, so
// the texts differ. The last two are alternatives for the single id eFP_ShadowAndLight.
const char* const kFragmentFiles[] = {"ship",     "shipLightPassAdditive", "shipBasePass",
                                      "shipGlowPass", "badge",            "additive",
                                      "shipBaseWithBadgePass", "thruster", "thrusterLightPassAdditive",
                                      "thrusterBasePass", "thrusterGlowPass", "megalith",
                                      "megalithGlowPass", "shadowAndLight", "shadowAndLightSmall"};

// Light count that the callback set in SetUp hands to VertexProgramManager. It lives at namespace
// scope, so that lambda reads it without a capture. Nothing resets it between tests, so a test
// that depends on it sets it first.
int g_lights = 0;

class ProgramTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    setupFunctionTable(&gl);
    // Aliases outlive a test, so leftovers are dropped before the new directory is mounted.
    // TearDown drops them again while dir still exists.
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
    for (const char* name : kFragmentFiles)
      dir.write(std::string("shaders/fp_arb/") + name + ".fp", std::string("!!ARBfp1.0\n# ") + name + "\nEND\n");
    dir.write("shaders/vp_arb/asteroid0.vp", "!!ARBvp1.0\n# 0\nEND\n");
    dir.write("shaders/vp_arb/asteroid1.vp", "!!ARBvp1.0\n# 1\nEND\n");
    // Answers the driver query with 1, meaning that a program fits the native limits. With 0 the
    // shadow id takes shadowAndLightSmall instead.
    rec.values[GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB] = {1};
    VertexProgramManager::setLightCounter([] { return g_lights; });
  }
  void TearDown() override {
    // The managers are shut down while gl and the data alias are still there. Emptying the command
    // line keeps an option such as -noShadowFiltering from reaching the next test.
    programManagersShutdown();
    CmdLine::Setup(0, nullptr);
    FilePath::RemoveAllAliases();
  }
  std::string BoundFragmentText(unsigned int id) {
    // An id without a program gives an empty string, so a comparison with a file stem fails
    // cleanly instead of reading through null.
    const FragmentProgram* p = FragmentProgramManager::getProgram(id);
    return p != nullptr ? p->getName() : "";
  }

  vr2test::TempDir dir;
};

}  // namespace

TEST_F(ProgramTest, AllFragmentProgramsLoadAndBindById) {
  ASSERT_TRUE(FragmentProgramManager::startup());
  // A second startup is refused, but the manager from the first one stays usable and can still be
  // initialized.
  EXPECT_FALSE(FragmentProgramManager::startup());
  EXPECT_TRUE(FragmentProgramManager::initialize(&gl));
  EXPECT_EQ(FragmentProgramManager::getProgram(eFP_None), nullptr);
  EXPECT_EQ(BoundFragmentText(eFP_Ship), "ship");
  EXPECT_EQ(BoundFragmentText(eFP_ShadowAndLight), "shadowAndLight");
  // The text goes to the driver whole, with its length.
  const GLCall load = rec.Calls("glProgramStringARB").front();
  EXPECT_EQ(load.args[0], GL_FRAGMENT_PROGRAM_ARB);
  EXPECT_EQ(load.args[2], std::string("!!ARBfp1.0\n# ship\nEND\n").size());

  rec.calls.clear();
  FragmentProgramManager::setFragmentProgram(eFP_None);
  EXPECT_TRUE(rec.calls.empty());
  FragmentProgramManager::setFragmentProgram(eFP_Badge);
  // This repeats the program that is already bound, so the two calls leave one bind.
  FragmentProgramManager::setFragmentProgram(eFP_Badge);
  ASSERT_EQ(rec.Count("glBindProgramARB"), 1);
  EXPECT_EQ(rec.Calls("glBindProgramARB")[0].args[1], FragmentProgramManager::getProgram(eFP_Badge)->getGLName());
  // Inside a display list every bind is issued.
  rglState.inList = true;
  FragmentProgramManager::setFragmentProgram(eFP_Badge);
  rglState.inList = false;
  EXPECT_EQ(rec.Count("glBindProgramARB"), 2);
}

TEST_F(ProgramTest, NoShadowFilteringTakesTheSmallShadowProgram) {
  static const char* const argv[] = {"vr2", "-noShadowFiltering"};
  // The option has to be set before initialize, which is where the shadow program is chosen.
  CmdLine::Setup(2, argv);
  vr2test::ReportCapture reports;
  FragmentProgramManager::startup();
  EXPECT_TRUE(FragmentProgramManager::initialize(&gl));
  EXPECT_EQ(BoundFragmentText(eFP_ShadowAndLight), "shadowAndLightSmall");
  EXPECT_TRUE(reports.contains("Loading low quality shadow fragment program"));
}

TEST_F(ProgramTest, FailedProgramsLeaveTheirIdsEmpty) {
  // The file goes after SetUp has written it and before initialize reads it, so badge is the one
  // program without a text.
  std::filesystem::remove(dir.path() / "shaders/fp_arb/badge.fp");
  rec.values[GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB] = {0};  // not native: the shadow program falls back
  vr2test::ReportCapture reports;
  FragmentProgramManager::startup();
  // One missing file makes the result false, yet the rest stays loaded: the shadow id still yields
  // a program below.
  EXPECT_FALSE(FragmentProgramManager::initialize(&gl));
  // One line names what failed and why; no program text, no advice to the player.
  EXPECT_EQ(std::count_if(reports.lines().begin(), reports.lines().end(),
                          [](const std::string& line) { return line.find("Fragment programs") != std::string::npos; }),
            1);
  EXPECT_TRUE(
      reports.contains("Fragment programs not loaded, their effects are drawn without them: badge (no such file)"));
  EXPECT_FALSE(reports.contains("fragment_program 0"));
  EXPECT_EQ(FragmentProgramManager::getProgram(eFP_Badge), nullptr);
  EXPECT_EQ(BoundFragmentText(eFP_ShadowAndLight), "shadowAndLightSmall");
  rec.calls.clear();
  // Asking for an id that holds no program binds nothing, so callers need not test for it first.
  FragmentProgramManager::setFragmentProgram(eFP_Badge);
  EXPECT_EQ(rec.Count("glBindProgramARB"), 0);

  // A text the driver refuses leaves its id empty too.
  FragmentProgramManager::shutdown();
  // OpenGL reports -1 here for an accepted text; any other value is the position of an error, so 3
  // makes the texts count as refused.
  rec.values[GL_PROGRAM_ERROR_POSITION_ARB] = {3};
  FragmentProgramManager::startup();
  EXPECT_FALSE(FragmentProgramManager::initialize(&gl));
  EXPECT_EQ(FragmentProgramManager::getProgram(eFP_Ship), nullptr);
  // badge.fp is still missing in this round, but ship is the first name in the message, so the
  // match can end there.
  EXPECT_TRUE(reports.contains(
      "Fragment programs not loaded, their effects are drawn without them: ship (refused by the driver)"));
  EXPECT_FALSE(reports.contains("!!ARBfp1.0"));
}

TEST_F(ProgramTest, WithoutFragmentProgramsNothingLoads) {
  rglCan[eCanFragmentProgram] = false;
  vr2test::ReportCapture reports;
  FragmentProgramManager::startup();
  EXPECT_FALSE(FragmentProgramManager::initialize(&gl));
  // No program names are requested from the driver, and the report gives one reason for all
  // programs instead of a list.
  EXPECT_EQ(rec.Count("glGenProgramsARB"), 0);
  EXPECT_EQ(FragmentProgramManager::getProgram(eFP_Ship), nullptr);
  EXPECT_TRUE(reports.contains(
      "Fragment programs not loaded, their effects are drawn without them: all (the OpenGL driver has none)"));
}

TEST_F(ProgramTest, VertexProgramsAreChosenByIdAndLights) {
  // This one call leaves the vertex programs loaded, without separate calls to startup and
  // initialize.
  programManagersStartup(&gl);
  ASSERT_NE(VertexProgramManager::getProgram(1), nullptr);
  ASSERT_NE(VertexProgramManager::getProgram(2), nullptr);
  // Ids 1 and 2 hold asteroid0 and asteroid1, the two files that SetUp writes, and id 3 stays
  // empty.
  EXPECT_EQ(VertexProgramManager::getProgram(3), nullptr);
  rec.calls.clear();
  // The recorded binding is cleared so that the bind below cannot be skipped as a repeat.
  rglState.boundProgram[eVertexProgram] = 0;
  // The id is the light count plus one: one light gives id 2. Two lights give id 3 further down,
  // which binds nothing.
  g_lights = 1;
  VertexProgramManager::setVertexProgram(eVP_ByLights);
  ASSERT_EQ(rec.Count("glBindProgramARB"), 1);
  EXPECT_EQ(rec.Calls("glBindProgramARB")[0],
            (GLCall{"glBindProgramARB", {GL_VERTEX_PROGRAM_ARB, double(VertexProgramManager::getProgram(2)->getGLName())}}));
  rec.calls.clear();
  g_lights = 2;  // id 3 holds no program
  VertexProgramManager::setVertexProgram(eVP_ByLights);
  // No program and an id out of range are ignored too, so the count after the three calls stays 0.
  VertexProgramManager::setVertexProgram(eVP_None);
  VertexProgramManager::setVertexProgram(7);
  EXPECT_EQ(rec.Count("glBindProgramARB"), 0);
}

TEST_F(ProgramTest, AMissingVertexProgramLeavesItsIdEmpty) {
  std::filesystem::remove(dir.path() / "shaders/vp_arb/asteroid0.vp");
  vr2test::ReportCapture reports;
  VertexProgramManager::startup();
  // The vertex manager answers true even with a file missing, unlike the fragment manager. The
  // loss shows in the report and the empty id.
  EXPECT_TRUE(VertexProgramManager::initialize(&gl));
  EXPECT_EQ(VertexProgramManager::getProgram(1), nullptr);
  EXPECT_NE(VertexProgramManager::getProgram(2), nullptr);
  EXPECT_TRUE(reports.contains("Unable to load vertex program asteroid0"));

  // Without vertex programs nothing loads.
  VertexProgramManager::shutdown();
  rglCan[eCanVertexProgram] = false;
  rec.calls.clear();
  VertexProgramManager::startup();
  VertexProgramManager::initialize(&gl);
  EXPECT_EQ(rec.Count("glGenProgramsARB"), 0);
}

TEST_F(ProgramTest, TheFragmentProgramOptionKeepsTheManagerOff) {
  static const char* const argv[] = {"vr2", "-fragment_program", "0"};
  CmdLine::Setup(3, argv);
  programManagersStartup(&gl);
  // With this option programManagersStartup leaves the fragment manager down, so there is no table
  // and shutdown has nothing to end.
  EXPECT_EQ(FragmentProgramManager::getTable(), nullptr);
  EXPECT_FALSE(FragmentProgramManager::shutdown());
}

TEST_F(ProgramTest, ParameterSlotsReachTheKindsTarget) {
  // The recorder lists the four floats after the target and the slot, so slot 3 with (1, 2, 3, 4)
  // appears as 3, 1, 2, 3, 4.
  gl.setProgramLocalVar(eFragmentProgram, 3, vector4{1, 2, 3, 4});
  gl.setProgramEnvironmentVar(eVertexProgram, 1, vector4{5, 6, 7, 8});
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{
                           Call("glProgramLocalParameter4fvARB", {GL_FRAGMENT_PROGRAM_ARB, 3, 1, 2, 3, 4}),
                           Call("glProgramEnvParameter4fvARB", {GL_VERTEX_PROGRAM_ARB, 1, 5, 6, 7, 8})}));
  rglCan[eCanVertexProgram] = false;
  rglCan[eCanFragmentProgram] = false;
  rec.calls.clear();
  // The 9 makes it visible that genPrograms writes 0 itself when neither program kind is
  // available.
  unsigned int name = 9;
  gl.genPrograms(1, &name);
  EXPECT_EQ(name, 0u);
  EXPECT_FALSE(gl.progamString(eFragmentProgram, "!!ARBfp1.0\nEND\n"));
  EXPECT_TRUE(rec.calls.empty());
}

TEST(ProgramDeathTest, AnUnknownProgramKindIsFatal) {
  // The cast makes a value that is no program kind. EXPECT_DEATH runs the call in a child process
  // and matches its error output, so the test run itself goes on.
  EXPECT_DEATH(rglBindProgram(static_cast<eProgramType>(2), 1), "unknow program type");
}
