/*
 * Checks how game objects get into a save and out again, from the type registry and the
 * address-to-number map up to whole round trips. On saving, createIDMap writes a numbered list of
 * objects and saveObjectDatabase then writes their bodies, with pointers turned into those
 * numbers. On loading, restoreIDMap makes the objects from the list and loadObjectDatabase fills
 * them, so both pairs must run in that order. Fake objects join one static list shared by the
 * whole process, which is why tests compare sizes with an earlier count or keep their objects in
 * inner scopes.
 */
#include "app/savegame/saveobject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "save_fakes.h"
#include "support/report_capture.h"

namespace {

using vr2test::FakeObject;

// gtest builds a new fixture for each test, so the hooks exist before the test body starts and
// outlive the objects local to it.
class SaveObjects : public ::testing::Test {
 protected:
  vr2test::FakeWorldHooks m_hooks;
};

TEST(SaveObjectRegistry, NamesInOrder) {
  // Valid indices are 0 to 100; the names below check both ends, so an entry inserted or dropped
  // in between shifts the last one.
  ASSERT_EQ(getSizeOfEngineSaveObjectRegistry(), 101);
  EXPECT_STREQ(SaveObjectRegistryName(0), "Sob");
  EXPECT_STREQ(SaveObjectRegistryName(8), "Point");
  EXPECT_STREQ(SaveObjectRegistryName(100), "SubtitleCounter");
  EXPECT_EQ(SaveObjectRegistryFind("SOBGroup"), 74);
  EXPECT_EQ(SaveObjectRegistryFind("Nope"), -1);
  // Abstract types have an index like others but refuse a factory, so a load can tell them from
  // unknown names.
  for (const char* abstract : {"Sob", "Resource", "WeaponFire"}) {
    EXPECT_TRUE(SaveObjectRegistryAbstract(SaveObjectRegistryFind(abstract)));
    EXPECT_FALSE(SaveObjectRegistryInstall(abstract, FakeObject::Make)) << abstract;
  }
  EXPECT_FALSE(SaveObjectRegistryInstall("Nope", FakeObject::Make));
}

TEST(Address2UdwordMapper, GenerationsAndReplacement) {
  Address2UdwordMapper map(100);
  uintptr_t value = 0;
  map.add(5, 50);
  ASSERT_TRUE(map.lookup(5, &value));
  EXPECT_EQ(value, 50u);
  // A new generation hides the entry 5 -> 50 without a removal by key.
  map.update(0);
  EXPECT_FALSE(map.lookup(5, &value)) << "older generations are not found";
  map.add(6, 60);
  map.add(5, 51);
  // Key 5 is added again after its entry went stale: keys 5 and 6 make 2, where a second entry for
  // 5 would make 3.
  EXPECT_EQ(map.size(), 2u) << "a present key is replaced, not added";
  ASSERT_TRUE(map.lookup(5, &value));
  EXPECT_EQ(value, 51u);
}

// The index as a plain search of its entries: the reference the map must answer like.
class LinearIndex {
 public:
  // Outdates the entries in one step; they stay stored and still count in size().
  void update() { ++m_generation; }
  void add(uintptr_t key, uintptr_t value) {
    for (Entry& entry : m_entries) {
      if (entry.key == key) {
        // Stamping the current generation makes a stale entry visible again without growing the
        // list, so a key has at most one entry.
        entry = {key, value, m_generation};
        return;
      }
    }
    m_entries.push_back({key, value, m_generation});
  }
  // Leaves *value untouched on a miss, which the comparison test relies on.
  bool lookup(uintptr_t key, uintptr_t* value) const {
    for (const Entry& entry : m_entries) {
      if (entry.key == key && entry.generation == m_generation) {
        *value = entry.value;
        return true;
      }
    }
    return false;
  }
  std::size_t size() const { return m_entries.size(); }

 private:
  struct Entry {
    uintptr_t key, value;
    uint32_t generation;
  };
  std::vector<Entry> m_entries;
  uint32_t m_generation = 0;
};

TEST(Address2UdwordMapper, AnswersAsTheLinearSearchOverObjectsComingAndGoing) {
  // Objects are added, re-added with new numbers, dropped by a new generation and looked up,
  // present or not, in a fixed pseudo-random order, over the keys a save meets (addresses),
  // those a load meets (indices from 0 up) and keys that differ only in their high bits,
  // which a hash of the low bits would pile onto one slot.
  struct Keys {
    const char* name;
    uintptr_t (*of)(uint32_t n);
  };
  // For n = 0 the rows give 0x1000, 0, 8, UINTPTR_MAX, 0 and 0x1000, so the lowest and highest
  // possible keys both occur and the map cannot reserve either as a marker for an empty slot.
  const Keys kKeys[] = {
      {"addresses", [](uint32_t n) { return uintptr_t{0x1000} + 16 * n; }},
      {"indices", [](uint32_t n) { return uintptr_t{n}; }},
      {"high bits", [](uint32_t n) { return (uintptr_t{n} << 44) | 0x8; }},
      {"near the top", [](uint32_t n) { return UINTPTR_MAX - n; }},
      // Indices that the part kept by number reaches only as entries come, and a mix.
      {"spread indices", [](uint32_t n) { return uintptr_t{n} * 13; }},
      {"indices and addresses", [](uint32_t n) { return n % 2 ? uintptr_t{n} : uintptr_t{0x1000} + 16 * n; }},
  };
  for (const Keys& keys : kKeys) {
    SCOPED_TRACE(keys.name);
    Address2UdwordMapper map(4);
    LinearIndex reference;
    // Restarted for each kind of key, so each row goes through the same operations and a failing
    // step number can be reproduced.
    uint32_t seed = 99;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat after short periods, so the lowest 8 are dropped
      // and the next 16 kept, giving 0 to 65535.
      return (seed >> 8) & 0xFFFFu;
    };
    for (int step = 0; step < 20000; ++step) {
      const uintptr_t key = keys.of(next() % 700);
      // Of 8 outcomes, one may start a generation, two add and five look up. With the 1 in 50
      // below, a generation lasts about 400 steps, or some 100 adds over 700 keys, so lookups meet
      // present, stale and unknown keys.
      switch (next() % 8) {
        case 0:
          if (next() % 50 == 0) {
            map.update(step);
            reference.update();
          }
          break;
        case 1:
        case 2: {
          const uintptr_t value = next();
          map.add(key, value);
          reference.add(key, value);
          break;
        }
        default: {
          // Both start at 7, so a map that writes its output on a miss is caught by the second
          // assertion.
          uintptr_t got = 7, expected = 7;
          const bool found = map.lookup(key, &got);
          ASSERT_EQ(found, reference.lookup(key, &expected)) << "step " << step;
          ASSERT_EQ(got, expected) << "step " << step;
        }
      }
      // Stale entries count in the reference, so this catches a duplicate as well as an entry
      // dropped too early.
      ASSERT_EQ(map.size(), reference.size());
    }
  }
}

TEST(SaveObjectList, LinkAndUnlink) {
  const std::size_t before = SaveObject::s_listSize();
  {
    FakeObject a(1);
    FakeObject b(2);
    EXPECT_TRUE(a.isLinked() && a.isRegistered());
    a.Unlink();
    EXPECT_EQ(SaveObject::s_listSize(), before + 1);
    // Unlike the counts, this holds only when nothing was listed ahead of b.
    EXPECT_EQ(*SaveObject::s_listBegin(), &b);
    // Linking again appends: a comes back behind b, not in its former place.
    a.Link();
    EXPECT_EQ(*std::prev(SaveObject::s_listEnd()), &a);
  }
  // Destruction takes linked objects off the list, so no dangling pointer remains for the next
  // test.
  EXPECT_EQ(SaveObject::s_listSize(), before);
}

// Objects the game keeps unlisted (shots in flight) are listed for one save only: afterwards
// the list, and every object's flags, are as before, so saving changes nothing in the game
// that saved. An object that dies before the save ends is simply forgotten.
TEST(SaveObjectList, ListedForOneSaveOnly) {
  const std::size_t before = SaveObject::s_listSize();
  // Fakes are made listed: the others leave the list, as a shot is made.
  FakeObject listed(1), shot(2), linkedOnly(3);
  shot.Unlink();
  // Being linked and being registered are separate flags: shot now has neither, while linkedOnly
  // below loses just the second.
  shot.setRegistered(false);
  linkedOnly.setRegistered(false);
  // Holds listed and linkedOnly in their order, to be compared by pointer after the undo.
  const std::vector<SaveObject*> order(SaveObject::s_listBegin(), SaveObject::s_listEnd());
  {
    // Destroyed between listing and undoing, so its destructor must also withdraw it from what
    // unlistAfterSave will visit; otherwise that call would touch a dead object.
    FakeObject dies(4);
    dies.Unlink();
    dies.setRegistered(false);
    for (FakeObject* object : {&listed, &shot, &linkedOnly, &dies}) object->listForSave();
    EXPECT_TRUE(shot.isLinked() && shot.isRegistered());
    EXPECT_TRUE(linkedOnly.isLinked() && linkedOnly.isRegistered());
    EXPECT_EQ(*std::prev(SaveObject::s_listEnd()), &dies);
    // Two of the four were on the list already and must not appear twice; shot and dies are the
    // ones appended.
    EXPECT_EQ(SaveObject::s_listSize(), before + 4);
  }
  SaveObject::unlistAfterSave();
  EXPECT_EQ(std::vector<SaveObject*>(SaveObject::s_listBegin(), SaveObject::s_listEnd()), order);
  EXPECT_TRUE(listed.isLinked() && listed.isRegistered());
  EXPECT_FALSE(shot.isLinked() || shot.isRegistered());
  // The undo works per flag: registration is taken back, but the link that existed before the save
  // stays.
  EXPECT_TRUE(linkedOnly.isLinked() && !linkedOnly.isRegistered());
  SaveObject::unlistAfterSave();  // nothing left to undo
  EXPECT_EQ(std::vector<SaveObject*>(SaveObject::s_listBegin(), SaveObject::s_listEnd()), order);
}

std::string textOf(const SaveGameData& data) {
  // The cast drops const just to reach stream(); the bytes are only read.
  const std::vector<uint8_t>& bytes = const_cast<SaveGameData&>(data).stream()->bytes();
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(SaveObjects, EmptyListInBothPlaces) {
  SaveGameData text(nullptr, SM_Write, SST_Memory, SSWM_Text);
  ASSERT_TRUE(text.createIDMap(ST_Normal));
  ASSERT_TRUE(text.saveObjectDatabase(ST_Normal));
  // The first pair of lines comes from createIDMap, the second from saveObjectDatabase. Without
  // beginSaving nothing precedes them, which keeps the expected text short.
  EXPECT_EQ(textOf(text), "[Objects]: 00000000\n[/Objects]:\n[Objects]: 00000000\n[/Objects]:\n");

  SaveGameData binary(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  // Images that are read back through SaveGameData start with beginSaving, unlike the text ones.
  binary.beginSaving(ST_Normal);
  ASSERT_TRUE(binary.createIDMap(ST_Normal));
  ASSERT_TRUE(binary.saveObjectDatabase(ST_Normal));
  SaveGameData read(binary.stream()->bytes(), SSWM_Binary, "empty.sav");
  EXPECT_TRUE(read.restoreIDMap());
  EXPECT_TRUE(read.loadObjectDatabase());
  EXPECT_TRUE(FakeObject::made().empty());
}

TEST_F(SaveObjects, TextFormOfTheLists) {
  FakeObject a(7);
  SaveGameData text(nullptr, SM_Write, SST_Memory, SSWM_Text);
  ASSERT_TRUE(text.createIDMap(ST_Normal));
  ASSERT_TRUE(text.saveObjectDatabase(ST_Normal));
  // Object numbers start at 1 and the unset m_other is stored as 00000000. The number 1 repeats in
  // both blocks and ties the body to its list entry. Counts and numbers print low digit last, but
  // m_tag 7 prints low byte first, as 07000000.
  EXPECT_EQ(textOf(text),
            "[Objects]: 00000001\n  [saveobj]: 00000001 Ship:\n[/Objects]:\n"
            "[Objects]: 00000001\n[saveobj]: 00000001 Ship:\n"
            "  FakeObject:\n   m_tag:07000000\n   m_other:00000000\n  FakeObject:\n"
            "[/saveobj]:\n[/Objects]:\n");
}

TEST_F(SaveObjects, DeterministicSavesLeaveOutOtherObjects) {
  // The false marks loose as left out of deterministic saves; it stands between the other two, so
  // skipping it must not upset their numbering.
  FakeObject a(1), loose(2, false), b(3);
  // A forward reference: b's body follows a's, so it resolves on loading only because restoreIDMap
  // has made both objects beforehand.
  a.m_other = &b;
  SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  data.beginSaving(ST_Deterministic);
  ASSERT_TRUE(data.createIDMap(ST_Deterministic));
  ASSERT_TRUE(data.saveObjectDatabase(ST_Deterministic));
  data.endSaving();
  SaveGameData read(data.stream()->bytes(), SSWM_Binary, "det.sav");
  ASSERT_TRUE(read.restoreIDMap());
  ASSERT_TRUE(read.loadObjectDatabase());
  ASSERT_EQ(FakeObject::made().size(), 2u);
  EXPECT_EQ(FakeObject::made()[0]->m_tag, 1);
  // The pointer must lead to the newly made object, not to the original b, which is still alive
  // here.
  EXPECT_EQ(FakeObject::made()[0]->m_other, FakeObject::made()[1]);
  EXPECT_EQ(FakeObject::made()[1]->m_tag, 3);

  // A reference to a left-out object cannot be written.
  a.m_other = &loose;
  vr2test::ReportCapture reports;
  SaveGameData again(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  // Listing succeeds because it does not look at members; the bad reference shows up only when a's
  // body is written.
  ASSERT_TRUE(again.createIDMap(ST_Deterministic));
  EXPECT_FALSE(again.saveObjectDatabase(ST_Deterministic));
  EXPECT_EQ(again.failure(), "\nCouldn't find m_other's ptr in the object lookup table!");
}

TEST_F(SaveObjects, PostRestoreReachesEveryListedObject) {
  FakeObject a(1);
  SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  data.beginSaving(ST_Normal);
  ASSERT_TRUE(data.createIDMap(ST_Normal));
  ASSERT_TRUE(data.saveObjectDatabase(ST_Normal));
  FakeObject levelObject(9);  // listed by the level, not in the file
  SaveGameData read(data.stream()->bytes(), SSWM_Binary, "post.sav");
  ASSERT_TRUE(read.restoreIDMap());
  ASSERT_TRUE(read.loadObjectDatabase());
  EXPECT_EQ(levelObject.m_postRestores, 1);
  // The original is still listed beside its restored copy, so it is called too, and exactly once.
  EXPECT_EQ(a.m_postRestores, 1);
  ASSERT_EQ(FakeObject::made().size(), 1u);
  EXPECT_EQ(FakeObject::made()[0]->m_postRestores, 1);
}

TEST_F(SaveObjects, BadTypesFail) {
  vr2test::ReportCapture reports;
  {
    FakeObject odd(1, true, "NotAType");
    // This type is unknown as well, but a deterministic save leaves the object out, so the failure
    // names odd's type.
    FakeObject loose(2, false, "AlsoNot");
    SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    EXPECT_FALSE(data.createIDMap(ST_Deterministic));
    EXPECT_EQ(data.failure(), "Object of type NotAType not added to savegameobjectregistry!");
  }
  // Lists naming unknown, abstract and factory-less types, and a database index the list
  // did not create.
  struct Case {
    const char* list;
    const char* message;
  };
  const Case cases[] = {
      {"Bogus", "\nUnknown object Token: Bogus"},
      {"Sob", "the object list names the abstract type Sob"},
      {"WeaponFire", "the object list names the abstract type WeaponFire"},
      {"Player", "objects of type Player cannot be made in this build"},
  };
  for (const Case& c : cases) {
    SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    out.beginSaving(ST_Normal);
    SaveStream& s = *out.stream();
    s.writeToken("[Objects]");
    // The u suffix selects the 32-bit overload, giving the bytes 0, 0, 0, 1: first the count, then
    // below the object's number.
    s.Write(1u);
    s.writeToken("[saveobj]");
    s.Write(1u);
    s.writeToken(c.list);
    s.writeToken("[/Objects]");
    SaveGameData in(s.bytes(), SSWM_Binary, "list.sav");
    // Objects are made while the list is read, so a type that cannot be made fails here, before
    // the database is reached.
    EXPECT_FALSE(in.restoreIDMap()) << c.list;
    EXPECT_EQ(in.failure(), c.message);
  }
  {
    SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    out.beginSaving(ST_Normal);
    SaveStream& s = *out.stream();
    s.writeToken("[Objects]");
    s.Write(0u);
    s.writeToken("[/Objects]");
    s.writeToken("[Objects]");
    s.Write(1u);
    s.writeToken("[saveobj]");
    // The type is valid but number 4 was never listed, since the first block is empty;
    // restoreIDMap reads only that block and succeeds, leaving the mismatch to loadObjectDatabase.
    s.Write(4u);
    s.writeToken("Ship");
    s.writeToken("[/saveobj]");
    s.writeToken("[/Objects]");
    SaveGameData in(s.bytes(), SSWM_Binary, "db.sav");
    EXPECT_TRUE(in.restoreIDMap());
    EXPECT_FALSE(in.loadObjectDatabase());
    EXPECT_EQ(in.failure(), "\nError in savegame...index not congruent with object database!");
  }
  {
    // The data ends after one short token; only the refusal is checked, not its message.
    SaveGameData in(std::vector<uint8_t>{'[', 'H', ':'}, SSWM_Binary, "none.sav");
    EXPECT_FALSE(in.restoreIDMap());
  }
  SaveGameData noObjects(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  // Nothing is written after beginSaving, so the reader runs out of data without meeting an object
  // list.
  noObjects.beginSaving(ST_Normal);
  SaveGameData in(noObjects.stream()->bytes(), SSWM_Binary, "noobjects.sav");
  EXPECT_FALSE(in.restoreIDMap());
  EXPECT_EQ(in.failure(), "\nSavegame corrupted:  Couldn't find object database!");
}

}  // namespace
