#pragma once
// The sound manager in the program: its start-up row's calls, the task "SoundTask", the game
// rows' music and driver calls, the profile's volumes, and the world's, the view's, the fleet
// files' and the interface's sound calls, all answered by the sound manager while it exists.

struct FleetCalls;
struct HudUpCalls;
struct ViewUpCalls;
struct WorldUpCalls;

/// Installs the named calls, the ship definitions' patch loading and the interface's sound view.
void soundInstall();
void soundFillWorldUpCalls(WorldUpCalls& world);
void soundFillViewUpCalls(ViewUpCalls& view);
/// A fleet arriving at its start point switches speech off (the first completed arrival
/// switches it on again).
void soundFillFleetCalls(FleetCalls& fleets);
/// The heads-up frame's listener call: the drawn camera is the listener.
void soundFillHudUpCalls(HudUpCalls& hud);
