#pragma once
// A digest of a run of words (indices, addresses), for finding in memory a run met before: a
// multiplicative hash in four lanes side by side, where one lane would wait on each
// multiplication in turn. Never stored: its values may change between builds.

#include <cstddef>
#include <cstdint>

namespace digest_detail {
inline uint64_t Bits(uint32_t word) { return word; }
inline uint64_t Bits(const void* word) { return reinterpret_cast<uintptr_t>(word); }
}  // namespace digest_detail

/// The digest of the count words at words, the count among them.
template <class Word>
uint64_t DigestRun(const Word* words, std::size_t count) {
  using digest_detail::Bits;
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  uint64_t a = count;
  uint64_t b = 1;
  uint64_t c = 2;
  uint64_t d = 3;
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    a = (a ^ Bits(words[i])) * kOdd;
    b = (b ^ Bits(words[i + 1])) * kOdd;
    c = (c ^ Bits(words[i + 2])) * kOdd;
    d = (d ^ Bits(words[i + 3])) * kOdd;
  }
  for (; i < count; ++i) a = (a ^ Bits(words[i])) * kOdd;
  const uint64_t digest = (((a ^ b) * kOdd ^ c) * kOdd ^ d) * kOdd;
  return digest ^ (digest >> 29);
}
