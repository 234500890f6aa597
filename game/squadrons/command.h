#pragma once
// Command: the abstract base of every squadron command, the state machine that carries out
// one order for one squadron. The squadron holds up to three (active, suspended, refused and
// waiting), owns and deletes them, and calls the active one's update once per simulation step.
//
// The base lives with the squadrons, below the concrete commands of game/commands, because
// squadrons hold and run commands and commands steer their squadron. Commands run inside the
// fixed world step on every copy of a game: they read only deterministic state. Main thread
// only. A saved reference that names no squadron fails the load with a message.

#include <cstdint>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/ships/commandstaticinfo.h"

class SaveGameData;
struct SaveData;
class Sob;
class Squadron;

class Command : public SaveObject {
 public:
  /// Who gave the command; saved as 32 bits.
  enum CommandOrigin : int32_t {
    CO_Player = 0,  ///< a player's order from the frame's order list
    CO_Game = 1,    ///< the game itself (idle commands, holds, bounds, retaliation ...)
    CO_Script = 2,  ///< a mission script or cinematic
  };

  /// A command for squadron (not owned), listed for saving.
  Command(Squadron* squadron, CommandOrigin origin);
  /// For a load: listed, no squadron until restore.
  explicit Command(SaveGameData* data);
  /// Leaves the list of saved objects.
  ~Command() override;

  /// The chunk "Command": "m_pSquadron" (an object reference) and "m_commandOrigin" (4 bytes).
  bool save(SaveGameData* data, SaveType type) override;
  /// Reads the chunk "Command"; a reference to anything but a squadron, or an origin outside
  /// 0 to 2, fails the load.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "Command"; }
  bool isDeterministic() override { return true; }

  /// When this is its squadron's active command, idles every formation of the squadron.
  virtual void cleanUpCommand();
  /// When active, ends every formation command in an emergency; then cleanUpCommand.
  virtual void emergencyCleanUp();
  /// One step of dt seconds; true while the command runs, false when it has finished. It may
  /// change its squadron's command slots, and must not touch itself after being deleted.
  virtual bool update(float dt) = 0;
  /// Whether command, of kind type, may replace this one now.
  virtual bool canBeInterrupted(CommandType type, Command* command) = 0;
  /// Whether the squadron may act passively (retaliate, harvest ...) under this command; true.
  virtual bool allowPassiveActions() { return true; }
  virtual CommandType getCommandType() const = 0;
  /// Restarts the movement from its first state; the base does nothing.
  virtual void resetCommand() {}
  /// The object collisions with which are ignored; none.
  virtual Sob* getSobToNotCollideWith() const { return nullptr; }
  /// The object ships do not avoid; none.
  virtual Sob* getSobToNotAvoid() const { return nullptr; }
  /// Whether the ships avoid obstacles at all; true.
  virtual bool useAvoidance() const { return true; }
  /// Where the command takes the squadron (deterministic); the squadron's position, the origin
  /// without a squadron.
  virtual const vector3& getDestinationDtrm() const;
  /// The same at render time.
  virtual const vector3& getDestinationVis() const;
  /// The activation bits of the weapons the ships may fire (1 normal, 2 special, 4 dropped); 1.
  virtual uint32_t getWeaponActivation() const { return 1; }
  /// "COMMAND_" and the kind, e.g. "COMMAND_Move".
  virtual const char* getName() const = 0;

  /// The squadron's first ship type's tuning record for this kind; null without one. Read it
  /// at every use: a ship type may change it.
  const BaseCommandStaticInfo* getStaticInfo() const;
  /// The index of the squadron's owner; -1 without squadron or owner.
  int getPlayerIndex() const;
  /// Whether this active command takes a move order itself (its squadron's tactics allow it and
  /// every formation command can); true for a squadron without formations.
  bool canHandleMoveRequests() const;
  /// As canHandleMoveRequests, handing destination to each formation command in turn; false
  /// at the first that refuses (those before it keep the request).
  bool handleMoveRequest(const vector3& destination);

  Squadron* getSquadron() const { return m_pSquadron; }
  CommandOrigin getCommandOrigin() const { return m_commandOrigin; }

 protected:
  CommandOrigin m_commandOrigin = CO_Player;
  Squadron* m_pSquadron = nullptr;

 private:
  static const SaveData kSaveRows[2];
};
