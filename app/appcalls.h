#pragma once
// The named calls of the application into systems of higher layers or not yet built; each is
// an entry of the registry in app/appsystems.h, installed by its owner. Names are the
// owners' function names; the comment gives the stand-in's answer where it is not success.

#include <map>
#include <memory>
#include <string>

#include "app/appsystems.h"
#include "app/screenmap.h"
#include "core/filepath.h"
#include "core/initlist/initlist.h"
#include "core/md5.h"
#include "platform/platinterface.h"

class LuaConfig;
class LuaLibrary;
class Task;
/// A region of the in-game interface's region tree.
struct region;
/// Called when an animatic ends.
using AnimaticDoneFunc = void (*)();

/// The font system's map from font name to font file name.
using FontNameMap = std::map<std::string, std::string>;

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
// The front end's choice of the first profile as the current one.
extern AppSystem<void()> SetFirstProfileCurrent;
// Application set-up.
/// Reads the race table; false (with the start-up failure reason set) when it cannot.
extern AppSystem<bool()> RaceInit;
extern AppSystem<void()> RaceClear;
extern AppSystem<void()> GameSpyIDSetup;
extern AppSystem<bool(LuaConfig*)> AppLuaInitialize;
extern AppSystem<void(LuaConfig*)> AppLuaShutdown;
/// Runs the application's Lua rules with a step in seconds.
extern AppSystem<void(float)> AppLuaRun;
extern AppSystem<void(bool, int)> VR2BoxInitialize;
extern AppSystem<void()> VR2BoxShutdown;
// Keys and input.
extern AppSystem<void(KeyBinderFunc)> SetKeyBinder;
/// The region system's accelerators: removes every sequence of a region; appends one (event,
/// bind id, argument, key count, keys, action) and answers its index (stand-in: 0).
extern AppSystem<void(region*)> RegRemoveAllAccelaratorSequences;
extern AppSystem<int(region*, KeyEvent, int, int, int, const int*, const std::string&)> RegAddAccSeqArray;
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
// The matchmaking service.
extern AppSystem<void()> GRGameBegin;
// What the profile's game options set: volumes of effects, speech, music and the interface;
// the battle chatter's frequency modifier (256 stands for 1); vertical sync; whether a game
// runs (stand-in: false); the gameplay switches; the order feedback's fade range (stand-ins:
// 0) and fade; shadows, the reduced hyperspace effect, battle scars, light level of detail,
// goblins and automatic level-of-detail scaling.
extern AppSystem<void(float)> SoundSetSFXVolume;
extern AppSystem<void(float)> SoundSetSpeechVolume;
extern AppSystem<void(float)> SoundSetMusicVolume;
extern AppSystem<void(float)> UISoundSetVolume;
extern AppSystem<void(unsigned int)> SoundSetChatterFrequency;
extern AppSystem<void(bool)> GraphicsSetVSync;
extern AppSystem<bool()> GameObjIsRunning;
extern AppSystem<void(bool)> SetUseNLips;
extern AppSystem<void(bool)> MainUIEnableMousePanning;
extern AppSystem<void(bool)> MainUISetMilitary;
extern AppSystem<void(bool)> MainUIEnableRightClickMenu;
extern AppSystem<int()> OrderFeedbackMinFade;
extern AppSystem<int()> OrderFeedbackMaxFade;
extern AppSystem<void(int)> OrderFeedbackSetFade;
extern AppSystem<void(int)> GraphicsSetNumShadows;
extern AppSystem<void(bool)> GraphicsSetReducedHyperspace;
extern AppSystem<void(bool)> BattleScarsEnable;
extern AppSystem<void(int)> SetLightLOD;
extern AppSystem<void(bool)> GoblinsEnable;
extern AppSystem<void(bool)> AutoLODEnable;
// The localiser's start and stop (row "Localizer").
extern AppSystem<bool()> LocalizerInitialize;
extern AppSystem<bool()> LocalizerShutdown;
// The data tree: the program's built-in file source; stand-in: none.
extern AppSystem<std::shared_ptr<FilePath::Source>()> BuiltinSourceCreate;
// The application's Lua rules and the campaign system.
extern AppSystem<void(LuaConfig*)> LuaRuleSystemInit;
extern AppSystem<void()> LuaRuleSystemShutdown;
extern AppSystem<void(float)> LuaRuleSystemRunRules;
extern AppSystem<void()> CampaignInitialize;
extern AppSystem<void()> CampaignShutdown;
extern AppSystem<void()> CampaignClose;
extern AppSystem<void(const char*)> CampaignStart;
// The screenshot functions, bound by the library "luaappmisc".
extern AppSystem<void(LuaLibrary&, LuaConfig&)> ScreenShotBindToLua;
// The movie recorder, as scripts drive it: name and frame rate, type, over-exposure, folder.
extern AppSystem<void(const char*, float)> MovieRecorderStart;
extern AppSystem<void()> MovieRecorderStop;
extern AppSystem<void(int)> MovieFileType;
extern AppSystem<void(bool)> MovieOverExpose;
extern AppSystem<void(const char*)> MovieOutputDirectory;
// The window service and the game renderer front: instance handle and class title; the
// load flag; instance, window title and class title.
extern AppSystem<bool(unsigned int, const char*)> WindowRegisterInstance;
extern AppSystem<bool(unsigned int)> GameRendererLoad;
extern AppSystem<bool(unsigned int, const char*, const char*)> GameRendererOpenWindow;
extern AppSystem<bool()> GameRendererAttachToWindow;
extern AppSystem<bool()> GameRendererDetachFromWindow;
extern AppSystem<bool()> GameRendererCloseWindow;
/// The renderer's width and height in pixels; stand-ins: 800 and 600.
extern AppSystem<unsigned int()> GameRendererGetWidth;
extern AppSystem<unsigned int()> GameRendererGetHeight;
// Sound: the sound root folder, a flag; the sound task object (stand-in: none).
extern AppSystem<bool(const char*, bool)> SoundManagerInitialize;
extern AppSystem<void()> SoundManagerShutdown;
extern AppSystem<Task*()> SoundTaskStartup;
extern AppSystem<void()> SoundTaskShutdown;
// Debug drawing, input, the lobby.
extern AppSystem<void()> DebugRenderRegister;
extern AppSystem<void()> DebugRenderUnregister;
extern AppSystem<bool()> InputInitialize;
extern AppSystem<bool()> InputDenitialize;
extern AppSystem<void(float*, float*)> InputGetCursorPosition;
extern AppSystem<bool()> SysInputInitialize;
extern AppSystem<void()> LobbyInitialize;
extern AppSystem<void()> LobbyShutdown;
// Fonts: the screen size, the font name map (null: none), a bitmap font by name.
extern AppSystem<void(unsigned int, unsigned int)> FontSetResolution;
extern AppSystem<void(const FontNameMap*)> FontSetFontNameMap;
extern AppSystem<bool(const char*)> FontLoadBitmapFont;
// The region system's per-frame work, with the frame's time.
extern AppSystem<void(float)> RegionUpdate;
extern AppSystem<void(float)> RegionDraw;
// The user interface's style sheets and screen manager.
extern AppSystem<bool()> StyleSheetCreate;
extern AppSystem<bool()> StyleSheetDestroy;
extern AppSystem<bool()> ScreenManagerCreate;
extern AppSystem<bool()> ScreenManagerDestroy;
// Effects and the tuning values they take: count floats of the named value; stand-in: false.
extern AppSystem<bool()> FXManagerInitialize;
extern AppSystem<bool()> FXManagerShutdown;
extern AppSystem<void(float)> FXSetAlternateFOV;
extern AppSystem<void(float)> FXSetFadePointDistance;
extern AppSystem<void(float)> FXSetMaxPointDistance;
extern AppSystem<void(float, float, float)> FXSetWind;
extern AppSystem<bool(const char*, float*, int)> TweakGetValue;

// Save images: what the chunk kinds ask of the world's types (a selection, an object id, a
// random stream's five-word state) and the steps that list unsaved objects before a save.
/// A new empty selection, owned by the field it is stored in; stand-in: none.
extern AppSystem<void*()> SelectionCreate;
extern AppSystem<bool(void*, SaveGameData*, SaveType)> SelectionSave;
extern AppSystem<bool(void*, SaveGameData*)> SelectionRestore;
/// The number of entries of a selection; stand-in: 0.
extern AppSystem<unsigned(const void*)> SelectionCount;
/// Appends count objects to a selection, in order, each as push_back would: a load hands over
/// a saved selection's entries at once, so that the member a few entries ahead can be asked for
/// while the current one is added.
extern AppSystem<void(void*, void* const*, unsigned)> SelectionPushBack;
/// An object id's value, and the value a load gives it (false: the id cannot be given out,
/// which fails the load).
extern AppSystem<unsigned(const void*)> SobIDGet;
extern AppSystem<bool(void*, unsigned)> SobIDSetLoadID;
/// A random stream's five state words, out and in.
extern AppSystem<void(const void*, uint32_t*)> RandomParametersGet;
extern AppSystem<void(void*, const uint32_t*)> RandomParametersSet;
/// List the unlisted objects a save must hold (deterministic bodies, weapon fire in flight).
extern AppSystem<void()> PhysicsAddMissingSaveObjects;
extern AppSystem<void()> UniverseAddMissingSaveObjects;

// Game rules, levels, the recorder and the network session, for the game settings and options.
/// The rule set's name, Lua file and archive path; stand-in: false, no such rule set.
extern AppSystem<bool(const MD5Hash&, std::string*, std::string*, std::string*)> GameRulesGetDescription;
/// Restarts the level lists from the levels and the profile levels folders.
extern AppSystem<void(const char*, const char*)> LevelManagerRestart;
/// The level's description; stand-in: none.
extern AppSystem<const void*(const MD5Hash&)> LevelManagerGetLevel;
/// The local player's slot of a game played back; stand-in: 0.
extern AppSystem<int()> RecorderLocalPlayerID;
/// The local machine's id in the network session; stand-in: 0.
extern AppSystem<unsigned()> SessionLocalID;
// Unit caps: indices of the unit-cap family lists (-1: no such name) and the race table.
extern AppSystem<int(const char*)> UnitCapsFamilyIndex;
extern AppSystem<int(const char*)> UnitCapsShipTypeIndex;
/// A race's index by name; stand-in: -1, no such race.
extern AppSystem<int(const char*)> RaceGetIdFromName;
extern AppSystem<int()> RaceGetRaceCount;

// The game object's save and load, the world and the camera, for the game saver.
/// Writes the game object's chunk and runs the module list's save walk.
extern AppSystem<bool(SaveGameData*, SaveType)> GameObjSave;
/// Creates the game object, reads its chunk and runs the module list's restore walk.
extern AppSystem<bool(SaveGameData*)> GameObjLoadGame;
/// Whether a game world exists; stand-in: false.
extern AppSystem<bool()> UniverseExists;
extern AppSystem<void()> CameraFocusOnFleet;
/// Destroys a selection made by SelectionCreate.
extern AppSystem<void(void*)> SelectionDestroy;

// The front end's screens, sound and cursor, reached until the interface exists through the
// stand-ins of app/frontendstandin.h. Screens are named; a map is a list of screens.
extern AppSystem<void(const ScreenMap&)> ScreenMapLoad;
extern AppSystem<void(const ScreenMap&)> ScreenMapUnload;
extern AppSystem<void(const ScreenMap&)> ScreenMapActivate;
extern AppSystem<void()> ScreenUnloadAll;
extern AppSystem<void()> ScreenPopAll;
extern AppSystem<void()> ScreenFlush;
extern AppSystem<void(const char*)> ScreenActivate;
/// Screen, and the screen it returns to.
extern AppSystem<void(const char*, const char*)> ScreenSetReturn;
extern AppSystem<void(int)> StatsSetLastGameType;
extern AppSystem<void(bool)> NewProfileEnableCancel;
/// Text, style and the identifier of a message the player may hide (null: none).
extern AppSystem<void(const wchar_t*, int, const char*)> ErrorMessageShow;
extern AppSystem<void()> ErrorMessageDisconnectSlots;
/// File, index, three flags and the end handler.
extern AppSystem<void(const char*, int, bool, bool, bool, AnimaticDoneFunc)> AnimaticStart;
extern AppSystem<void()> MusicStartFE;
/// Level file; with the title and subtitle.
extern AppSystem<void(const char*)> LoadingScreenShow;
extern AppSystem<void(const char*, const wchar_t*, const wchar_t*)> LoadingScreenShowWithTitle;
extern AppSystem<void(int)> CursorSetType;
/// Enables the main game region and makes it visible.
extern AppSystem<void()> MainRegionEnable;
/// The rendering table's canUse of a capability; the high-quality hyperspace flag. Stand-ins: true.
extern AppSystem<bool(int)> RndCanUse;
extern AppSystem<bool()> RndHighQualityHS;
extern AppSystem<void()> GRGameAbort;
extern AppSystem<void()> LobbyChatDisconnect;
// Campaign, levels, rules and recordings asked by the front end and its script.
extern AppSystem<std::string()> CampaignName;     ///< stand-in: "", none open
extern AppSystem<int()> CampaignCurrentLevel;     ///< stand-in: 0
extern AppSystem<int()> CampaignNumLevels;        ///< stand-in: 0
extern AppSystem<void(int)> CampaignSetLevelIndex;
/// The multiplayer levels; stand-in: none.
extern AppSystem<std::vector<LevelListEntry>()> LevelManagerMultiplayerLevels;
/// The level of a name among the levels of a source (a rubric); stand-in: false, none.
extern AppSystem<bool(int, const char*, LevelSummary*)> LevelManagerFind;
/// The level of an id; stand-in: false, none.
extern AppSystem<bool(const MD5Hash&, LevelSummary*)> LevelManagerSummary;
/// The id of the rule set named so (case ignored); stand-in: false, none.
extern AppSystem<bool(const char*, MD5Hash*)> GameRulesGetGuid;
extern AppSystem<void(const char*, bool)> RecorderLoadRecordedGame;

}  // namespace AppCall
