#pragma once
// SquadronList: the container in which the game passes squadrons around (the squadrons of an
// order, a player's fleet, a strike group's members). It holds each squadron once (except
// through push_back_no_find), tells its own observers of every insertion and removal, and,
// unless made with SL_NoObserve, enters itself in each squadron's record of lists holding it,
// so that a dying squadron leaves it at once. A list made with SL_NoObserve is not told of
// deaths: it serves only while its squadrons are known to live.
//
// Removing an entry moves the last entry into its place. Main thread only; part of the
// deterministic state when saved. A flag index of 32 or more throws std::out_of_range.

#include <cstdint>
#include <vector>

#include "core/containers/bitset_fixed.h"
#include "core/math/vector.h"
#include "game/players/player.h"

class Selection;
class Squadron;
struct SaveData;

class SquadronList : public PlayerSquadronList {
 public:
  /// Bit numbers of the flags.
  enum SL_Flags : uint32_t { SL_NoObserve = 0 };

  /// Told of insertions and removals, in registration order; not owned.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void Notify_Insertion(Squadron* squadron) = 0;
    virtual void Notify_Removal(Squadron* squadron) = 0;
  };

  using iterator = std::vector<Squadron*>::iterator;
  using const_iterator = std::vector<Squadron*>::const_iterator;

  /// Empty, observing.
  SquadronList() = default;
  /// Empty with flag bit set; throws std::out_of_range ("index out of range of
  /// bitset_fixed::set") for 32 or more.
  explicit SquadronList(SL_Flags flag);
  /// An observing list (no observers) of other's squadrons in order.
  SquadronList(const SquadronList& other);
  /// Removes every own entry from the last, then adds other's without a duplicate check;
  /// flags and observers stay. Nothing for self-assignment.
  SquadronList& operator=(const SquadronList& other);
  /// Erases every entry from the back, each a full removal.
  ~SquadronList() override;

  /// Appends squadron unless it is present.
  void push_back(Squadron* squadron) override;
  /// Appends squadron without looking for it.
  void push_back_no_find(Squadron* squadron);
  /// push_back of each of other's squadrons in order.
  void append(const SquadronList& other);
  /// push_back of the squadron of each ship of the selection (other objects are skipped, as
  /// are ships without a squadron); the list is not cleared first.
  void convert(const Selection& selection);
  /// Removes squadron when present; nothing (and nobody told) otherwise.
  void remove(const Squadron* squadron) override;
  /// Removes the entry at position; returns the same position, which now holds the former
  /// last entry.
  iterator erase(iterator position);
  /// Removes every entry from the back.
  void clear();
  /// The mean deterministic position of the squadrons; the origin for an empty list.
  void getAveragePositionDtrm(vector3& out) const;

  /// Appends observer. Remove_Observer removes its first occurrence.
  void Register_Observer(Observer* observer);
  void Remove_Observer(Observer* observer);
  void NotifyInsertion(Squadron* squadron);
  /// An observer may unregister itself while it is told.
  void NotifyRemoval(Squadron* squadron);

  bool contains(const Squadron* squadron) const override;
  uint32_t size() const override { return static_cast<uint32_t>(m_list.size()); }
  Squadron* at(uint32_t i) const override { return m_list[i]; }
  Squadron* operator[](uint32_t i) const { return m_list[i]; }
  bool empty() const { return m_list.empty(); }
  iterator begin() { return m_list.begin(); }
  iterator end() { return m_list.end(); }
  const_iterator begin() const { return m_list.begin(); }
  const_iterator end() const { return m_list.end(); }
  bool isObserving() const { return !m_flags.test(SL_NoObserve); }

  /// The chunk "SquadronList": "m_list" (references) and "m_flags" (4 bytes).
  bool save(SaveGameData* data, SaveType type) override;
  /// Reads the chunk; a reference to anything but a squadron fails the load.
  bool restore(SaveGameData* data) override;
  /// An observing list enters the record of each of its squadrons again.
  void postRestore() override;
  const char* saveToken() override { return "SquadronList"; }
  bool isDeterministic() override { return true; }

 private:
  void add(Squadron* squadron);
  void removeAt(std::size_t index);

  std::vector<Squadron*> m_list;
  bitset_fixed<32> m_flags;
  std::vector<Observer*> m_observers;

  static const SaveData kSaveRows[2];
};
