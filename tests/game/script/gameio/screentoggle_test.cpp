// "UI_ToggleScreenGameRubrick" of "luagamemisc" over the screen manager: the second screen is
// toggled only while the first exists and is inactive and the game's rubric is in the mask.

#include <gtest/gtest.h>

#include <memory>

#include "app/gamesettings.h"
#include "core/md5.h"
#include "game/script/gameio/luagameio.h"
#include "lua/luaconfig.h"
#include "ui/screens/screens_fixture.h"

namespace {

// Drives one script function over two recording screens, "Gate" and "Toggled", and checks whether
// the second changes state. Each case sets the rubric, brings the gate into the wanted state, runs
// its script and reads the second screen. The manager is flushed after each of these changes,
// before the screens' state is relied on. The settings are started in SetUp because the rubric is
// stored there.
class ScreenToggle : public screenstest::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    gameIOLibrariesInstall();
    m_lua = std::make_unique<LuaConfig>("screen toggle");
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaGameMiscLib::kName));
    uint8_t digest[16] = {5};
    GameSettings::Restart(MD5Hash(digest));
    gate = Add("Gate");
    toggled = Add("Toggled");
  }
  void TearDown() override {
    m_lua.reset();
    GameSettings::Shutdown();
    ScreensTest::TearDown();
  }
  void Script(const char* text) {
    ASSERT_TRUE(m_lua->RunString(text, false)) << text;
    manager->Flush();
  }

  std::unique_ptr<LuaConfig> m_lua;
  screenstest::RecordingScreen* gate = nullptr;
  screenstest::RecordingScreen* toggled = nullptr;
};

TEST_F(ScreenToggle, TheSecondScreenTogglesOnlyInTheMaskedRubricsWhileTheFirstIsInactive) {
  const struct {
    int rubric;
    bool gateActive;
    const char* script;
    // Whether the second screen is active afterwards, not whether this case toggled it: its state
    // carries over, so the order of the cases matters. The first switches it on, the second off
    // and the third on. The fourth leaves it on because rubric 3 is not in its mask, the fifth
    // switches it off, and the last three change nothing.
    bool toggledAfter;
  } cases[] = {
      {2, false, "UI_ToggleScreenGameRubrick('Gate', 'Toggled', 0, gr_all)", true},
      {1, false, "UI_ToggleScreenGameRubrick('Gate', 'Toggled', 0, gr_all)", false},
      {3, false, "UI_ToggleScreenGameRubrick('Gate', 'Toggled', 0, gr_multiplayer)", true},
      {3, false, "UI_ToggleScreenGameRubrick('Gate', 'Toggled', 0, gr_skirmish + gr_campaign)", true},
      {1, false, "UI_ToggleScreenGameRubrick('Gate', 'Toggled', 0, gr_campaign)", false},
      {2, true, "UI_ToggleScreenGameRubrick('Gate', 'Toggled', 0, gr_all)", false},
      {2, false, "UI_ToggleScreenGameRubrick('NoSuchScreen', 'Toggled', 0, gr_all)", false},
      {2, false, "UI_ToggleScreenGameRubrick('Gate', 'NoSuchScreen', 0, gr_all)", false},
  };
  for (const auto& c : cases) {
    GameSettings::Instance()->setGameRubric(c.rubric);
    if (c.gateActive != gate->m_active) {
      if (c.gateActive)
        manager->ActivateScreen(gate, UI::ePopup);
      else
        manager->DeactivateScreen(gate);
      manager->Flush();
    }
    Script(c.script);
    EXPECT_EQ(toggled->m_active, c.toggledAfter) << c.script << " in rubric " << c.rubric;
  }
}

}  // namespace
