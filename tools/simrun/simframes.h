#pragma once
// The pictures of a simrun match: the game window and renderer opened on the X display, each
// frame drawn by the game's scene frame from one fixed camera above the fleets' start
// positions, looking down, or from a close camera above one ship that follows it (with -input
// the command interface's frame from its camera command),
// and written as "frame%05u.tga" into a folder. The camera is chosen
// once from the scenario, so the pictures of two runs are comparable. Drawing only reads the
// world: the checksums are the same with and without pictures.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scenario.h"

class Sob;

namespace SimFrames {

/// Opens the window and starts the renderer; false (the reason on standard error) when there
/// is no display or it cannot draw.
bool open(const std::string& folder, const std::vector<ScenarioFleet>& fleets);
/// From now on each frame is drawn from distance above the ship that ship() answers, looking
/// down with north up; while it answers null the camera stays where it was.
void follow(std::function<const Sob*()> ship, float distance);
/// From now on each frame plays the -input script's step and draws the command interface's
/// frame (the scene from its camera command with the heads-up layers) instead of the fixed
/// camera's scene alone.
void useInterface();
/// Draws the world as it is now and, when write, writes the picture of frame; false when the
/// file cannot be written.
bool draw(uint32_t frame, bool write);
/// Stops the renderer and closes the window (nothing when open failed).
void close();

}  // namespace SimFrames
