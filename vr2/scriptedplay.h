#pragma once
// The program played unattended: "-input <file>" plays a script of the mouse and keys
// (platform/inputscript.h) through the window's own events while a match runs, frame 1 being
// the match's first frame (a line's input arrives with the next frame's events), and the
// program ends after the frame of the script's last line. "-frames <folder>" writes the picture
// of each such frame as "frame%05u.tga" into the folder, with "-every <n>" only of the frames
// whose number is a multiple of n, and with "-from <f>" only of frame f and those after it (a
// picture costs the program more than drawing its frame). Each frame of a script advances the clock by a fixed 10 ms.

#include <string>

/// Reads the options (before the program moves to its working folder, since the names may be
/// relative to where it was started); false, with the reason, when -input names a script that
/// cannot be read or -frames lacks -input. Without -input nothing is played.
bool scriptedPlaySetup(std::string& error);
/// At the start and the end of a match.
void scriptedPlayBegin();
void scriptedPlayEnd();
/// Each frame of a match, once.
void scriptedPlayFrame();
