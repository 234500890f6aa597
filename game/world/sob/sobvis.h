#pragma once
// The visual companion of a space object, made by the scene's object factory: what the object
// needs of it. The scene's visual classes implement it; the object owns its companion.

#include "app/savegame/saveobject.h"

class Camera;

class SobVis {
 public:
  virtual ~SobVis() = default;
  /// Sets the companion up once its object is complete.
  virtual void init() = 0;
  /// The object's health changed by delta.
  virtual void onHealthChange(float delta) = 0;
  virtual bool save(SaveGameData* data, SaveType type) = 0;
  virtual bool restore(SaveGameData* data) = 0;
  virtual void postRestore() = 0;
  /// Once per drawn frame while the object is, or just stopped being, drawn: the view camera,
  /// the render time, the frame's elapsed time and the viewing player's index.
  virtual void update(const Camera& /*camera*/, float /*time*/, float /*dt*/, int /*player*/) {}
  /// Starts the model's effect event of that name at a render-clock time, and stops it; the
  /// object's animation states call them. Visuals without effect events ignore them.
  virtual void startEffectEvent(const char* /*name*/, float /*time*/) {}
  virtual void stopEffectEvent(const char* /*name*/) {}
};
