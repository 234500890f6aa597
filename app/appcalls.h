#pragma once
// The named calls of the application into systems of higher layers or not yet built; each is
// an entry of the registry in app/appsystems.h, installed by its owner. Names are the
// owners' function names; the comment gives the stand-in's answer where it is not success.

#include <string>

#include "app/appsystems.h"

class LuaConfig;

/// The user interface's key-binder hook: writes format with the key text of bindId into out.
using KeyBinderFunc = void (*)(int bindId, const wchar_t* format, wchar_t* out, unsigned long outLength);
/// A system-key callback of the system input, with the key code.
using SystemKeyFunc = void (*)(unsigned int key);

namespace AppCall {

// Game object.
extern AppSystem<void()> GameObjExitGame;
extern AppSystem<void()> GameObjOnPreLoad;
extern AppSystem<bool()> GameObjStartGame;
// Front end and loading screen; the code tells the front end why it starts or stops.
extern AppSystem<void(int)> FrontEndStartup;
extern AppSystem<void(int)> FrontEndShutdown;
/// Level file (null: none) and the two loading texts (null: none).
extern AppSystem<void(const char*, const wchar_t*, const wchar_t*)> ShowLoadingScreen;
extern AppSystem<void()> HideLoadingScreen;
extern AppSystem<void()> LoadScreenMaps;
extern AppSystem<void()> SetDefaultLevel;
extern AppSystem<bool(const char*)> ScriptedFEStartup;
extern AppSystem<void()> ScriptedFEShutdown;
extern AppSystem<bool()> ScriptedFEActive;  ///< stand-in: false
extern AppSystem<void()> LobbyAutoFillGameSettings;
extern AppSystem<void()> LobbyAutoSetRaceFromLevel;
// Save games: 0 when the load succeeded.
extern AppSystem<int(const char*)> LoadGame;
// Game settings.
extern AppSystem<int()> GetRubric;     ///< stand-in: 0, no game
extern AppSystem<void(int)> SetRubric;
extern AppSystem<bool()> GameStarted;  ///< stand-in: false
/// Restarts the settings with the default game rules.
extern AppSystem<void()> RestartSettings;
/// Looks the level up by name among the levels of the settings' source and sets it.
extern AppSystem<bool(const char*)> SetLevelByName;
extern AppSystem<std::string()> GetLevelFile;  ///< stand-in: "", no level
/// Slot, network id, player type, name.
extern AppSystem<void(int, int, int, const wchar_t*)> AddPlayer;
// Campaigns.
extern AppSystem<bool(const char*)> SetCampaign;
extern AppSystem<void(const char*)> SetCampaignLevel;
extern AppSystem<void()> ResumeCampaign;
/// The current campaign level's two loading texts; stand-in: false, none set.
extern AppSystem<bool(std::wstring*, std::wstring*)> CampaignLoadingTexts;
// Player profiles.
extern AppSystem<bool()> HasCurrentProfile;  ///< stand-in: false
extern AppSystem<int()> ProfileCount;        ///< stand-in: 0
extern AppSystem<bool(const char*)> CreateProfile;
extern AppSystem<void()> SetFirstProfileCurrent;
extern AppSystem<bool(const char*)> ProfileLoad;
/// Saves the current profile; its folder name, or "" (the stand-in) when there is none.
extern AppSystem<std::string()> ProfileSave;
// Application set-up.
extern AppSystem<void()> RaceInit;
extern AppSystem<void()> RaceClear;
extern AppSystem<void()> GameSpyIDSetup;
extern AppSystem<bool(LuaConfig*)> AppLuaInitialize;
extern AppSystem<void(LuaConfig*)> AppLuaShutdown;
/// Runs the application's Lua rules with a step in seconds.
extern AppSystem<void(float)> AppLuaRun;
extern AppSystem<void(bool, int)> VR2BoxInitialize;
extern AppSystem<void()> VR2BoxShutdown;
// Keys and input.
/// The key-combination text of the binding of a bind id; stand-in: false, no binding.
extern AppSystem<bool(int, std::wstring*)> KeyComboText;
extern AppSystem<void(KeyBinderFunc)> SetKeyBinder;
extern AppSystem<void()> RestoreDefaultKeyBindings;
extern AppSystem<void(unsigned int, SystemKeyFunc)> SetSystemKeyCB;
extern AppSystem<void(unsigned int)> RegionMouseEvent;
extern AppSystem<void(bool)> WindowClip;
extern AppSystem<void(bool)> AcquireInput;
extern AppSystem<void(bool)> SetInputActive;
extern AppSystem<void(bool, int)> SoundLostFocus;
extern AppSystem<void()> CameraResetPanStates;
extern AppSystem<void()> MainUIResetKeys;
// Command-line switches of other systems.
extern AppSystem<void()> GameRendererCommandLineSetup;
extern AppSystem<void(bool)> QuickLoadSkipLMIP;
extern AppSystem<void()> ImageEnableLowTex;
// Game timers and the recorder.
extern AppSystem<void()> TimerMapUpdate;
extern AppSystem<void(bool)> TimerMapPause;
extern AppSystem<bool()> RecorderPlayingBack;  ///< stand-in: false
// The matchmaking service and the profile's game options.
extern AppSystem<void()> GRGameBegin;
extern AppSystem<void()> ApplyProfileGameOptions;
// The localiser's start and stop (row "Localizer").
extern AppSystem<bool()> LocalizerInitialize;
extern AppSystem<bool()> LocalizerShutdown;

}  // namespace AppCall
