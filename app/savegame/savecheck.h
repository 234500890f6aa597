#pragma once

// Checks of numbers a chunk read whole: a state, a kind, an index or a count taken from a
// damaged image may hold anything, and one outside what its object can have fails the load
// naming the chunk and the key.

#include <cstdint>

#include "app/savegame/savegamedata.h"

/// True when low <= value <= high; otherwise fails the load in chunk, key:
/// "<what> <value> is outside <low> to <high>".
inline bool SaveCheckRange(SaveGameData* data, const char* chunk, const char* key, const char* what, int64_t value,
                           int64_t low, int64_t high) {
  if (value >= low && value <= high) return true;
  return data->failValue(chunk, key, "%s %lld is outside %lld to %lld", what, static_cast<long long>(value),
                         static_cast<long long>(low), static_cast<long long>(high));
}
