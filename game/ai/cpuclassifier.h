#pragma once
// CpuClassifier: the 32 named classes of ship types of one computer player. Its script fills
// the classes ("AddToClass"); the program asks whether a type is of a class and how many
// squadrons of a class a player has in play, or in play and on order. Class numbers 0 to 21 are
// the predefined ones the program asks for, 22 to 31 the script's own. A class number of 32 or
// more is outside the table: it is ignored and answers 0 or false. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "lua/luabinding.h"

class LuaConfig;
class Player;
class SimProxy;

class CpuClassifier {
 public:
  /// The predefined classes.
  enum ClassNumber : int {
    eMotherShip = 0,
    eCollector = 1,
    eRefinery = 2,
    eBuilder = 3,
    eScout = 4,
    eDropOff = 5,
    eFighter = 6,
    eFrigate = 7,
    eCorvette = 8,
    eCapital = 9,
    eAntiFighter = 10,
    eAntiCorvette = 11,
    eAntiFrigate = 12,
    ePlatform = 13,
    eNonThreat = 14,
    eSalvageDropOff = 15,
    eHyperspaceGate = 16,
    eCapture = 17,
    eShield = 18,
    eSubSystemAttackers = 19,
    eNonCriticalSubSys = 20,
    eGoodRepairAttackers = 21,
    eMaxCount = 22,
    eMaxUserCount = 32,
  };

  struct Class {
    std::vector<uint32_t> members;
    std::string name;
  };

  /// Creates the empty classes, binds the script functions into state and looks up the three
  /// process-wide ids.
  CpuClassifier(Player* player, LuaConfig& state, SimProxy* proxy);
  CpuClassifier(const CpuClassifier&) = delete;
  CpuClassifier& operator=(const CpuClassifier&) = delete;

  void AddToClass(uint32_t typeId, uint32_t classNumber);
  void AddClassName(uint32_t classNumber, const char* name);
  uint32_t classSize(uint32_t classNumber) const;
  /// The member at position, 0 past the end.
  uint32_t classAt(uint32_t classNumber, uint32_t position) const;
  bool isOfClass(uint32_t typeId, uint32_t classNumber) const;
  /// The squadrons in play of the class's members that player has (a member listed twice
  /// counts twice).
  uint32_t numActiveOfClass(uint32_t player, uint32_t classNumber) const;
  /// For the classifier's own player: in play plus queued and ordered.
  uint32_t numQueueOfClass(uint32_t classNumber) const;
  void BindToLua(LuaConfig& state);
  /// The debug page of player in the channel "CpuPlayer" from the top height.
  void DebugStats(int player, float top) const;

  /// The ids of "ULM_BATTLECRUISER", "DRO_BATTLECRUISER" and "HYPERSPACE", the same for every
  /// classifier.
  static uint32_t s_ulm_battlecruiser_id;
  static uint32_t s_dro_battlecruiser_id;
  static uint32_t s_hyperspace_id;

 private:
  const Class* at(uint32_t classNumber) const;

  std::vector<Class> m_classes;
  std::vector<LuaBinding::Obj> m_bindings;
  Player* m_player;
  SimProxy* m_proxy;
};
