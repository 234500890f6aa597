#pragma once
// LayMinesCommand: a squadron of mine layers visits a list of points and drops its mines at
// each, then keeps the field filled: when a mine it dropped leaves the world, the mine's
// dropping point is queued again. The two point makers fill a box or a sphere with points and
// share them out among several squadrons (the lay-mines order and the scripts use them); the
// sphere patterns are the game module "MineSpheres" (initialiseSpheres, shutdownSpheres).
//
// Runs inside the world step on every copy of a game; nothing here draws on a random stream.
// The point makers with no lists to fill make none, and a spacing of 0 or less is taken as
// 100 with one warning (the grid would be endless). A saved state outside 0 to 2 fails the load.

#include <cstdint>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/squadrons/command.h"
#include "game/world/sob/selection.h"

class LayMinesCommand : public Command, public Selection::Observer {
 public:
  enum State : int32_t { ChoosePoint = 0, Travel = 1, WaitToDrop = 2 };

  /// A command to mine points, in their order.
  LayMinesCommand(Squadron* squadron, const std::vector<vector3>& points, CommandOrigin origin);
  explicit LayMinesCommand(SaveGameData* data);
  ~LayMinesCommand() override;
  /// The load's factory of "LayMinesCommand".
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "LayMinesCommand"; }

  /// Always keeps running (a filled field waits for points to come back).
  bool update(float dt) override;
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_LayMines; }
  const char* getName() const override { return "COMMAND_LayMines"; }
  /// The current point while there is one.
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;

  /// Every ship drops its mines towards the current point, which is then done.
  void dropMine();

  /// A mine of this command that leaves the world gives its point back.
  void Notify_Insertion(Sob*) override {}
  void Notify_Removal(Sob* sob) override;

  const std::vector<vector3>& getPoints() const { return m_points; }
  const Selection& getDroppedMines() const { return m_droppedMines; }
  int32_t getState() const { return m_State; }
  float getTime() const { return m_Time; }

  /// Points of a grid at the tuning's mine spacing filling the box of half size extent about
  /// centre (turned by orientation, rows the box's axes), walked in serpentine order and
  /// shared among lists lists (the first lists one more when they do not divide evenly).
  static void getPointsFromCuboidFor(const matrix3& orientation, const vector3& centre, const vector3& extent,
                                     uint32_t lists, std::vector<std::vector<vector3>>& out);
  /// The points of the sphere pattern for radius × sizeFactor, shared as above.
  static void getPointsFromSphereFor(const vector3& centre, float radius, float sizeFactor, uint32_t lists,
                                     std::vector<std::vector<vector3>>& out);

  /// The game module "MineSpheres": the 20 unit-sphere patterns made and dropped.
  static bool initialiseSpheres();
  static bool shutdownSpheres();
  /// Pattern index (0 to 19); empty before initialiseSpheres.
  static const std::vector<vector3>& spherePattern(uint32_t index);

 private:
  int32_t m_State = ChoosePoint;
  std::vector<vector3> m_points;
  Selection m_droppedMines;
  float m_Time = 0.0f;

  static const SaveData kSaveRows[4];
};
