/*
 * Checks the interface sound manager from the Lua sound map to the calls on the sound system. A
 * test writes a map into a temporary folder mounted as data, loads it, and plays sounds by name.
 * FakeSound notes which patches were loaded and played and which volumes were set, and
 * ReportCapture collects the warnings. Most tests use a manager of their own; the last goes
 * through the shared instance, which TearDown shuts down.
 */
#include "ui/render/uisound.h"

#include <gtest/gtest.h>

#include <string>

#include "app/appcalls.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "support/ui/fake_ui.h"

namespace {

/// Sound maps in a data folder over the recording sound manager.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  }
  void TearDown() override {
    UI::UISoundManager::Shutdown();
    FilePath::RemoveAllAliases();
  }
  vr2test::TempDir dir;
  vr2test::FakeSound sound;
};

TEST_F(SoundTest, NamedSoundsPlayTheirPatchAtTheInterfaceVolume) {
  // Two entries must not become patches: silent is a table without a filename, and number is not a
  // table at all. The extra field in hover does no harm.
  dir.write("map.lua",
            "click = { filename = \"sfx/click\" }\nhover = { filename = \"sfx/hover\", other = 3 }\n"
            "silent = { volume = 1 }\nnumber = 5\n");
  UI::UISoundManager manager;
  manager.LoadSoundMap("data:map.lua");
  EXPECT_EQ(manager.GetSoundMapFile(), "data:map.lua");
  EXPECT_TRUE(manager.HasPatch("click"));
  EXPECT_TRUE(manager.HasPatch("hover"));
  EXPECT_FALSE(manager.HasPatch("silent"));
  EXPECT_FALSE(manager.HasPatch("number"));
  manager.SetVolume(0.25f);
  manager.PlaySound("click");
  ASSERT_EQ(sound.played, std::vector<std::string>{"sfx/click"});
  // The volume is set on the handle that playing returned, here the fake's 7, so it can only
  // follow the play call.
  EXPECT_EQ(sound.volumes, (std::vector<std::pair<long, float>>{{7, 0.25f}}));
  sound.nextHandle = -1;  // nothing played: no volume to set
  manager.PlaySound("hover");
  EXPECT_EQ(sound.volumes.size(), 1u);
}

TEST_F(SoundTest, UnknownNamesTraceEachTime) {
  UI::UISoundManager manager;
  vr2test::ReportCapture reports;
  // The same unknown name is traced on each play and not just the first time, which gives two
  // lines for it. The empty name is handled as one more unknown name.
  for (const char* name : {"nothing", "nothing", ""}) manager.PlaySound(name);
  size_t traced = 0;
  for (const std::string& line : reports.lines())
    traced += line.find("no patch with name nothing has been loaded, check that the patch is in uisound.lua") !=
              std::string::npos;
  EXPECT_EQ(traced, 2u);
  EXPECT_TRUE(reports.contains("no patch with name  has been loaded"));
  EXPECT_TRUE(sound.played.empty());
}

TEST_F(SoundTest, MissingMapWarnsAndLoadsNothing) {
  vr2test::ReportCapture reports;
  UI::UISoundManager manager;
  manager.LoadSoundMap("data:nothere.lua");
  EXPECT_TRUE(reports.contains("Failed to load sound map data:nothere.lua"));
  EXPECT_EQ(manager.GetSoundMapFile(), "");
}

TEST_F(SoundTest, OverlongPatchNamesAreSkippedWithATrace) {
  // The limit lies between the two lengths: 254 characters still load, 255 do not. Skipping one
  // entry must not stop the rest of the map from loading.
  dir.write("map.lua", "long = { filename = \"" + std::string(255, 'a') + "\" }\nfits = { filename = \"" +
                           std::string(254, 'b') + "\" }\n");
  vr2test::ReportCapture reports;
  UI::UISoundManager manager;
  manager.LoadSoundMap("data:map.lua");
  EXPECT_FALSE(manager.HasPatch("long"));
  EXPECT_TRUE(manager.HasPatch("fits"));
  EXPECT_TRUE(reports.contains("data:map.lua: sound 'long'"));
  EXPECT_EQ(sound.loaded, std::vector<std::string>{std::string(254, 'b')});
}

TEST_F(SoundTest, TheProfileVolumeReachesTheManager) {
  dir.write("ui/newui/uisound.lua", "click = { filename = \"sfx/click\" }\n");
  UI::UISoundManager::Install();
  // The volume is set before anything has asked for the manager, so this call also has to bring it
  // into being.
  AppCall::UISoundSetVolume(0.5f);
  UI::UISoundManager* manager = UI::UISoundManager::Instance();
  EXPECT_FLOAT_EQ(manager->GetVolume(), 0.5f);
  EXPECT_TRUE(manager->HasPatch("click"));  // made on first use, with its map
  manager->PlaySound("click");
  EXPECT_EQ(sound.volumes, (std::vector<std::pair<long, float>>{{7, 0.5f}}));
  // The hook is global and would otherwise stay installed for the tests that follow.
  AppCall::UISoundSetVolume.uninstall();
}

}  // namespace
