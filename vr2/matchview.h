#pragma once
// What the program does each frame while a match runs, until the in-game interface takes it
// over: it forwards the mouse motion, the wheel and the pan keys to the camera command and
// draws the 3-D scene from the command's camera, as a region covering the screen. The
// interface's main game screen replaces it.
void matchViewInstall();
