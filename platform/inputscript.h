#pragma once
// A script of the mouse and keys per frame, which plays the game unattended (the program's and
// simrun's -input). Each line "<frame> <x> <y> <left> <right> [<key>...]" (a '#' starts a
// comment) holds from that frame on: the cursor at (x, y) in normalised window units (y up),
// the left and right buttons down (1) or up (0), and the keys held (the game's key codes, 0 to
// 255). The frames of the lines rise. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

/// What the script holds from one frame on.
struct InputScriptStep {
  uint32_t frame = 0;
  float x = 0.5f, y = 0.5f;
  bool left = false, right = false;
  std::vector<int> keys;
};

class InputScript {
 public:
  /// Reads the script from path, replacing the steps; false with a message naming the file and
  /// line when it cannot be read, a line is not of the form above, or the frames do not rise.
  bool load(const std::string& path, std::string& error);
  /// The step in force at frame (the cursor centred and nothing held before the first line).
  /// Frames asked for do not go back until rewind.
  const InputScriptStep& at(uint32_t frame);
  /// Starts again from the first line.
  void rewind();
  /// The frame of the last line; 0 for a script without lines.
  uint32_t lastFrame() const { return m_steps.empty() ? 0 : m_steps.back().frame; }

 private:
  std::vector<InputScriptStep> m_steps;
  size_t m_next = 0;
  InputScriptStep m_held;
};

/// Queues the window's own events that take the system input from before to now: a relative
/// motion onto now's cursor when the virtual cursor is elsewhere (so it is sent again while it
/// is not there yet), then the buttons and keys that changed. The event pump of the next frame
/// delivers them as it delivers the player's. The wheel's codes 3 and 5 turn the wheel one step
/// when they come to be held; other codes that no keyboard key gives are left out.
void inputScriptPost(const InputScriptStep& before, const InputScriptStep& now);
