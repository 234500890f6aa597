/*
 * Decides which screens are shown when the application starts, when a game loads or runs, and when
 * it ends. The three static screen maps are read at application start and stay in memory, so a
 * return from a game loads the front end's screens without reading the file again. StartupFrontend
 * chooses the path from its code and the last game result, and hands over to the FELogic
 * functions. Screens, music and levels are reached through named calls, and FrontEndInstall
 * publishes this flow under such names in turn. The lobby functions fill in the player slots of
 * the game settings.
 */
#include "app/frontend.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "app/gamesettings.h"
#include "app/playerprofile.h"
#include "app/playerprofileman.h"
#include "app/scriptedfe.h"
#include "core/debug.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"
#include "base/cmdline.h"
#include "base/tkstring.h"
#include "platform/entry.h"
#include "platform/matchmaking.h"
#include "platform/platinterface.h"

bool g_skipIntroMovie = false;

ScreenMap VidedududFrontEnd::ms_mapAppScreens;
ScreenMap VidedududFrontEnd::ms_mapGameScreens;
ScreenMap VidedududFrontEnd::ms_mapTransScreens;

namespace {

// Game result codes and types.
constexpr int32_t kResultFinished = 2;
constexpr int32_t kResultLoadFailed = 9;
constexpr int32_t kResultWithText = 5;
constexpr int32_t kGameCampaign = 1;
constexpr int32_t kGameSkirmish = 2;
constexpr int32_t kGameMultiplayer = 3;
constexpr int kFrontEndRubricCampaign = 1;
constexpr int kFrontEndRubricSkirmish = 2;
// The statistics screen's last game type: skirmish, and a matchmaking game.
constexpr int kStatsSkirmish = 0;
constexpr int kStatsMatchmaking = 4;
constexpr int kErrorStyle = 3;
constexpr int kWarningStyle = 27;
constexpr int kLoadFailedText = 1146;
constexpr int kCapMultipleContexts = 60;
constexpr int kCapShadows = 68;
constexpr const char* kIntro = "data:animatics/pellu.lua";

void activateMenu() {
  AppCall::ScreenActivate("Background");
  AppCall::ScreenActivate("NewMainMenu");
}

// At most one warning: the first row whose condition holds.
void showCapabilityWarning() {
  const bool contexts = AppCall::RndCanUse(kCapMultipleContexts);
  const bool shadows = AppCall::RndCanUse(kCapShadows);
  const bool hqHyperspace = AppCall::RndHighQualityHS();
  const char* id = nullptr;
  const wchar_t* text = nullptr;
  // The order matters, because the first text already covers both lost effects. With contexts
  // present but neither shadows nor high quality hyperspace, the second row gives one combined
  // message instead of two; the last two rows handle a single loss.
  if (!contexts) {
    id = "glmultiplecontexts";
    text = L"VR2 has detected your video card does not support multiple rendering contexts and has disabled shadow "
           L"and high quality hyperspace effects.\n";
  } else if (!hqHyperspace && !shadows) {
    id = "glhqhsshad";
    text = L"VR2 has detected your Mac OS X version is lower than 10.3 and doesn't support high quality hyperspace "
           L"effect.  Your video card doesn't support shadows and VR2 has disabled them.\n";
  } else if (!hqHyperspace) {
    id = "glhqhs";
    text = L"VR2 has detected your Mac OS X version is lower than 10.3 and doesn't support high quality hyperspace "
           L"effect.\n";
  } else if (!shadows) {
    id = "glshadow";
    text = L"VR2 has detected your video card does not support shadows and has disabled them.\n";
  }
  if (!id) return;
  AppCall::ErrorMessageDisconnectSlots();
  AppCall::ErrorMessageShow(text, kWarningStyle, id);
}

// The profile's player name into a slot, all 32 characters when it has them.
std::wstring profilePlayerName() {
  // A null manager and a null current profile both give an empty name.
  PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  PlayerProfile* profile = profiles ? profiles->GetCurrentProfile() : nullptr;
  return profile ? profile->GetPlayerName() : std::wstring();
}

bool readMaps(ScreenMap& app, ScreenMap& game, ScreenMap& trans) {
  LuaConfig settings("");
  // Returns before a map is touched, so the caller has to clear old contents itself.
  if (!settings.LoadFile(VidedududFrontEnd::SETTINGS_FILE)) return false;
  LoadScreenMapFromSection(settings, app, "FrontEndScreens");
  LoadScreenMapFromSection(settings, game, "GameScreens");
  LoadScreenMapFromSection(settings, trans, "TransientScreens");
  return true;
}

}  // namespace

void VidedududFrontEnd::LoadScreenMaps() {
  if (!readMaps(ms_mapAppScreens, ms_mapGameScreens, ms_mapTransScreens)) {
    dbTracef("FE -- cannot load '%s': no screens", SETTINGS_FILE);
    // Clearing drops whatever an earlier successful load left, so a failed reload cannot mix old
    // screens with new ones.
    ms_mapAppScreens.clear();
    ms_mapGameScreens.clear();
    ms_mapTransScreens.clear();
  }
}

void VidedududFrontEnd::StartupFrontend(int code) {
  // The scripted front end gets the code as it is, and no screen map is read or loaded here for
  // it.
  if (ScriptedFE::isActive()) {
    ScriptedFE::i()->StartFrontEnd(static_cast<FrontEnd::FEStartupCode>(code));
  } else {
    if (code == FrontEnd::FE_AppStart) LoadScreenMaps();
    AppCall::ScreenMapLoad(ms_mapAppScreens);
    AppObj* app = AppObj::Instance();
    const GameResult* result = app ? &app->GetGameResult() : nullptr;
    // Without an AppObj the code is 0, which matches neither game-return branch. The branches
    // below may therefore use result without a null check.
    const int32_t resultCode = result ? result->resultCode : 0;
    if (code == FrontEnd::FE_GameReturn && resultCode == kResultFinished) {
      FELogic_GameOver();
    } else if (code == FrontEnd::FE_GameReturn &&
               (resultCode == 1 || resultCode == kResultWithText || resultCode == 7 || resultCode == kResultLoadFailed)) {
      // Leaves the network side first, then shows the menu, then puts the error box up over it.
      // Codes 1 and 7 lead to the menu without a message, 5 shows the text held in the result, and
      // 9 shows a localized one.
      if (g_gameranger) AppCall::GRGameAbort();
      if (result->gameType == kGameMultiplayer) AppCall::LobbyChatDisconnect();
      activateMenu();
      if (resultCode == kResultWithText) AppCall::ErrorMessageShow(result->text.c_str(), kErrorStyle, nullptr);
      if (resultCode == kResultLoadFailed) {
        AppCall::ErrorMessageShow(Localizer::GetString(kLoadFailedText).c_str(), kErrorStyle, nullptr);
      }
    } else if (code == FrontEnd::FE_AppStart) {
      FELogic_AppStart();
    }
  }
  AppCall::CursorSetType(0);
}

void VidedududFrontEnd::ShutdownFrontend(int code) {
  // The pops and the unload below run for the scripted front end as well.
  if (ScriptedFE::isActive()) ScriptedFE::i()->ShutdownFrontEnd();
  // Screens are popped before their map is unloaded, here and when the in-game front end stops.
  AppCall::ScreenPopAll();
  AppCall::ScreenMapUnload(ms_mapAppScreens);
  if (code == FrontEnd::FE_AppEnd) AppCall::ScreenUnloadAll();
}

bool VidedududFrontEnd::StartupInGameFrontend() {
  // Clips to the whole range from 0 to 1 on both axes; without an input interface the step is
  // skipped.
  if (SysInputInterface* input = SysInputInterface::i()) input->SetCursorClip(0.0f, 1.0f, 0.0f, 1.0f);
  AppCall::MainRegionEnable();
  AppCall::ScreenMapLoad(ms_mapGameScreens);
  // Needs the command-line switch, the campaign rubric, level 3 or later and this campaign name in
  // any letter case.
  if (CmdLine::Exist("notForPublic") && AppCall::GetRubric() == kFrontEndRubricCampaign && AppCall::CampaignCurrentLevel() > 2 &&
      lstrcmpi(AppCall::CampaignName().c_str(), "rudererov") == 0) {
    AppCall::ScreenActivate("NotForPublicDisplay");
  }
  AppCall::ScreenMapActivate(ms_mapGameScreens);
  return true;
}

bool VidedududFrontEnd::ShutdownInGameFrontend() {
  AppCall::ScreenPopAll();
  AppCall::ScreenMapUnload(ms_mapGameScreens);
  AppCall::ScreenFlush();
  return true;
}

void VidedududFrontEnd::ShowLoadingScreen(const char* levelFile, const wchar_t* title, const wchar_t* subtitle) {
  AppCall::ScreenMapLoad(ms_mapTransScreens);
  AppCall::ScreenFlush();
  AppCall::ScreenMapActivate(ms_mapTransScreens);
  // One text is enough to choose the titled form; the other is then passed on as null.
  if (title || subtitle) {
    AppCall::LoadingScreenShowWithTitle(levelFile, title, subtitle);
  } else {
    AppCall::LoadingScreenShow(levelFile);
  }
  AppCall::ScreenFlush();
}

void VidedududFrontEnd::FELogic_AppStart() {
  GRCheckFileForCmd();
  // Joining is tested before hosting, so it wins if both flags are set.
  if (g_gamerangerJoining) {
    AppCall::ScreenActivate("Background");
    AppCall::ScreenActivate("DirectConnection");
    AppCall::ScreenActivate("IPConnect");
    AppCall::StatsSetLastGameType(kStatsMatchmaking);
  } else if (g_gamerangerHosting) {
    AppCall::ScreenActivate("Background");
    AppCall::ScreenActivate("DirectConnection");
    AppCall::StatsSetLastGameType(kStatsMatchmaking);
  } else {
    activateMenu();
  }
  AppCall::ScreenFlush();

  PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  // No profile manager counts as no profiles, which leads to the NewProfile screen. A count above
  // 0 also proves that profiles is not null in the next test.
  const unsigned long count = profiles ? profiles->ProfileGetCount() : 0;
  if (count > 0 && !profiles->ProfileIsValid()) {
    AppCall::SetFirstProfileCurrent();
  } else if (count == 0) {
    // The return screen and the disabled cancel are set up before the screen is activated, so a
    // player without a profile cannot back out of making one.
    AppCall::ScreenSetReturn("NewProfile", "NewMainMenu");
    AppCall::NewProfileEnableCancel(false);
    AppCall::ScreenActivate("NewProfile");
  }

  showCapabilityWarning();

  // The music normally starts from the intro's callback. When the intro is skipped no callback
  // comes, so it is started here.
  if (g_skipIntroMovie) {
    AppCall::MusicStartFE();
  } else {
    AppCall::AnimaticStart(kIntro, -1, false, false, true, AnimaticCallback);
  }
  // Cleared after use, so that one request skips one intro.
  g_skipIntroMovie = false;
}

void VidedududFrontEnd::FELogic_GameOver() {
  // Set before the result is looked at, so Stats leads back to the main menu whichever case shows
  // it.
  AppCall::ScreenSetReturn("Stats", "NewMainMenu");
  AppObj* app = AppObj::Instance();
  if (!app) return;
  const GameResult& result = app->GetGameResult();
  switch (result.gameType) {
    case kGameCampaign:
      // The campaign resumes only after a success outside the tutorial with a level still in
      // range. Of 15 levels, current level 15 resumes, while 16 goes to the menu.
      if (AppCall::CampaignName() != "tutorial" && result.GetScenarioSuccess() &&
          AppCall::CampaignCurrentLevel() <= AppCall::CampaignNumLevels()) {
        AppCall::ResumeCampaign();
      } else {
        activateMenu();
      }
      break;
    case kGameSkirmish:
      AppCall::ScreenActivate("Background");
      AppCall::StatsSetLastGameType(kStatsSkirmish);
      AppCall::ScreenActivate("Stats");
      break;
    case kGameMultiplayer: {
      AppCall::ScreenActivate("Background");
      // Outcomes 1, 2 and 3 as the statistics screen counts them.
      static constexpr int kStatsOfOutcome[] = {-1, 3, 2, 4};
      // The check guards the table index, whose entry 0 is only filler. Outcome 1 gives type 3, 2
      // gives 2 and 3 gives 4; another outcome keeps the previous type, and Stats is still shown.
      if (result.multiplayerOutcome >= 1 && result.multiplayerOutcome <= 3) {
        AppCall::StatsSetLastGameType(kStatsOfOutcome[result.multiplayerOutcome]);
      }
      AppCall::ScreenActivate("Stats");
      break;
    }
    default:
      dbTracef("FELogic_GameOver: Error: No game type specified.");
      activateMenu();
      break;
  }
}

void VidedududFrontEnd::SetDefaultLevel() {
  const std::vector<LevelListEntry> levels = AppCall::LevelManagerMultiplayerLevels();
  // The rubric changes even when there is no level to choose, in which case the settings keep
  // their current level.
  AppCall::SetRubric(kFrontEndRubricSkirmish);
  if (levels.empty()) return;
  LevelSummary level;
  if (!AppCall::LevelManagerSummary(levels.front().second, &level)) return;
  if (GameSettings* settings = GameSettings::Instance()) settings->setLevel(level.hash, level.playerCount);
}

void VidedududFrontEnd::AnimaticCallback() { AppCall::MusicStartFE(); }

void Lobby_AutoFillGameSettings() {
  GameSettings* settings = GameSettings::Instance();
  if (!settings) return;
  const GamePlayerInfo* first = settings->GetGPInfoFromPlayerID(0);
  // Read once before the loop, so the slots filled below share the id slot 0 had on entry, or 0
  // when there is no slot 0.
  const uint32_t networkId = first ? first->networkId : 0;
  const std::wstring profileName = profilePlayerName();
  const bool haveProfile = PlayerProfileMan::Instance() && PlayerProfileMan::Instance()->ProfileIsValid();
  for (unsigned long slot = 0; slot < settings->getMaxPlayers(); ++slot) {
    GamePlayerInfo* info = settings->GetGPInfoFromPlayerID(slot);
    if (!info) break;
    // Slot 0 becomes human whatever type it had, but keeps its old name when no valid profile
    // exists.
    if (slot == 0) {
      info->slotType = PST_Human;
      info->team = 0;
      if (haveProfile) info->SetFullName(profileName.c_str());
    } else if (info->slotType == PST_Open) {
      wchar_t name[GamePlayerInfo::NAME_SIZE];
      // The number is the slot index, so the first computer player is CPU1.
      std::swprintf(name, GamePlayerInfo::NAME_SIZE, L"CPU%lu", slot);
      info->slotType = PST_Computer;
      info->team = settings->findUnusedTeam();
      info->SetName(name);
    } else {
      // Slots that are neither first nor open keep all their fields, the network id included.
      continue;
    }
    info->networkId = networkId;
  }
}

void Lobby_AutoSetRaceFromLevel() {
  GameSettings* settings = GameSettings::Instance();
  LevelSummary level;
  if (!settings || !AppCall::LevelManagerSummary(settings->getLevel(), &level)) return;
  for (unsigned long slot = 0; slot < settings->getMaxPlayers(); ++slot) {
    GamePlayerInfo* info = settings->GetGPInfoFromPlayerID(slot);
    if (!info || (info->slotType != PST_Human && info->slotType != PST_Computer)) continue;
    // Races are matched by slot index. With races {2, 0}, slot 0 gets 2, slot 1 keeps its own race
    // because 0 sets nothing, and slot 2 lies beyond the list and is unchanged.
    if (slot < level.races.size() && level.races[slot] != 0) info->race = level.races[slot];
  }
}

void FrontEndInstall() {
  AppCall::FrontEndStartup.install(VidedududFrontEnd::StartupFrontend);
  AppCall::FrontEndShutdown.install(VidedududFrontEnd::ShutdownFrontend);
  AppCall::ShowLoadingScreen.install(VidedududFrontEnd::ShowLoadingScreen);
  AppCall::LoadScreenMaps.install(VidedududFrontEnd::LoadScreenMaps);
  AppCall::SetDefaultLevel.install(VidedududFrontEnd::SetDefaultLevel);
  AppCall::LobbyAutoFillGameSettings.install(Lobby_AutoFillGameSettings);
  AppCall::LobbyAutoSetRaceFromLevel.install(Lobby_AutoSetRaceFromLevel);
  AppCall::ScriptedFEStartup.install([](const char* file) { return ScriptedFE::startup(file); });
  AppCall::ScriptedFEShutdown.install(ScriptedFE::shutdown);
  AppCall::ScriptedFEActive.install(ScriptedFE::isActive);
  // Installed by name because the module table keeps its entries private to its own source file.
  // The signature given here must be exactly bool(), or the install is refused with a trace.
  AppSystemInstall<bool()>(CallName::VidedududFrontEnd_StartupInGameFrontend, VidedududFrontEnd::StartupInGameFrontend);
  AppSystemInstall<bool()>(CallName::VidedududFrontEnd_ShutdownInGameFrontend, VidedududFrontEnd::ShutdownInGameFrontend);
  AppCall::SetLevelByName.install([](const char* name) {
    GameSettings* settings = GameSettings::Instance();
    LevelSummary level;
    // The search is limited to the current game rubric, and the settings change only after the
    // level is found.
    if (!settings || !AppCall::LevelManagerFind(settings->getGameRubric(), name, &level)) return false;
    settings->setLevel(level.hash, level.playerCount);
    return true;
  });
}
