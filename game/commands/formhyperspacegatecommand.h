#pragma once
// FormHyperspaceGateCommand: two gate-capable squadrons hold a hyperspace gate between them,
// each running one such command that names the other as its partner. While both name each
// other the gate is open and squadrons reach the other end with HyperSpaceViaGateCommand,
// which asks a gate command to take it (registerWithGate). The first of the pair to open pays
// the pair's set-up cost; a gate formed by a script costs nothing, and users a script sends
// pass free. A lost pairing closes the gate for good; a closed gate command stays active until
// another gate order replaces it.
//
// Runs inside the world step on every copy of a game. A saved state outside 0 to 2 fails the
// load; a gate type's radius of 0 or less is raised to 1 when its record is read.

#include <cstdint>

#include "base/tkfixed.h"
#include "game/squadrons/command.h"
#include "game/world/sob/selection.h"

struct ShipsUpCalls;

class FormHyperspaceGateCommand final : public Command {
 public:
  enum State : int32_t { Forming = 0, Closed = 1, Open = 2 };
  using RU = FixedNameSpace::Fixed<10>;

  /// A gate of squadron with partner.
  FormHyperspaceGateCommand(Squadron* partner, Squadron* squadron, CommandOrigin origin);
  explicit FormHyperspaceGateCommand(SaveGameData* data);
  static bool install();
  /// The holds ask a rally ship's gate state through ShipsUpCalls.gateState: a carrier whose
  /// rally point is an open gate sends its launched squadrons through it.
  static void fillUpCalls(ShipsUpCalls& ships);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FormHyperspaceGateCommand"; }

  bool update(float dt) override;
  /// Only another gate order for another partner, and only while nothing is in transit.
  bool canBeInterrupted(CommandType type, Command* command) override;
  void resetCommand() override;
  CommandType getCommandType() const override { return COMMAND_FormHyperspaceGate; }
  const char* getName() const override { return "COMMAND_FormHyperspaceGate"; }
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;

  /// The partner squadron, or null.
  Squadron* getTargetGate() const;
  /// Takes user through the gate when the pairing holds and its owner can pay; otherwise
  /// false (status 6 when it cannot pay).
  bool registerWithGate(const Squadron* user);
  /// The set-up cost of the squadron's type in 22.10 fixed point; 0 without ships or record.
  static RU costOfSettingUpGate(const Squadron* squadron);

  int32_t getState() const { return m_State; }
  uint32_t getTargetSquadID() const { return m_targetSquadID; }
  const Selection& getShipsInHyperSpace() const { return m_shipsInHyperSpace; }
  bool paidTheSetUpCost() const { return m_payedTheSetUpCost; }

 private:
  /// The partner's gate command when the pairing holds; otherwise the pairing is dropped.
  FormHyperspaceGateCommand* checkPairing();
  void animateShips(int32_t state);
  void close();

  int32_t m_State = Forming;
  uint32_t m_targetSquadID = 0;
  Selection m_shipsInHyperSpace;
  bool m_payedTheSetUpCost = false;

  static const SaveData kSaveRows[4];
};
