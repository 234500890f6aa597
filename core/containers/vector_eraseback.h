#pragma once
// Constant-time removal from a vector at the price of order.

#include <vector>

/// Moves the last element into position, removes the last place and returns position (which
/// now holds the moved element, or is end() when position was the last). The vector must not be empty.
template <typename T, typename A>
typename std::vector<T, A>::iterator vector_eraseback(std::vector<T, A>& vector,
                                                      typename std::vector<T, A>::iterator position) {
  const auto index = position - vector.begin();
  *position = vector.back();
  vector.pop_back();
  return vector.begin() + index;
}
