/*
 * Runs single start-up and shutdown steps of AppInitNS and checks what they do to their
 * surroundings. Most tests put lambdas in place of the AppCall entries a step uses, which record
 * the calls or choose their answers, then run the step and compare its result, the record and the
 * traced reports. Steps also touch state outside the test, such as file aliases, the task list,
 * registered interfaces and a few globals. Tests set these before the step, and the fixture drops
 * aliases and tasks afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appinit.h"
#include "app/appobj.h"
#include "app/task.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "base/cmdline.h"
#include "platform/entry.h"
#include "platform/platinterface.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "app/app_fixture.h"

namespace {

class AppStepsTest : public vr2test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
  }
  void TearDown() override {
    if (taskStarted()) taskShutdown();
    FilePath::RemoveAllAliases();
    AppFixture::TearDown();
  }
  // Writes the script to the temporary directory and mounts its locale folder, so that the loader
  // finds it as locale:fontmap.lua. Call it before the load; a test that mounts again removes the
  // earlier alias first.
  void mountLocale(const std::string& fontmap) {
    m_dir.write("locale/fontmap.lua", fontmap);
    FilePath::AddAlias("locale", "hd", 100,
                       std::shared_ptr<FilePathHD>(FilePathHD::Create((m_dir.path() / "locale").c_str(), SM_Read)));
  }

};

// At 1600x900 the height decides, as 900 * 4 / 3 = 1200 is below 1600; at 1280x1024 it would give
// 1365, so the width stays.
TEST_F(AppStepsTest, TheFontMapSizeIsTheSmallerOfWidthAndFourThirdsOfHeight) {
  EXPECT_EQ(AppInitNS::FontMapSize(1024, 768), 1024);
  EXPECT_EQ(AppInitNS::FontMapSize(1280, 1024), 1280);
  EXPECT_EQ(AppInitNS::FontMapSize(800, 600), 800);
  EXPECT_EQ(AppInitNS::FontMapSize(1600, 900), 1200);
}

TEST_F(AppStepsTest, TheLargestFontMapNotAboveTheSizeIsChosenElseTheSmallest) {
  // Written out of order: neither the first nor the last read decides.
  mountLocale(
      "FontMap1600 = { default = \"big\" }\n"
      "FontMap640 = { default = \"small\" }\n"
      "FontMap1024 = { default = \"mid\", title = \"midtitle\" }\n"
      "FontMapX = { default = \"no number\" }\n"
      "FontMap7x = { default = \"no number either\" }\n"
      "FontMap800 = 5\n");
  const FontNameMap* handed = nullptr;
  AppCall::FontSetFontNameMap.install([&](const FontNameMap* map) { handed = map; });
  struct Case {
    int size;
    const char* font;
  };
  // Size 1023 lies above 800, yet gets 640: FontMap800 is a number, not a table, and does not
  // count. For 500 nothing is small enough, so the smallest numbered table, 640, is taken.
  for (const Case& c : {Case{1280, "mid"}, Case{1024, "mid"}, Case{1023, "small"}, Case{5000, "big"}, Case{500, "small"}}) {
    SCOPED_TRACE(c.size);
    ASSERT_TRUE(AppInitNS::gameRendererLoadFontMap(c.size));
    ASSERT_EQ(handed, AppInitNS::GetFontNameMap());
    ASSERT_EQ(handed->count("default"), 1u);
    EXPECT_EQ(handed->at("default"), c.font);
  }
  // Only the chosen table is read.
  ASSERT_TRUE(AppInitNS::gameRendererLoadFontMap(1280));
  EXPECT_EQ(*handed, (FontNameMap{{"default", "mid"}, {"title", "midtitle"}}));
  // The title read for 1280 must be gone now, so a load replaces the map rather than adding to it.
  ASSERT_TRUE(AppInitNS::gameRendererLoadFontMap(640));
  EXPECT_EQ(*handed, (FontNameMap{{"default", "small"}}));
}

// A failed load still hands the map over, emptied, and one bad entry costs the whole table: the
// good default beside the bad title is not kept.
TEST_F(AppStepsTest, ABadFontMapFailsItsReadWithAMessageAndAnEmptyMap) {
  const FontNameMap* handed = nullptr;
  AppCall::FontSetFontNameMap.install([&](const FontNameMap* map) { handed = map; });
  struct Case {
    const char* what;
    std::string script;
    const char* trace;
  };
  // The last script gives a proper text if readfrom exists and a table if not, so the complaint
  // about its type proves that the function is missing.
  const std::vector<Case> cases = {
      {"a script error", "FontMap800 = { default = }", "Cannot read 'locale:fontmap.lua': the script failed"},
      {"a wrong type", "FontMap800 = { default = \"ok\", title = { } }", "FontMap800.title is no text"},
      {"too long", "FontMap800 = { default = \"" + std::string(1100, 'f') + "\" }", "FontMap800.default is no text"},
      // No io in the state that reads it.
      {"no io", "if readfrom then FontMap800 = { default = \"io\" } else FontMap800 = { default = {} } end",
       "FontMap800.default is no text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilePath::RemoveAllAliases();
    mountLocale(c.script);
    vr2test::ReportCapture reports;
    EXPECT_FALSE(AppInitNS::gameRendererLoadFontMap(800));
    ASSERT_NE(handed, nullptr);
    EXPECT_TRUE(handed->empty());
    EXPECT_TRUE(reports.contains(c.trace));
  }
  // The fonts still load, from no map: the program goes on.
  AppCall::FontLoadBitmapFont.install([](const char* name) { return std::string(name) == "default"; });
  EXPECT_TRUE(AppInitNS::LoadFonts());
  AppInitNS::UnloadFonts();
  // Unloading hands over a null pointer, so the font code is no longer left with the map.
  EXPECT_EQ(handed, nullptr);
}

TEST_F(AppStepsTest, AWindowThatDoesNotOpenSetsTheDisplayFlag) {
  std::vector<std::string> calls;
  AppCall::GameRendererOpenWindow.install([&](unsigned, const char* title, const char* classTitle) {
    calls.push_back(std::string(title) + "/" + classTitle);
    return false;
  });
  AppCall::GameRendererAttachToWindow.install([&] { return calls.push_back("attach"), true; });
  g_gamerenderFailed = false;
  EXPECT_FALSE(AppInitNS::OpenAndShowWindow());
  EXPECT_TRUE(g_gamerenderFailed);
  // No attach is recorded: the step stops at the failed open.
  EXPECT_EQ(calls, (std::vector<std::string>{"Voidreach2/vr2"}));
  g_gamerenderFailed = false;

  AppCall::GameRendererOpenWindow.install([](unsigned, const char*, const char*) { return true; });
  EXPECT_TRUE(AppInitNS::OpenAndShowWindow());
  EXPECT_FALSE(g_gamerenderFailed);
  AppCall::GameRendererDetachFromWindow.install([] { return false; });
  AppCall::GameRendererCloseWindow.install([&] { return calls.push_back("close"), true; });
  EXPECT_FALSE(AppInitNS::CloseWindow());
  // The last entry is the attach of the successful open above; a close after the refused detach
  // would have followed it.
  EXPECT_EQ(calls.back(), "attach") << "the window stays while the renderer is attached";
}

TEST_F(AppStepsTest, TheImageRowNeedsTheImageInterface) {
  NamedInterface::i()->interfaceUnregister("image");
  EXPECT_FALSE(AppInitNS::ImageInterfaceStartup());
  int image = 0;
  // Any address will do, since the step is checked just for passing on the registered pointer.
  NamedInterface::i()->interfaceRegister("image", &image);
  EXPECT_TRUE(AppInitNS::ImageInterfaceStartup());
  EXPECT_EQ(g_imageInterface, &image);
  NamedInterface::i()->interfaceUnregister("image");
}

TEST_F(AppStepsTest, BuildInfoIsTracedInThreeLines) {
  std::snprintf(m_app->GetBuildInfo().dataPath, APP_DATA_PATH_SIZE, "%s", "/games/vr2/data");
  vr2test::ReportCapture reports;
  EXPECT_TRUE(AppInitNS::DisplayBuildInfo());
  EXPECT_TRUE(reports.contains("Build name: Voidreach2"));
  EXPECT_TRUE(reports.contains("Built by  : TALVIK"));
  EXPECT_TRUE(reports.contains("Data path : /games/vr2/data"));
}

TEST_F(AppStepsTest, TheRegionTasksRunOncePerFrameUpdateFirst) {
  std::vector<std::string> calls;
  AppCall::RegionUpdate.install([&](float) { calls.push_back("update"); });
  AppCall::RegionDraw.install([&](float) { calls.push_back("draw"); });
  taskStartup();
  ASSERT_TRUE(AppInitNS::StartBasicTasks());
  const std::vector<Task*>& tasks = taskList()->tasks(TaskType_OncePerFrame);
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_STREQ(tasks[0]->getName(), "RegUpdate");
  EXPECT_STREQ(tasks[1]->getName(), "RegDraw");
  taskSetFixedTimeElapsed(1.0f / 60.0f);
  // Two dispatches stand for two frames, and the list order above gives the call order in both.
  taskDispatch();
  taskDispatch();
  taskSetFixedTimeElapsed(0.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"update", "draw", "update", "draw"}));
  ASSERT_TRUE(AppInitNS::StopBasicTasks());
  EXPECT_TRUE(taskList()->tasks(TaskType_OncePerFrame).empty());
}

TEST_F(AppStepsTest, TheSoundRowMountsSpeechAndMusicThenStartsTheManager) {
  m_app->SetLocale("French");
  vr2test::ReportCapture reports;
  std::string root;
  // Keeps the folder and then answers false. The step gets as far as this call although both
  // archives failed to load.
  AppCall::SoundManagerInitialize.install([&](const char* folder, bool) { return root = folder, false; });
  EXPECT_FALSE(AppInitNS::StartupSoundManager());
  EXPECT_TRUE(reports.contains("Failed to Load Archive 'FrenchSpeech.big'"));
  EXPECT_TRUE(reports.contains("Failed to Load Archive 'Music.big'"));
  EXPECT_EQ(std::filesystem::path(root), std::filesystem::current_path());
}

}  // namespace
