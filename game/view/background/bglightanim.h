#pragma once
// The background's light animation: an effect that is never drawn, whose colour is copied into
// the current background's light colour once a frame while it lives. A render-model event
// "playBgLightAnim,<effect>" (or the mission scripts) starts it; a new start replaces the
// playing effect, and the effect's death blackens the light once.
//
// It follows the scene's current background (gameRenderGetBackground) rather than holding
// one, so a background replaced during the game is never used after its deletion; with no
// background it leaves every light colour alone. Effects come through the view's effect calls
// (effects.h): until an effect manager fills them, nothing plays. Main thread only.

#include "game/players/gameeventsys.h"
#include "game/view/upcalls.h"

class BgLightAnim final : public GameEventSys::Listener {
 public:
  /// Creates the instance (replacing one that exists) and registers it with the game-event
  /// bus when there is one; true.
  static bool Startup();
  /// Unregisters and deletes the instance (the effect is left to the effect manager); true.
  static bool Shutdown();
  /// The instance; null outside its game row.
  static BgLightAnim* Instance();

  /// Destroys the playing effect and plays an invisible instance of that effect type.
  void Play(const char* effect);
  /// Copies the effect's colour into the background and advances it; after its death,
  /// blackens the light once and goes idle. elapsed is not read.
  void Update(float elapsed);
  /// Plays the effect named after "playBgLightAnim," in a render-model event's text.
  void OnEvent(const GameEventSys::Event& event) override;

  EffectHandle effect() const { return m_effect; }

 private:
  EffectHandle m_effect = kInvalidEffect;
};
