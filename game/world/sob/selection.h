#pragma once
// Selection: the ordered set of space objects the game passes around (selected ships, the
// targets of an order, the members of a group, candidates for a command's choice).
//
// Members are kept free of repeats by every inserting operation except the *_no_find ones.
// Observers are told of every removal, and of insertions while the set tracks its members.
// A tracked member keeps a back-reference to the set and leaves it by itself when it dies.
// Main thread only; observers run inside the modifying call. Only the flag operations fail:
// a flag number of 32 or more throws std::out_of_range.

#include <cstdint>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/containers/bitset_fixed.h"
#include "core/containers/smallvector.h"
#include "core/math/vector.h"
#include "game/world/sob/sobtype.h"

class Sob;
class Volume;

/// Bit numbers of a selection's behaviour flags.
enum SelectionFlag : uint32_t {
  /// Removal shifts the later members down (else the last member fills the gap).
  KeepOrder = 0,
  /// No back-references, and insertions are not told to observers.
  Untracked = 1,
};

/// The flags as bit values, given to the constructors.
enum SelectionFlagMask : uint32_t {
  KeepOrderMask = 0x1,
  UntrackedMask = 0x2,
};

class Selection : public Saveable {
 public:
  /// Told of insertions and removals; must unregister before it is destroyed.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void Notify_Insertion(Sob* sob) = 0;
    virtual void Notify_Removal(Sob* sob) = 0;
  };
  /// A ranking: Compare(a, b) is true when a ranks before b.
  class MinElementCompare {
   public:
    virtual ~MinElementCompare() = default;
    virtual bool Compare(Sob* a, Sob* b) = 0;
  };

  using Predicate = bool (*)(Sob* sob);
  using PredicateParam = bool (*)(Sob* sob, void* user);

  /// Whether an object's position lies inside a map volume (the volume's inside test); Test
  /// serves the *Param operations with the predicate as user data.
  class IsSobInside {
   public:
    explicit IsSobInside(const Volume& volume) : m_volume(volume) {}
    bool operator()(const Sob* sob) const;
    static bool Test(Sob* sob, void* predicate) { return (*static_cast<const IsSobInside*>(predicate))(sob); }

   private:
    const Volume& m_volume;
  };
  using iterator = Sob**;
  using const_iterator = Sob* const*;

  /// Empty, no flags.
  Selection() = default;
  /// Empty with the flags of mask.
  explicit Selection(uint32_t mask);
  /// other's members in order (no duplicate check), no flags, no observers; each member
  /// gets a back-reference.
  Selection(const Selection& other);
  /// As the copy, with the flags of mask (no back-references when Untracked is among them).
  Selection(uint32_t mask, const Selection& other);
  /// Removes every member (last first, each told) and appends other's members; this set's
  /// flags and observers stay.
  Selection& operator=(const Selection& other);
  /// Removes every member (last first, each told to the observers).
  ~Selection() override;

  // Adding.
  /// Appends sob unless it is a member.
  void push_back(Sob* sob);
  /// Appends sob without the membership check.
  void push_back_no_find(Sob* sob);
  /// As push_back, at position.
  void insert(iterator position, Sob* sob);
  /// push_back of each of other's members in order.
  void append(const Selection& other);
  /// push_back_no_find of each of other's members in order.
  void append_no_find(const Selection& other);

  // Removing.
  /// Removes sob when it is a member; nothing otherwise.
  void remove(Sob* sob);
  /// Removes the member at position; returns the position that now holds the next member to
  /// visit. end() on an empty set.
  iterator erase(iterator position);
  /// Erases from last - 1 back down to first.
  void erase(iterator first, iterator last);
  /// Removes every member of other.
  void truncate(const Selection& other);
  /// Removes every member, last first.
  void clear();

  // Filtering.
  /// Empties out, then appends each member for which pred holds, in order.
  void getElements(Predicate pred, Selection& out) const;
  void getElementsParam(PredicateParam pred, void* user, Selection& out) const;
  /// Empties out, then appends each member for which pred does not hold.
  void getElementsNotParam(PredicateParam pred, void* user, Selection& out) const;
  /// Removes each member for which pred does not hold.
  void makeElements(Predicate pred);
  void makeElementsParam(PredicateParam pred, void* user);
  /// What makeElementsParam(pred, user) would leave, in the order it would leave it, with pred
  /// asked of the same members in the same order; the set stays as it is. left (another set)
  /// is emptied and, only when some member would go, receives the rest as push_back_no_find
  /// adds them: returns whether one would.
  bool wouldKeepParam(PredicateParam pred, void* user, Selection& left) const;
  /// As wouldKeepParam; when one would go, from (unless null) also receives for each member of
  /// left its index in this set.
  bool wouldKeepParam(PredicateParam pred, void* user, Selection& left, std::vector<uint32_t>* from) const;
  /// As wouldKeepParam with from, the verdicts given: the member at index i fails when fails[i]
  /// is not 0 (fails holds an entry for each member). Reads no member.
  bool wouldKeepUnless(const std::vector<uint8_t>& fails, Selection& left, std::vector<uint32_t>& from) const;
  /// Removes each member for which pred holds.
  void makeElementsNot(Predicate pred);
  void makeElementsNotParam(PredicateParam pred, void* user);
  /// Whether pred holds for every member (true when empty).
  bool areAllElements(Predicate pred) const;
  bool areAllElementsParam(PredicateParam pred, void* user) const;
  /// Whether pred holds for no member (true when empty).
  bool areAllElementsNot(Predicate pred) const;
  /// Whether pred holds for some member (false when empty).
  bool areAnyElements(Predicate pred) const;
  bool areAnyElementsParam(PredicateParam pred, void* user) const;

  // Queries.
  /// Writable access: the stamp changes as it is handed out, since the caller may reorder or
  /// overwrite members through it.
  iterator begin() {
    restamp();
    return m_list.begin();
  }
  iterator end() {
    restamp();
    return m_list.end();
  }
  const_iterator begin() const { return m_list.begin(); }
  const_iterator end() const { return m_list.end(); }
  bool empty() const { return m_list.empty(); }
  uint32_t size() const { return m_list.size(); }
  /// Member i; i below size().
  Sob* operator[](uint32_t i) const { return m_list[i]; }
  /// Changes whenever the members may have changed (content, order or count, writable access
  /// handed out); no two selections, nor two states of one, ever share a value. A cache that
  /// keeps the selection's address beside its stamp knows the members unchanged while both
  /// match, without reading them. Not saved: a loaded set has a stamp of its own.
  uint64_t stamp() const { return m_stamp; }
  /// For a set whose members are all members of another (its source), that source, with
  /// *places set to this set's index of the source's member at each of the source's indices
  /// (kNotMember where this set lacks it); null for a set of its own. A cache of the members'
  /// places may answer for this set from its record of the source.
  virtual const Selection* drawnFrom(const uint32_t** places) const { return nullptr; }
  static constexpr uint32_t kNotMember = ~0u;
  /// Whether sob is a member.
  bool contains(const Sob* sob) const;
  /// Whether other is not empty and every one of its members is in this set.
  bool contains(const Selection& other) const;
  /// Whether some member of other is in this set.
  bool containsAnyOfMe(const Selection& other) const;
  /// Same number of members and every member of other in this set; order ignored.
  bool equalContents(const Selection& other) const;
  /// Whether the set is known to hold no member twice (a set that only the *_no_find
  /// insertions filled may not be known so).
  bool knownFreeOfRepeats() const { return m_repeats == Repeats::None; }
  /// Whether some member has the kind.
  bool containsType(SobType type) const;
  /// Whether every member has the kind (true when empty).
  bool containsOnlyType(SobType type) const;
  /// The first member that no later one ranks before; null when empty.
  Sob* minElement(MinElementCompare& compare) const;
  /// The mean of the members' positions; the origin for an empty set.
  void getAveragePosition(vector3& out) const;
  /// Per-axis minimum and maximum of the members' bounding-sphere centres, their midpoint,
  /// and as result the distance from the midpoint to the maximum; null outputs are skipped.
  /// An empty set returns 0 and writes nothing.
  float getExtents(vector3* min, vector3* max, vector3* centre) const;
  /// As getExtents over the interpolated geometric centres (members after the first that
  /// are asleep contribute their current position).
  float getInterpolatedExtents(vector3* min, vector3* max, vector3* centre) const;

  // Observers and flags.
  /// Appends observer (no duplicate check).
  void Register_Observer(Observer* observer);
  /// Removes the first occurrence of observer, if any.
  void Remove_Observer(Observer* observer);
  /// Notify_Insertion on the observers, first to last.
  void NotifyInsertion(Sob* sob);
  /// Notify_Removal on the observers, first to last; an observer may unregister itself.
  void NotifyRemoval(Sob* sob);
  /// Sets a flag; setting Untracked on a tracked set first drops every back-reference and
  /// tells every removal. Throws std::out_of_range for a flag of 32 or more.
  void SetFlag(uint32_t flag);
  /// Clears a flag; clearing Untracked first records every back-reference and tells every
  /// insertion. Throws std::out_of_range for a flag of 32 or more.
  void ClearFlag(uint32_t flag);
  bool IsFlagSet(uint32_t flag) const { return m_flags.test(flag); }

  // Saving.
  const char* saveToken() override { return "Selection"; }
  bool isDeterministic() override { return true; }
  /// The chunk "Selection": the members the image holds as references, then the flag word.
  bool save(SaveGameData* data, SaveType type) override;
  /// Adds each saved member with push_back (so the current flags decide tracking and
  /// observers), then overwrites the flags with the saved ones.
  bool restore(SaveGameData* data) override;
  /// The save and restore of the game module rows "Sob Select" and "Select Restore": the
  /// class has no state of its own to keep.
  static bool saveStatics(SaveGameData* data, SaveType type);
  static bool restoreStatics(SaveGameData* data);
  /// Installs the save framework's hooks for selections and ids (creation, save, restore,
  /// count, push_back, destruction; an id's value and its binding on load).
  static void installSaveHooks();

  /// Removes sob from every selection that tracks it, one at a time from the selection its
  /// first observer entry names, as that selection's remove(sob) would; called by Sob as it
  /// leaves the world.
  static void leaveAll(Sob* sob);

  /// While one lives, the whole world is being taken down: a tracked selection that nobody
  /// observes and that is destroyed only marks its members' entries dead instead of giving
  /// each back (the members go too, and nobody hears the removals). A member then leaves the
  /// selections it is still in in an order other than the one-by-one removals would have left
  /// them in; every selection's members and what each observer hears stay the same. Nests.
  class Teardown {
   public:
    Teardown();
    ~Teardown();
    Teardown(const Teardown&) = delete;
    Teardown& operator=(const Teardown&) = delete;
  };
  /// Whether a Teardown lives: the whole world is being taken down.
  static bool tearingDown();

 protected:
  /// While on, removedAt hears of every removal of a member.
  void passRemovals(bool on) { m_passesRemovals = on; }
  /// The member at index left: the last member, at last before, now stands at index (unless
  /// it was the one that left); called before the observers hear of it. Without KeepOrder only.
  virtual void removedAt(uint32_t index, uint32_t last);
  /// While on (an untracked set only), contains asks hasMember when the object is in fewer
  /// tracking selections than the set has members.
  void answerMembership(bool on) { m_answersMembership = on; }
  /// Whether sob is a member, as contains answers it.
  virtual bool hasMember(const Sob* sob) const;
  /// save, writing word as the flag word.
  bool saveWithFlagWord(SaveGameData* data, SaveType type, uint32_t word);
  /// A load's members of the set, as the save lists them (objects that need not be space
  /// objects, maybe repeated), offered before any is added: true when the set stands for them
  /// otherwise, and none is added.
  virtual bool adoptSaved(void* const* objects, unsigned count);

 private:
  // Whether some member is held twice (only the *_no_find insertions make repeats); Unknown
  // until settleRepeats looks when a cheap test at the insertion could not tell.
  enum class Repeats : uint8_t { None, Unknown, Some };

  bool tracked() const { return !m_flags.test(Untracked); }
  void restamp() { m_stamp = ++s_stamps; }
  void removeAt(uint32_t index);
  // fresh: the caller knows sob is not a member.
  void insertAt(uint32_t index, Sob* sob, bool fresh);
  // The index of sob's first occurrence, or size() when it is no member.
  uint32_t find(const Sob* sob);
  // Whether sob's observer entries name this set (tracked sets only).
  bool watchedBy(const Sob* sob) const;
  Repeats repeatsAfterAdding(const Sob* sob) const;
  void settleRepeats();
  // The back-reference of member index: records it, or forgets the entry that goes by the
  // rule of a list with repeats (the last entry naming this set).
  void link(uint32_t index);
  // link of every member, first to last.
  void linkAll();
  void unlink(uint32_t index);
  // Members from index on moved: their entries learn their new indices.
  void renumberFrom(uint32_t index);
  static void removeFromFirstObserver(Sob* sob);
  // Drops the dead entries a teardown left in sob's list of selections, keeping the order of
  // the others; their selections learn the new places.
  static void dropDeadEntries(Sob* sob);
  // Asks for what the removal of a long list's last members reads a few removals ahead;
  // last at least the farthest look ahead.
  void fetchForClear(uint32_t last) const;
  // The teardown's destruction: each member's entry marked dead.
  void markEntriesDead();
  // A load's entries: the hint ahead of entry at, and the entry itself.
  static void fetchSaved(void* const* objects, unsigned count, unsigned at);
  void pushSaved(void* object);
  // A load's entries of the selection, each as pushSaved adds it.
  void pushSavedAll(void* const* objects, unsigned count);
  // Asks for the parts of sob a test of it reads first: a hint for walks over many members.
  static void fetchMember(const Sob* sob);
  template <typename Test>
  void keepWhere(Test keep);
  // wouldKeepParam's walk and removal rule: fails(member, its index in this set) says whether a
  // member goes, the index known only while from tracks it (indexed tells fails needs it).
  template <bool Fetch, bool Indexed, typename Fails>
  bool wouldKeepWith(Fails fails, Selection& left, std::vector<uint32_t>* from) const;
  template <typename Centre>
  float extentsOf(Centre centre, vector3* min, vector3* max, vector3* mid) const;

  // Every stamp handed out so far, by any selection: never reused.
  static inline uint64_t s_stamps = 0;

  smallvector<Sob*, 4> m_list;
  uint64_t m_stamp = ++s_stamps;
  // Beside each member of a tracked set: its entry in the member's observer list.
  smallvector<uint32_t, 4> m_entries;
  Repeats m_repeats = Repeats::None;
  bool m_passesRemovals = false;
  bool m_answersMembership = false;
  bitset_fixed<32> m_flags;
  std::vector<Observer*> observers;
  // Made by a load for a row of selections rather than by an owner: any tracking loads.
  bool m_madeForLoad = false;
  // The flag word as a save writes and a load reads it: the load checks it before it takes
  // it, whatever the order of the rows, so members come in under the flags the set has.
  uint32_t m_savedFlags = 0;
  // The members' array while a save writes them (the framework's selection row reads it).
  Sob** m_saveEntries = nullptr;

  static const SaveData kSaveRows[2];
};

/// What a cache keeps of a selection to know later whether it still holds the same members, in
/// the same order: their copy and the stamp they last matched under. While the stamp stands the
/// answer costs no read of the members; a new stamp (a writable walk hands one out without any
/// change) compares them, and is kept when they match.
class SelectionMembersRecord {
 public:
  /// Whether list holds the members recorded.
  bool matches(const Selection& list);
  /// Records list's members as they are now.
  void take(const Selection& list);
  /// Forgets the members: only an empty list matches until the next take.
  void clear();
  /// The members recorded, in order: the record never reads through them.
  const std::vector<Sob*>& members() const { return m_members; }

 private:
  std::vector<Sob*> m_members;
  uint64_t m_stamp = 0;  // no selection has stamp 0
};
