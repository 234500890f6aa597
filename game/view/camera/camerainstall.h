#pragma once
// Puts the game camera into the program: the command into the game's module row "CameraCommand" and the scene frame (the viewer takes
// its camera by itself), the tuning's clip distances and field of view into the renderer, the
// focus on the fleet after a load and when a match's fleets are placed, and the level's focus points
// into the world. The program's composition root calls it once, after the simulation's
// install, and fills the scene frame's camera slot with cameraCommandFillSceneUpCalls, the
// world's view-field slot and the scripting start-up's camera tuning with cameraFillUpCalls
// and the match's focus with cameraFillSessionUpCalls.
void cameraCommandInstall();

struct LuaUpCalls;
struct SceneFrameUpCalls;
struct SessionUpCalls;
struct WorldUpCalls;
/// The scene frame's per-frame step of the camera command (nothing outside a game).
void cameraCommandFillSceneUpCalls(SceneFrameUpCalls& scene);
/// The view's field for the objects' closest zoom distance, and the game camera with its
/// position for render interpolation.
void cameraFillUpCalls(WorldUpCalls& world);
/// Only what the world reads of a camera it is handed: its position and view matrix (a program
/// that draws with a camera of its own).
void cameraFillViewUpCalls(WorldUpCalls& world);
/// The match's focus on the local player's fleet after a load and when its fleets are placed.
void cameraFillSessionUpCalls(SessionUpCalls& session);
/// The camera tuning: its start-up, the load of "data:ui/camera.lua" and its shut-down.
void cameraFillUpCalls(LuaUpCalls& lua);
struct SquadronsUpCalls;
/// A camera focused on a ship that goes inside its carrier moves to the carrier.
void cameraFillUpCalls(SquadronsUpCalls& squadrons);
