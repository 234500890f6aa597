#pragma once
// What the program does each frame while a match runs, until the in-game interface takes it
// over: it forwards the mouse motion, the wheel and the pan keys to the camera command and
// gives the main game region the 3-D scene from the command's camera to draw. The interface's
// camera control replaces it.
void matchViewInstall();
/// The main game region draws the scene from the command's camera.
struct HudUpCalls;
void matchViewFillHudUpCalls(HudUpCalls& hud);
