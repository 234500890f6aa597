#pragma once
// The battle scars of one object drawn through a render model, as its visual sees them: the
// visual owns one (made through ViewUpCalls::makeBattleScars; none while no scar system is
// installed) and drives it from its update, its health changes and its save. The ship effects
// implement it. Drawing only: nothing here writes simulation state. Main thread only.

class Camera;
class SaveGameData;

class BattleScarOwner {
 public:
  virtual ~BattleScarOwner() = default;
  /// Per drawn frame with the render time: moves the scars with their joints and queues them
  /// for drawing while the object is seen closely enough.
  virtual void updateBattleScars(const Camera& camera, float renderTime) = 0;
  /// The object's health changed: a repair heals scars.
  virtual void onHealthChange() = 0;
  /// The object's scar lists in an ordinary save; false fails the save or the load.
  virtual bool save(SaveGameData* data) const = 0;
  virtual bool restore(SaveGameData* data) = 0;
  /// Once the whole game is read.
  virtual void postRestore() = 0;
  /// Destroys every scar (the object leaves the game).
  virtual void removeAllScars() = 0;
  /// Ends the effects burning on the scars.
  virtual void removeBattleScarFX() = 0;
  /// Queues and draws the object's scars at once (ships in hyperspace, each with its clip plane).
  virtual void directRender(const Camera& camera) = 0;
};
