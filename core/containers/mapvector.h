#pragma once
// An associative array kept as a vector of key and value pairs sorted by key: compact storage
// and binary-search lookups at the price of linear insertion.

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

/// Byte-by-byte ordering of texts (as strcmp: case-sensitive, bytes unsigned). Accepts any mix
/// of std::string, string views and zero-terminated character arrays.
struct basicstring_less {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a < b; }
};

/// Pairs of K and V sorted by key under Compare, without two equal keys.
template <typename K, typename V, typename Compare = std::less<K>,
          typename Container = std::vector<std::pair<K, V>>>
class mapVector {
 public:
  using value_type = typename Container::value_type;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;

  mapVector() = default;
  /// Takes a copy of pairs, which must already be sorted by key without duplicates.
  mapVector(const Compare& compare, const Container& pairs) : m_pairs(pairs), m_compare(compare) {}

  /// Inserts a copy of pair at its sorted place; a key already present is kept unchanged.
  /// Returns the element with that key and whether it was inserted.
  std::pair<iterator, bool> insert(const value_type& pair) {
    auto range = equal_range(pair.first);
    if (range.first != range.second) return {range.first, false};
    return {m_pairs.insert(range.first, pair), true};
  }

  template <typename Key>
  iterator lower_bound(const Key& key) {
    return std::lower_bound(m_pairs.begin(), m_pairs.end(), key, KeyBelow{m_compare});
  }
  template <typename Key>
  const_iterator lower_bound(const Key& key) const {
    return std::lower_bound(m_pairs.begin(), m_pairs.end(), key, KeyBelow{m_compare});
  }
  template <typename Key>
  iterator upper_bound(const Key& key) {
    return std::upper_bound(m_pairs.begin(), m_pairs.end(), key, KeyAbove{m_compare});
  }
  template <typename Key>
  const_iterator upper_bound(const Key& key) const {
    return std::upper_bound(m_pairs.begin(), m_pairs.end(), key, KeyAbove{m_compare});
  }
  template <typename Key>
  std::pair<iterator, iterator> equal_range(const Key& key) {
    return {lower_bound(key), upper_bound(key)};
  }
  template <typename Key>
  std::pair<const_iterator, const_iterator> equal_range(const Key& key) const {
    return {lower_bound(key), upper_bound(key)};
  }
  /// The element with key, or end().
  template <typename Key>
  iterator find(const Key& key) {
    auto range = equal_range(key);
    return range.first == range.second ? end() : range.first;
  }
  template <typename Key>
  const_iterator find(const Key& key) const {
    auto range = equal_range(key);
    return range.first == range.second ? end() : range.first;
  }

  iterator begin() { return m_pairs.begin(); }
  iterator end() { return m_pairs.end(); }
  const_iterator begin() const { return m_pairs.begin(); }
  const_iterator end() const { return m_pairs.end(); }
  std::size_t size() const { return m_pairs.size(); }
  bool empty() const { return m_pairs.empty(); }
  /// Removes every pair.
  void clear() { m_pairs.clear(); }

 private:
  // Orders a pair against a bare key, for the standard searches.
  struct KeyBelow {
    const Compare& compare;
    template <typename Key>
    bool operator()(const value_type& pair, const Key& key) const {
      return compare(pair.first, key);
    }
  };
  struct KeyAbove {
    const Compare& compare;
    template <typename Key>
    bool operator()(const Key& key, const value_type& pair) const {
      return compare(key, pair.first);
    }
  };

  Container m_pairs;
  Compare m_compare;
};
