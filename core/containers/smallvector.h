#pragma once
// A vector that keeps its first N elements inside the object and moves to the heap only when
// it outgrows them. Once on the heap it stays there until destruction.
//
// Positions are element pointers; nothing is range-checked. Inserting an element of the same
// vector is the caller's error (the storage may move before the value is read).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

/// Vector of T with room for N elements in place; heap blocks come from Alloc.
template <typename T, uint32_t N, typename Alloc = std::allocator<T>>
class smallvector {
  static_assert(N > 0, "a smallvector needs inline room");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  /// Empty, using the inline storage.
  smallvector() = default;
  /// Empty, using the inline storage and a copy of allocator.
  explicit smallvector(const Alloc& allocator) : m_alloc(allocator) {}
  /// A copy of other's elements, inline when they fit in N.
  smallvector(const smallvector& other) : m_alloc(other.m_alloc) { assign(other.begin(), other.end()); }
  /// Replaces the elements with copies of other's; the storage is kept or grown, never shrunk.
  smallvector& operator=(const smallvector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  ~smallvector() {
    std::destroy(m_data, m_data + m_count);
    if (!isInline()) std::allocator_traits<Alloc>::deallocate(m_alloc, m_data, m_capacity);
  }

  /// Resets to empty inline storage (the state after construction).
  void __defctor() {
    this->~smallvector();
    new (this) smallvector();
  }

  iterator begin() { return m_data; }
  iterator end() { return m_data + m_count; }
  const_iterator begin() const { return m_data; }
  const_iterator end() const { return m_data + m_count; }
  /// Element i; no range check.
  T& operator[](uint32_t i) { return m_data[i]; }
  const T& operator[](uint32_t i) const { return m_data[i]; }
  uint32_t size() const { return m_count; }
  /// Elements the current storage holds: N while inline.
  uint32_t capacity() const { return m_capacity; }
  bool empty() const { return m_count == 0; }

  void push_back(const T& x) { insert(end(), x); }

  /// Inserts a copy of x before position; returns the inserted element.
  iterator insert(iterator position, const T& x) {
    const uint32_t index = static_cast<uint32_t>(position - m_data);
    extend(m_count + 1);
    if (index == m_count) {
      ::new (static_cast<void*>(m_data + m_count)) T(x);
    } else {
      ::new (static_cast<void*>(m_data + m_count)) T(m_data[m_count - 1]);
      for (uint32_t i = m_count - 1; i > index; --i) m_data[i] = m_data[i - 1];
      m_data[index] = x;
    }
    ++m_count;
    return m_data + index;
  }

  /// Removes the element at position; returns position.
  iterator erase(iterator position) { return erase(position, position + 1); }
  /// Removes [first, last), moving later elements down; returns first.
  iterator erase(iterator first, iterator last) {
    if (first == last) return first;
    iterator to = first;
    for (iterator from = last; from != end(); ++from, ++to) *to = *from;
    std::destroy(to, end());
    m_count -= static_cast<uint32_t>(last - first);
    return first;
  }

  /// Cuts to n elements, or grows to n with copies of x (exactly n when the storage grows).
  void resize(uint32_t n, const T& x = T()) {
    if (n <= m_count) {
      erase(m_data + n, end());
      return;
    }
    reserve(n);
    for (; m_count < n; ++m_count) ::new (static_cast<void*>(m_data + m_count)) T(x);
  }

  /// Makes the capacity at least n (exactly n when it grows).
  void reserve(uint32_t n) {
    if (m_capacity >= n) return;
    T* block = std::allocator_traits<Alloc>::allocate(m_alloc, n);
    for (uint32_t i = 0; i < m_count; ++i) ::new (static_cast<void*>(block + i)) T(m_data[i]);
    std::destroy(m_data, m_data + m_count);
    if (!isInline()) std::allocator_traits<Alloc>::deallocate(m_alloc, m_data, m_capacity);
    m_data = block;
    m_capacity = n;
  }

  /// Makes room for n elements, growing to the smallest power of two at least n.
  void extend(uint32_t n) {
    if (m_capacity >= n) return;
    uint64_t grown = 1;
    while (grown < n) grown *= 2;
    // Past 2^31 the next power of two no longer fits a 32-bit count.
    reserve(grown > UINT32_MAX ? n : static_cast<uint32_t>(grown));
  }

  /// Replaces the elements with copies of [first, last) (pointers or random-access iterators).
  template <typename It>
  void assign(It first, It last) {
    const uint32_t m = static_cast<uint32_t>(last - first);
    if (m > m_count) {
      reserve(m);
      uint32_t i = 0;
      for (; i < m_count; ++i, ++first) m_data[i] = *first;
      for (; i < m; ++i, ++first) ::new (static_cast<void*>(m_data + i)) T(*first);
      m_count = m;
    } else {
      erase(m_data + m, end());
      for (uint32_t i = 0; i < m; ++i, ++first) m_data[i] = *first;
    }
  }

 private:
  bool isInline() const { return m_data == inlineData(); }
  T* inlineData() { return reinterpret_cast<T*>(m_inline); }
  const T* inlineData() const { return reinterpret_cast<const T*>(m_inline); }

  [[no_unique_address]] Alloc m_alloc{};
  T* m_data = inlineData();
  uint32_t m_count = 0;
  uint32_t m_capacity = N;
  alignas(T) unsigned char m_inline[N * sizeof(T)];
};
