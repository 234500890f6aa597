#pragma once
// A two-dimensional array of fixed width and height, stored row by row.

#include <cstddef>
#include <cstdint>

/// Allocates and frees element arrays with the array forms of new and delete.
template <typename T>
struct Array2DNewAllocator {
  /// count value-initialised elements.
  static T* Allocate(std::size_t count) { return new T[count](); }
  static void Free(T* elements) { delete[] elements; }
};

/// A position in an Array2D: the element and the array that owns it.
template <typename T, typename Owner>
struct Array2DIterator {
  T* element = nullptr;
  const Owner* owner = nullptr;
};

/// width·height elements of T; the element at column x, row y is at index x + y·width.
/// No access is range-checked.
template <typename T, typename Alloc = Array2DNewAllocator<T>>
class Array2D {
 public:
  using iterator = Array2DIterator<T, Array2D>;

  /// No elements, width and height 0.
  Array2D() = default;
  Array2D(const Array2D&) = delete;
  Array2D& operator=(const Array2D&) = delete;
  ~Array2D() { SetSize(0, 0); }

  /// Reallocates for width·height elements (all zero) unless the size is unchanged, in which
  /// case the elements keep their values. A zero dimension leaves no elements.
  void SetSize(uint32_t width, uint32_t height) {
    if (width == m_width && height == m_height) return;
    Alloc::Free(m_elements);
    m_elements = nullptr;
    m_width = width;
    m_height = height;
    if (width != 0 && height != 0) m_elements = Alloc::Allocate(GetSize());
    m_begin = iterator{m_elements, this};
    m_end = iterator{m_elements ? m_elements + GetSize() : nullptr, this};
  }

  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  /// width·height.
  std::size_t GetSize() const { return static_cast<std::size_t>(m_width) * m_height; }

  /// The element at column x, row y.
  T& GetValue(uint32_t x, uint32_t y) { return m_elements[index(x, y)]; }
  const T& GetValue(uint32_t x, uint32_t y) const { return m_elements[index(x, y)]; }
  void SetValue(uint32_t x, uint32_t y, const T& value) { m_elements[index(x, y)] = value; }
  /// Stores value in every element.
  void FillValue(const T& value) {
    for (std::size_t i = 0; i < GetSize(); ++i) m_elements[i] = value;
  }

  /// The first element and one past the last (null for an empty array).
  const iterator& begin() const { return m_begin; }
  const iterator& end() const { return m_end; }
  /// The elements in row order (null when empty).
  T* data() { return m_elements; }

 private:
  std::size_t index(uint32_t x, uint32_t y) const { return x + static_cast<std::size_t>(y) * m_width; }

  T* m_elements = nullptr;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  iterator m_begin;
  iterator m_end;
};
