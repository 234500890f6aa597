#pragma once
// What the program does each frame while a match runs, beside the command interface: it shows
// the bundled backdrop, sets up the command's camera from the viewport, hands the wheel to the
// camera's zoom and holds the camera tuning's pan states while the arrow keys are down (the
// interface's panning reads them with the screen edges and draws the scene).
void matchViewInstall();
