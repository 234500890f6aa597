#pragma once
// SharedTargets: a target list that the attack command, the attack commands of its formations
// and their attack styles hold as one while their lists are the same. Each holder reads what a
// copy of its own would hold: a tracked list without flags, made from its source's members in
// order. A member that dies leaves the one list, which is the removal every copy would make; a
// holder that changes its list takes a copy of its own first, and a change that would remove
// or add nothing copies nothing. Without this every formation of a battle held a copy of the
// enemy fleet, each member recording one more back-reference per copy.
//
// A filter's result that leaves members of a list without flags hangs off the tracked list it
// was taken from (its root) instead of recording back-references of its own: it keeps the
// root alive, and the root passes each removal of a member (a death) on to it, which finds the
// member by the root's index kept beside each of its members. It reads, saves and loses members
// as its own tracked copy would; a holder that changes it, or a change of the root through
// its holder, takes a real tracked copy first.
//
// A load shares as the save's holders did: a holder whose saved members are, in order, those of
// a list restored before it in the load takes that list (a holder that would read the same
// members from a copy of its own).
//
// Main thread only, as Selection.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "app/savegame/saveobject.h"
#include "game/world/sob/selection.h"

class SharedTargets : public Saveable {
 public:
  /// Empty.
  SharedTargets();
  /// targets' members in order: the list targets is when it is another holder's list without
  /// flags, else a copy.
  SharedTargets(const Selection& targets);  // implicit: it stands where a copy of the list stood
  SharedTargets(const SharedTargets& other);
  /// This holder's list becomes targets' members in order, as the constructor takes them.
  SharedTargets& operator=(const Selection& targets);
  SharedTargets& operator=(const SharedTargets& other);
  ~SharedTargets() override;

  const Selection& get() const { return *m_list; }
  operator const Selection&() const { return *m_list; }  // implicit: read where the list was read
  uint32_t size() const { return m_list->size(); }
  bool empty() const { return m_list->empty(); }
  bool contains(const Sob* sob) const { return m_list->contains(sob); }
  Sob* operator[](uint32_t i) const { return (*m_list)[i]; }
  // Read through the const set: a writable hand-out would restamp the shared list.
  Selection::const_iterator begin() const { return std::as_const(*m_list).begin(); }
  Selection::const_iterator end() const { return std::as_const(*m_list).end(); }

  /// This holder's own list, copied first when it is shared.
  Selection& edit();
  /// What a filter's verdicts depend on besides the members themselves: under equal keys a
  /// filter admits a member it admitted before.
  struct FilterKey {
    uint64_t world = 0;
    int64_t test = 0;
    const void* judge = nullptr;
    bool operator==(const FilterKey&) const = default;
  };

  /// As makeElementsParam: removes each member keep does not admit, with the same order of the
  /// rest; a list every member passes stays shared.
  void keepWhere(Selection::PredicateParam keep, void* user);
  /// The ids of the objects whose own state changed since key.world stood at since, in any
  /// order and maybe repeated; false when something else that the verdicts depend on may have
  /// changed since then.
  using ChangedSince = bool (*)(uint64_t since, std::span<const uint32_t>& ids);
  /// keepWhere for a filter whose verdicts key fixes: a list that has gained no member since it
  /// passed such a filter whole passes it again, and is not walked. With changed, a list that
  /// passed under a key that differs only in world is judged again only in the members whose
  /// own state changed since, while those are few.
  void keepWhere(Selection::PredicateParam keep, void* user, const FilterKey& key, ChangedSince changed = nullptr);
  /// As Selection::append; a list that holds every member of other already stays shared.
  void append(const Selection& other);
  /// Whether other holds this very list (for tests).
  bool sharesWith(const SharedTargets& other) const { return m_list == other.m_list; }

  /// The list's chunk "Selection", as the list itself writes and reads it.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "Selection"; }
  bool isDeterministic() override { return true; }

 private:
  // The list with the count of its holders. The holders of one list tend to filter it alike
  // in one step (the formations of a squadron lose their common target together): the last
  // list filtered from it is remembered, and taken when it holds what the filter leaves.
  struct Shared : Selection {
    Shared() = default;
    explicit Shared(const Selection& other) : Selection(other) {}
    Shared(uint32_t mask, const Selection& other) : Selection(mask, other) {}
    // A copy is a new list with one holder and nothing filtered: copying the counts would keep
    // it alive forever and tie it to another list's filter.
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() override;
    uint32_t holders = 1;
    // The key under which every member passed but those whose ids passedBut holds, while no
    // member has been added since.
    bool passed = false;
    FilterKey passedKey;
    std::vector<uint32_t> passedBut;
    Shared* filtered = nullptr;
    Shared* filteredFrom = nullptr;
    // filtered is what a filter under filteredKey leaves of this list while both keep the sizes
    // they had then: members only leave a list by dying or by a change through its holder,
    // which forgets the link.
    bool filteredKeyed = false;
    FilterKey filteredKey;
    uint32_t sizeAtFilter = 0;
    uint32_t filteredSize = 0;
    // A change through the holder: no filter's result stands for the list, nor it for one.
    void forgetFilters();
    void linkFiltered(Shared* left, const FilterKey* key);

    // A list derived from root (untracked, no KeepOrder, no repeats): beside each member its
    // index in root, and for each index of root the member's index here (kAbsent when root's
    // member there is none of this list's).
    static constexpr uint32_t kAbsent = Selection::kNotMember;
    Shared* root = nullptr;
    std::vector<uint32_t> rootPlaces;
    std::vector<uint32_t> placeOf;
    // A root's derived lists, in no order that matters: each hears each removal.
    std::vector<Shared*> derived;
    // The flags a holder reads (a derived list stands for a tracked list without flags).
    bool withoutFlags() const { return root != nullptr || (!IsFlagSet(KeepOrder) && !IsFlagSet(Untracked)); }
    // Whether this list, as a root, may have lists derived from it.
    bool canRoot() const { return root == nullptr && withoutFlags() && knownFreeOfRepeats(); }
    // Hangs off list's root (list itself when it is one), this list's members being list's
    // members at the indices from, in that order.
    void hangOff(Shared& list, const std::vector<uint32_t>& from);
    // Leaves root's derived lists (root stays set).
    void leaveRoot();
    // placeOf made anew from rootPlaces, one place for each member of root.
    void placeInRoot();
    // Root's member at index left, its last member (at last) moving into the place.
    void rootRemoved(uint32_t index, uint32_t last);
    void removedAt(uint32_t index, uint32_t last) override;
    // A derived list's member is a member of its root, at a place of root's this list holds.
    bool hasMember(const Sob* sob) const override;
    // A derived list is drawn from its root, its places there being placeOf.
    const Selection* drawnFrom(const uint32_t** places) const override {
      if (root == nullptr || placeOf.size() != root->size()) return nullptr;
      *places = placeOf.data();
      return root;
    }
    // Hangs off root no more and becomes a tracked list of its own, with the same members.
    // Returns the root, which may have no holder left.
    Shared* detach();
    bool save(SaveGameData* data, SaveType type) override;

    // A list restored from empty as a holder's own, under the digest of its saved members:
    // another holder's restore finds it there while it lives.
    bool adoptSaved(void* const* objects, unsigned count) override;
    bool restoredUnder = false;
    uint64_t savedDigest = 0;
  };
  static Shared* shareable(const Selection& targets);
  // A list left with no holder goes, unless lists derived from it still hang off it; a root
  // left with neither goes too.
  static void dispose(Shared* list);
  static void disposeRoot(Shared* root);
  void filter(Selection::PredicateParam keep, void* user, const FilterKey* key, ChangedSince changed);
  // Of a list judged under a key that differs from key only in world, the members that keep
  // would not admit now, into failing (each once): true when only the objects changed returns,
  // few beside the list, changed since, so that the members that failed then and those are
  // all that may fail now.
  static bool failingOfChanged(const Shared& list, Selection::PredicateParam keep, void* user, const FilterKey& key,
                               ChangedSince changed, std::vector<Sob*>& failing);
  // Notes on list that under key its members passed but failing, or (failing null) those at the
  // indices kept leaves out.
  static void judged(Shared& list, const FilterKey& key, const std::vector<Sob*>* failing,
                     const std::vector<uint32_t>& kept);
  // For each member of list, whether it is one of failing (fails has an entry for each); the
  // file's set of failing members already holds them.
  static void markFailing(const Shared& list, const std::vector<Sob*>& failing, std::vector<uint8_t>& fails);
  // The holder's own empty list restored, or the holder sharing the list restored before with
  // the same saved members.
  bool restoreShared(SaveGameData* data);
  void release();

  Shared* m_list;
};
