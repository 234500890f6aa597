#pragma once
// The in-game screens of this folder join the program: their types with the screen factory,
// and the main game screen's chat key.

struct HudUpCalls;

/// Registers "BuildQueueMenu" and "ChatScreen" with the screen factory.
void hudScreensInstall();
/// The chat key opens the chat screen.
void hudScreensFillHudUpCalls(HudUpCalls& hud);
