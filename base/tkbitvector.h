#pragma once
// A growable vector of bits packed into 32-bit words, used by the path finder.

#include <cstddef>
#include <cstdint>

namespace TKNamespace {

/// Position of one bit: a word pointer and a bit offset 0 to 31 (least significant bit first).
struct bit_iterator {
  uint32_t* word = nullptr;
  unsigned offset = 0;

  /// Moves by a signed number of bits; the offset stays within 0 to 31.
  void _M_advance(std::ptrdiff_t bits);
  bit_iterator& operator+=(std::ptrdiff_t bits) {
    _M_advance(bits);
    return *this;
  }
  bit_iterator& operator++() { return *this += 1; }
  /// The bit at this position.
  bool operator*() const { return (*word >> offset) & 1u; }
  /// Sets or clears the bit at this position.
  void Set(bool value) const {
    if (value) {
      *word |= 1u << offset;
    } else {
      *word &= ~(1u << offset);
    }
  }
  bool operator==(const bit_iterator& other) const = default;
};

/// Number of bits from a to b (b at or after a, in the same storage).
std::ptrdiff_t operator-(const bit_iterator& b, const bit_iterator& a);

/// A vector of bits. Storage comes from the system allocator; allocation failure is fatal.
class bit_vector {
 public:
  bit_vector() = default;
  /// n bits, each set to value.
  explicit bit_vector(std::size_t n, bool value = false);
  bit_vector(const bit_vector& other);
  bit_vector& operator=(const bit_vector& other);
  ~bit_vector();

  std::size_t size() const { return static_cast<std::size_t>(m_finish - m_start); }
  /// Bits the storage holds without growing.
  std::size_t capacity() const { return static_cast<std::size_t>(m_endOfStorage - m_storage) * 32; }
  bool empty() const { return size() == 0; }

  bit_iterator begin() const { return m_start; }
  bit_iterator end() const { return m_finish; }

  /// Bit i (below size()).
  bool operator[](std::size_t i) const {
    bit_iterator at = m_start;
    at += static_cast<std::ptrdiff_t>(i);
    return *at;
  }
  /// Sets bit i (below size()) to value.
  void set(std::size_t i, bool value) {
    bit_iterator at = m_start;
    at += static_cast<std::ptrdiff_t>(i);
    at.Set(value);
  }

  /// Makes the capacity at least n bits, keeping every bit held; the size stays.
  void reserve(std::size_t n);
  /// Appends one bit, doubling the storage when full.
  void push_back(bool value);
  /// Grows to n bits set to value, or cuts to n bits.
  void resize(std::size_t n, bool value = false);
  /// Removes every bit; the storage stays.
  void clear() { m_finish = m_start; }

 private:
  uint32_t* m_storage = nullptr;
  bit_iterator m_start;
  bit_iterator m_finish;
  uint32_t* m_endOfStorage = nullptr;
};

}  // namespace TKNamespace
