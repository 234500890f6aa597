#pragma once
// The play-balance dump: at the end of a game started with the option "dumpPlayBalanceStats",
// a comma-separated file "univstats-(<campaign>)" in the log folder lists the combat duration,
// and per player slot the ships still alive with their health, the losses per ship type with
// the cost of one ship, and the research completed. Main thread only; nothing is reported.

class PlayBalanceStats {
 public:
  /// Shut-down of the game row "PlayBalanceStats": writes the file when the option is given.
  /// False only when the file could not be created.
  static bool Dump();
};
