#pragma once
// Asking the caches ahead for memory a step is about to read or write: a hint that changes no
// value. Objects a pass walks lie apart in memory and each is found through the one before, so
// their waits come one after another unless they are asked for together ahead of their turn.

#include <cstddef>

/// Keeps the calls of a function made only of fetches: such a function looks free of effects to
/// the compiler, which drops its calls; the empty volatile statement is an effect it keeps. Each
/// function whose body only fetches starts with it.
inline void KeepFetches() { asm volatile(""); }

/// Asks for every 64-byte line of [at, at + bytes); nothing when at is null or bytes is 0.
/// Write = 1 when the memory is about to be written.
template <int Write = 0>
inline void PrefetchBytes(const void* at, std::size_t bytes) {
  KeepFetches();
  if (at == nullptr || bytes == 0) return;
  const char* first = static_cast<const char*>(at);
  for (std::size_t line = 0; line < bytes; line += 64) __builtin_prefetch(first + line, Write);
  __builtin_prefetch(first + bytes - 1, Write);
}
