#pragma once
// DemandSys: a computer player's table of demand per type id (ship types, subsystem types or
// research items). The script raises and lowers the demands; a search picks one id among the
// highest demands that a filter accepts, drawing from the computer player's random stream so
// that equal demands share the choice. Main thread only.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CpuCommon;

class DemandSys {
 public:
  /// The demand of an id without an entry.
  static constexpr float kAbsent = -1000.0f;

  float get(uint32_t id) const;
  /// Adds to the entry; an absent id gets an entry of value (not kAbsent plus value).
  void add(uint32_t id, float value);
  void set(uint32_t id, float value) { m_demands[id] = value; }
  void clear() { m_demands.clear(); }

  /// The id chosen among the non-negative demands that accept approves: the entries within the
  /// range below the highest, one of them by the next number of common's stream. 0, with
  /// highest untouched, when no entry is acceptable; otherwise highest receives the top demand.
  template <class Filter>
  uint32_t findhighest(const Filter& accept, CpuCommon& common, float& highest) const {
    std::vector<std::pair<uint32_t, float>> kept;
    for (const auto& [id, demand] : m_demands)
      if (demand >= 0.0f && accept(id)) kept.emplace_back(id, demand);
    return choose(kept, common, highest);
  }

  const std::map<uint32_t, float>& demands() const { return m_demands; }
  /// Bound to a script variable: how far below the highest demand a choice may lie.
  float m_range = 0.0f;

 private:
  uint32_t choose(std::vector<std::pair<uint32_t, float>>& kept, CpuCommon& common, float& highest) const;

  std::map<uint32_t, float> m_demands;
};
