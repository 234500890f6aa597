#pragma once
// Effects that belong to the sky rather than to the world: a script plays an effect "on the
// background" in a fixed direction, and at every camera step the effect is placed in that
// direction at three quarters of the camera's far clip from the eye, so it never comes nearer
// however the camera moves. Scripts name the effects by their entry's position plus 1 (0 is
// none); an entry whose effect ended is reused by the next effect.
//
// One instance per game (the game row "BackgroundFX"); its updater runs as the camera
// command's external update. Effects come through the view's effect calls (effects.h). Main
// thread only; nothing here fails.

#include <memory>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/upcalls.h"

class BackgroundFX {
 public:
  struct Entry {
    EffectHandle effect = kInvalidEffect;
    vector3 direction;
    matrix3 orientation;
    bool alive = false;
  };

  /// Creates the instance unless one exists; true when it created one.
  static bool Startup();
  /// Destroys the instance and its updater (the effects are left to the effect manager); true.
  static bool Shutdown();
  /// The instance; null outside a game.
  static BackgroundFX* Instance();

  /// The camera command's external update that places the effects.
  CameraCommandExtUpdate* GetUpdater();
  /// Plays the effect type in direction (normalised; +z when zero) with the orientation and
  /// scale, hidden until the next camera step; its number, or 0 when it cannot be made.
  unsigned AddFX(const char* name, const vector3& direction, const matrix3& orientation, float scale);
  /// Places every live effect around the camera; forgets the ones that ended.
  void Update(const Camera& camera);
  /// Stops (lets finish) or destroys the effect of that number; nothing for 0, a number past
  /// the entries or an entry not alive.
  void StopFX(unsigned index);
  void DestroyFX(unsigned index);

  const std::vector<Entry>& entries() const { return m_entries; }

  BackgroundFX();
  ~BackgroundFX();
  BackgroundFX(const BackgroundFX&) = delete;
  BackgroundFX& operator=(const BackgroundFX&) = delete;

 private:
  Entry* live(unsigned index);

  std::vector<Entry> m_entries;
  std::unique_ptr<CameraCommandExtUpdate> m_updater;
};

/// The game row "BackgroundFX": its start-up and shut-down, with the updater added to and
/// removed from the camera command when there is one.
bool backgroundFXStartupRow();
bool backgroundFXShutdownRow();
