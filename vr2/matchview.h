#pragma once
// What the program does each frame while a match runs, beside the command interface (which
// draws the scene over the level's own backdrop): it sets up the command's camera from the
// viewport, hands the wheel to the camera's zoom, holds the camera tuning's pan states while the
// arrow keys are down (the interface's panning reads them with the screen edges) and plays the
// -input script.
void matchViewInstall();
