#pragma once
// The kinds of squadron command. Ship types keep their per-command tuning records indexed by
// it and ships ask their squadron for a command of a kind, so the numbering lives below both.

#include <cstdint>

/// The kind of a command; the numbers are those of saves and orders.
enum class CommandType : int32_t {
  Idle = 0,
  Move = 1,
  Attack = 2,
  Build = 3,
  Dock = 4,
  Resource = 5,
  Launch = 6,
  WaypointMove = 7,
  Parade = 8,
  Guard = 9,
  Capture = 10,
  Hyperspace = 11,
  MoveToSob = 12,
  FormHyperspaceGate = 13,
  HyperspaceViaGate = 14,
  Repair = 15,
  Retire = 16,
  Despawn = 17,
  LayMines = 18,
  Salvage = 19,
  AttackMove = 20,
  /// A second "Parade" row that no command reports.
  ParadeExtra = 21,
};

/// The number of command kinds (rows of the name and icon table, records of a ship type).
inline constexpr int kNumCommandTypes = 22;
