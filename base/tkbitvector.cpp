/*
 * Packs bits into words that are grown by copying to a larger zero-filled block. Positions are a
 * word pointer and an offset, so size and indexing reduce to the iterator arithmetic, and each
 * growth has to rebuild both ends on the new block.
 */
#include "base/tkbitvector.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TKNamespace {

void bit_iterator::_M_advance(std::ptrdiff_t bits) {
  std::ptrdiff_t n = bits + static_cast<std::ptrdiff_t>(offset);
  // Floor division, so that a step backwards across a word boundary lands on offset 31.
  std::ptrdiff_t words = n / 32;
  std::ptrdiff_t rest = n % 32;
  // C++ division truncates toward zero: from offset 3, a step of -5 gives n = -2, words 0 and rest
  // -2, corrected here to offset 30 of the word before.
  if (rest < 0) {
    rest += 32;
    --words;
  }
  word += words;
  offset = static_cast<unsigned>(rest);
}

std::ptrdiff_t operator-(const bit_iterator& b, const bit_iterator& a) {
  return (b.word - a.word) * 32 + static_cast<std::ptrdiff_t>(b.offset) - static_cast<std::ptrdiff_t>(a.offset);
}

bit_vector::bit_vector(std::size_t n, bool value) { resize(n, value); }

bit_vector::bit_vector(const bit_vector& other) : bit_vector() { *this = other; }

bit_vector& bit_vector::operator=(const bit_vector& other) {
  if (this == &other) return *this;
  clear();
  reserve(other.size());
  for (bit_iterator it = other.begin(); it != other.end(); ++it) push_back(*it);
  return *this;
}

bit_vector::~bit_vector() { std::free(m_storage); }

void bit_vector::reserve(std::size_t n) {
  if (capacity() >= n) return;
  std::size_t words = (n + 31) / 32;
  std::size_t oldWords = static_cast<std::size_t>(m_endOfStorage - m_storage);
  // Taken before the old block is freed, because the size is the distance between two positions in
  // it.
  std::size_t bits = size();
  // Zero-filled, so that no bit beyond the size is ever uninitialised memory.
  auto* storage = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
  if (!storage) {
    std::fprintf(stderr, "bit_vector: out of memory for %zu bits\n", n);
    std::abort();
  }
  if (oldWords) std::memcpy(storage, m_storage, oldWords * sizeof(uint32_t));
  std::free(m_storage);
  m_storage = storage;
  m_start = bit_iterator{storage, 0};
  m_finish = m_start;
  m_finish += static_cast<std::ptrdiff_t>(bits);
  m_endOfStorage = storage + words;
}

void bit_vector::push_back(bool value) {
  if (size() == capacity()) reserve(capacity() ? capacity() * 2 : 32);
  m_finish.Set(value);
  ++m_finish;
}

void bit_vector::resize(std::size_t n, bool value) {
  if (n <= size()) {
    // Only the end moves; dropped bits stay in storage, and push_back later writes each one
    // whether true or false.
    m_finish = m_start;
    m_finish += static_cast<std::ptrdiff_t>(n);
    return;
  }
  reserve(n);
  while (size() < n) push_back(value);
}

}  // namespace TKNamespace
