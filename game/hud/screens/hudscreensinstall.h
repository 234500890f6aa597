#pragma once
// The in-game screens of this folder join the program: their types with the screen factory,
// the main game screen's chat and taskbar keys, the taskbar's backdrop under the wide-screen
// bars, and the subtitle screen's name for the scripts that disable the interface.

struct HudUpCalls;
struct WidgetsUpCalls;

/// Registers "BuildQueueMenu", "ChatScreen", "NewTaskbar", "SpeechRecall" and "SubtitleScreen"
/// with the screen factory.
void hudScreensInstall();
/// The chat key opens the chat screen, the taskbar key steps the taskbar's phase; the chat
/// screen reaches the taskbar's chat button; the taskbar's backdrop follows the bars.
void hudScreensFillHudUpCalls(HudUpCalls& hud);
/// The subtitle screen stays enabled when scripts disable the interface.
void hudScreensFillWidgetsUpCalls(WidgetsUpCalls& widgets);
