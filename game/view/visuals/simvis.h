#pragma once
// The game-wide parts of the visuals: the fog-of-war visuals switch (game row "FogOfWarVis")
// and SimVis (game row "SimVis"), which once per drawn frame updates the visuals of the objects
// that are, or just stopped being, drawn. visualsInstall puts both rows and the factory's makers
// into the program; the composition root fills the viewer's and the scene frame's slots with
// visualsFillViewUpCalls and visualsFillSceneUpCalls. Main thread only.

class Camera;
class Player;
class Universe;
struct SceneFrameUpCalls;
struct ViewUpCalls;

class FogOfWarVis {
 public:
  /// Creates the switch, on; false (the switch kept) when it exists.
  static bool Startup();
  /// Deletes it; false without one.
  static bool Shutdown();
  /// The switch, null outside a game.
  static bool* Instance();
  /// Whether fog-of-war visuals are on (on without a switch).
  static bool On();
};

class SimVis {
 public:
  static bool startup();
  static bool shutdown();
  /// The instance, null outside a game.
  static SimVis* i();
  /// Calls every visual's update with the camera, render time t, elapsed time dt and the
  /// viewing player's index: the viewer's render list, the objects that left it this frame and
  /// the world's new sleepers, each in list order (an object in two lists twice).
  void update(const Universe& universe, const Player* player, const Camera& camera, float t, float dt);
  /// Places the attached effects of the same visuals on their objects as drawn now, advancing
  /// nothing: for pictures drawn outside the game's frame clock (their frames take no time, so
  /// update leaves the effects where they were while the objects move on).
  void placeEffects(const Universe& universe, const Camera& camera);
};

/// Installs the rows "FogOfWarVis" and "SimVis" and the object factory's visual makers.
void visualsInstall();
/// The viewer's fog-of-war switch and mesh alpha.
void visualsFillViewUpCalls(ViewUpCalls& view);
/// The scene frame's per-frame visuals update.
void visualsFillSceneUpCalls(SceneFrameUpCalls& scene);
