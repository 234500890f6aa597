#pragma once
// Battle chatter in the program: the game row's handler, the profile's chatter frequency, and
// the surroundings the handler asks of the interface (hot-key groups, the builders that accept
// docking, the interface sounds and the game's rubric).

/// Installs the named calls and hands the handler the program's surroundings.
void chatterInstall();
