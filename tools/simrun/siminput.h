#pragma once
// simrun's -input: a script of the mouse and keys per frame (platform/inputscript.h; the arrow
// keys pan) that plays the command interface over the scenario while -frames draws it. The camera command looks down on the squadrons placed at the
// start; the interface selects, drags band boxes and gives orders
// through the match's own order entry, and each order it gives is printed as
// "<frame> order <type>" beside the checksums.

#include <cstdint>
#include <string>

class Camera;

namespace SimInput {

/// Reads the script; false with a message naming the file and line when it cannot be read or a
/// line is not of the form above, or the frames do not rise.
bool load(const std::string& path, std::string& error);
/// Once the match has started: makes the camera command above the squadrons placed and the
/// interface for the first player, and puts the scripted input in place of the platform's.
void open();
/// The camera the frame is drawn from (null before open).
Camera* camera();
/// Applies the script's state of frame: cursor, buttons (press, hold, release), keys.
void apply(uint32_t frame);
/// Releases the interface and the camera command (before the match ends).
void close();

}  // namespace SimInput
