#pragma once
// The world's client data: state of this copy of the game that the simulation never reads, so
// it is left out of deterministic saves whole. It holds the way-point manager of the commands
// layer, which registers it. Main thread only.

#include "app/savegame/saveobject.h"

struct SaveData;

class UniverseClientData : public Saveable {
 public:
  /// The way-point manager (owned by the commands layer); null while there is none: its row
  /// is then empty.
  void setWaypointManager(Saveable* manager) { m_waypointManager = manager; }
  Saveable* getWaypointManager() const { return m_waypointManager; }

  /// The chunk "UniverseClientData" with the row "waypointManager" (the manager's own save);
  /// nothing in deterministic saves. Way points in an image read by a game without a manager
  /// fail the load.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "UClientData"; }
  bool isDeterministic() override { return false; }

 private:
  static bool saveManager(void* field, SaveGameData* data, SaveType type);
  static bool restoreManager(void* field, SaveGameData* data);

  Saveable* m_waypointManager = nullptr;

  static const SaveData kSaveRows[1];
};
