/*
 * Defines the application's call points into other systems, one object for each call, made of a
 * function signature, an owner's name as text and, for calls that return something, the answer
 * given while no owner is installed. The objects hold no logic: callers use them like functions,
 * so control passes through here to whatever the owner put in. The definitions have to keep the
 * exact signatures of their extern declarations in the header, or the file does not compile.
 */
#include "app/appcalls.h"

namespace AppCall {

AppSystem<void()> GameObjExitGame{"GameObj::ExitGame"};
AppSystem<void()> GameObjOnPreLoad{"GameObj::OnPreLoad"};
// The answer true lets a caller go on as if the game had started, so it is no proof that a game
// exists.
AppSystem<bool()> GameObjStartGame{"GameObj::StartGame", true};
AppSystem<void(int)> FrontEndStartup{"VidedududFrontEnd::StartupFrontend"};
AppSystem<void(int)> FrontEndShutdown{"VidedududFrontEnd::ShutdownFrontend"};
AppSystem<void(const char*, const wchar_t*, const wchar_t*)> ShowLoadingScreen{"VidedududFrontEnd::ShowLoadingScreen"};
AppSystem<void()> HideLoadingScreen{"LoadingScreenRenderer::HideScreen"};
AppSystem<void()> LoadScreenMaps{"VidedududFrontEnd::LoadScreenMaps"};
AppSystem<void()> SetDefaultLevel{"VidedududFrontEnd::SetDefaultLevel"};
AppSystem<bool(const char*)> ScriptedFEStartup{"ScriptedFE::startup", true};
AppSystem<void()> ScriptedFEShutdown{"ScriptedFE::shutdown"};
// A question about state answers false without an owner, so callers take the path for "not
// active".
AppSystem<bool()> ScriptedFEActive{"ScriptedFE::IsActive", false};
AppSystem<void()> LobbyAutoFillGameSettings{"Lobby_AutoFillGameSettings"};
AppSystem<void()> LobbyAutoSetRaceFromLevel{"Lobby_AutoSetRaceFromLevel"};
// Here 0 means that the load succeeded, unlike GetRubric below, where the same 0 means no game.
AppSystem<int(const char*)> LoadGame{"GameIO::loadGame", 0};
AppSystem<int()> GetRubric{"GameSettings::GetRubric", 0};
AppSystem<void(int)> SetRubric{"GameSettings::SetRubric"};
AppSystem<bool()> GameStarted{"GameSettings::Started", false};
AppSystem<void()> RestartSettings{"GameSettings::Restart"};
AppSystem<bool(const char*)> SetLevelByName{"GameSettings::setLevel", true};
AppSystem<std::string()> GetLevelFile{"GameSettings::GetLevelFile", ""};
AppSystem<void(int, int, int, const wchar_t*)> AddPlayer{"GameSettings::addPlayer"};
AppSystem<bool(const char*)> SetCampaign{"CampaignMan::SetCampaign", true};
AppSystem<void(const char*)> SetCampaignLevel{"Campaign::SetLevelName"};
AppSystem<void()> ResumeCampaign{"Campaign::ResumeCampaign"};
// On false the two strings are not to be read as loading texts.
AppSystem<bool(std::wstring*, std::wstring*)> CampaignLoadingTexts{"Campaign::GetLoadingTexts", false};
AppSystem<bool()> HasCurrentProfile{"PlayerProfileMan::HasCurrentProfile", false};
AppSystem<int()> ProfileCount{"PlayerProfileMan::GetProfileCount", 0};
// Without owners, creating a profile reports success while ProfileCount stays 0 and
// HasCurrentProfile stays false, so code must not repeat the creation until a profile shows up.
AppSystem<bool(const char*)> CreateProfile{"PlayerProfileMan::CreateProfile", true};
AppSystem<void()> SetFirstProfileCurrent{"MenuSupport::SetCurrentProfile"};
AppSystem<bool(const char*)> ProfileLoad{"PlayerProfileMan::ProfileLoad", true};
AppSystem<std::string()> ProfileSave{"PlayerProfileMan::ProfileSave", ""};
AppSystem<void()> RaceInit{"Race::Init"};
AppSystem<void()> RaceClear{"Race::Clear"};
AppSystem<void()> GameSpyIDSetup{"GameSpyID::Setup"};
AppSystem<bool(LuaConfig*)> AppLuaInitialize{"AppLua::Initialize", true};
AppSystem<void(LuaConfig*)> AppLuaShutdown{"AppLua::Shutdown"};
AppSystem<void(float)> AppLuaRun{"AppLua::Run"};
AppSystem<void(bool, int)> VR2BoxInitialize{"VR2Box::Initialize"};
AppSystem<void()> VR2BoxShutdown{"VR2Box::Shutdown"};
// The text in the braces can differ from the variable's name, as here, so look for an owner by
// both.
AppSystem<bool(int, std::wstring*)> KeyComboText{"KeyBindingList::findBindId", false};
// The argument is itself a function pointer: the call hands the hook over, it does not run it.
AppSystem<void(KeyBinderFunc)> SetKeyBinder{"UI::InterfaceElement::ms_keybinder"};
AppSystem<void()> RestoreDefaultKeyBindings{"AppObj::RestoreDefaultKeyBindings"};
AppSystem<void(unsigned int, SystemKeyFunc)> SetSystemKeyCB{"SysInput::SetSystemKeyCB"};
AppSystem<void(unsigned int)> RegionMouseEvent{"Region::MouseEvent"};
AppSystem<void(bool)> WindowClip{"SysInput::WindowClip"};
AppSystem<void(bool)> AcquireInput{"InputInterface::acquireInput"};
AppSystem<void(bool)> SetInputActive{"InputInterface::setActive"};
AppSystem<void(bool, int)> SoundLostFocus{"SoundManager::SoundLostFocus"};
AppSystem<void()> CameraResetPanStates{"CameraTuning::ResetPanStates"};
AppSystem<void()> MainUIResetKeys{"MainUI::resetKeys"};
AppSystem<void()> GameRendererCommandLineSetup{"gameRendererCommandLineSetup"};
AppSystem<void(bool)> QuickLoadSkipLMIP{"gQuickLoad_SkipIffHandleLMIP"};
AppSystem<void()> ImageEnableLowTex{"imageEnableLowTex"};
AppSystem<void()> TimerMapUpdate{"TimerMap::Update"};
AppSystem<void(bool)> TimerMapPause{"TimerMap::Pause"};
AppSystem<bool()> RecorderPlayingBack{"Recorder::IsPlayingBack", false};
AppSystem<void()> GRGameBegin{"GRGameBegin"};
AppSystem<void()> ApplyProfileGameOptions{"PlayerProfileGameOptions::Apply"};
// Both localiser calls answer true, so start-up and shut-down can pass without an owner.
AppSystem<bool()> LocalizerInitialize{"Localizer::Initialize", true};
AppSystem<bool()> LocalizerShutdown{"Localizer::Shutdown", true};

}  // namespace AppCall
