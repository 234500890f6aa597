// The hyperspace window's tuning file: read at start-up, each problem traced with the value
// kept at its default, and the program going on.

#include "game/view/hyperspaceeffectsettings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Puts a temporary folder behind "data:", with all other aliases removed first so that nothing
// else can answer for it. The shutdown in TearDown matters when a failed assertion leaves the loop
// before its own.
class HyperspaceEffectSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "hyperspace test", 10, FilePathHD::Create(m_data.path().c_str(), SM_Read));
  }
  void TearDown() override {
    HyperspaceEffectSettings::Shutdown();
    FilePath::RemoveAllAliases();
  }
  vr2test::TempDir m_data;
};

TEST_F(HyperspaceEffectSettingsTest, EachProblemIsTracedAndKeepsThatDefault) {
  // The files use 2, 3 and 4, which differ from each other and from the defaults 1.5, 1.7 and
  // 1.25. A value that is swapped or wrongly kept therefore shows.
  struct Case {
    const char* what;
    const char* file;  // null: no file
    float size, lead, clip;
    const char* message;  // null: none
  } cases[] = {
      {"a whole file", "effectSize = 2\neffectLead = 3\nclipSize = 4\n", 2.0f, 3.0f, 4.0f, nullptr},
      {"no file", nullptr, 1.5f, 1.7f, 1.25f, "Unable to load hyperspace effect settings (data:effect/hyperspaceeffecttweaks.lua)"},
      {"not a script", "effectSize = = 2\n", 1.5f, 1.7f, 1.25f, "Unable to load file (data:effect/hyperspaceeffecttweaks.lua)"},
      {"no size", "effectLead = 3\nclipSize = 4\n", 1.5f, 3.0f, 4.0f, "unable to get effect size in data:effect/hyperspaceeffecttweaks.lua"},
      {"no lead", "effectSize = 2\nclipSize = 4\n", 2.0f, 1.7f, 4.0f, "unable to get effect lead in data:effect/hyperspaceeffecttweaks.lua"},
      {"no clip", "effectSize = 2\neffectLead = 3\n", 2.0f, 3.0f, 1.25f, "unable to get clip size in data:effect/hyperspaceeffecttweaks.lua"},
      {"a clip of zero", "effectSize = 2\neffectLead = 3\nclipSize = 0\n", 2.0f, 3.0f, 1.25f,
       "Don't use a clip size of zero in data:effect/hyperspaceeffecttweaks.lua"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the previous row's file, which the "no file" row depends on. Removing a file that
    // is not there is no error.
    std::filesystem::remove(m_data.path() / "effect" / "hyperspaceeffecttweaks.lua");
    if (c.file != nullptr) m_data.write("effect/hyperspaceeffecttweaks.lua", c.file);
    // Made anew for each row, so a message from an earlier row cannot satisfy this one.
    vr2test::ReportCapture reports;
    // Succeeds even when the file is missing or broken; only the trace and the kept defaults tell
    // of it.
    ASSERT_TRUE(HyperspaceEffectSettings::Startup());
    const HyperspaceEffectSettings& settings = hyperspaceEffectSettings();
    EXPECT_EQ(settings.effectSize, c.size);
    EXPECT_EQ(settings.effectLead, c.lead);
    EXPECT_EQ(settings.clipSize, c.clip);
    if (c.message != nullptr) {
      EXPECT_TRUE(reports.contains(c.message));
    }
    // A second start-up keeps the instance it has.
    ASSERT_TRUE(HyperspaceEffectSettings::Startup());
    EXPECT_EQ(&hyperspaceEffectSettings(), HyperspaceEffectSettings::instance());
    // Needed before the next row: start-up keeps an existing instance, so without this the new
    // file would not be read.
    HyperspaceEffectSettings::Shutdown();
    // Without an instance the drawing reads the defaults.
    EXPECT_EQ(hyperspaceEffectSettings().clipSize, 1.25f);
  }
}

}  // namespace
