#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/world/sob/selection.h"
#include "support/report_capture.h"
#include "tests/game/world/test_sob.h"

namespace {

using vr2test::TestSob;

// Owns a selection through the framework's selection row and an id through its id row, as
// the game's holders of groups and targets do.
struct Holder : Saveable {
  Selection* m_group = nullptr;
  SobID m_target;

  ~Holder() override { delete m_group; }
  bool save(SaveGameData* d, SaveType t) override { return saveDescribed(d, t, "Holder", kRows, 2); }
  bool restore(SaveGameData* d) override { return restoreDescribed(d, "Holder", kRows, 2); }
  const char* saveToken() override { return "Holder"; }
  static const SaveData kRows[2];
};
const SaveData Holder::kRows[2] = {
    VR2_SAVE_ROW(Holder, m_group, 1, sizeof(void*), SK_SelectionPtrs, SDF_Deterministic),
    VR2_SAVE_ROW(Holder, m_target, 1, 4, SK_SobID, SDF_Deterministic),
};

using vr2test::made;
using vr2test::makeSob;

class SelectionSave : public vr2test::SobSaveGame {
 protected:
  // Three listed objects a, b, c and an unlisted d; a holder whose group is (a, d, c, b)
  // with KeepOrder and whose target is b. Returns the saved image.
  std::vector<uint8_t> saveWorld(SaveStreamWriteMode mode, uint32_t* targetId) {
    std::vector<std::unique_ptr<TestSob>> sobs;
    for (int i = 0; i < 4; ++i) sobs.push_back(std::make_unique<TestSob>());
    for (int i = 0; i < 3; ++i) {
      sobs[i]->setRegistered(true);
      sobs[i]->Link();
    }
    Holder h;
    h.m_group = new Selection(KeepOrderMask);
    for (int i : {0, 3, 2, 1}) h.m_group->push_back(sobs[i].get());
    h.m_target = SobID(sobs[1]->getSobID().getID());
    *targetId = h.m_target.getID();

    SaveGameData data(nullptr, SM_Write, SST_Memory, mode);
    data.beginSaving(ST_Normal);
    EXPECT_TRUE(data.createIDMap(ST_Normal));
    EXPECT_TRUE(h.save(&data, ST_Normal));
    EXPECT_TRUE(data.saveObjectDatabase(ST_Normal));
    data.endSaving();
    EXPECT_FALSE(data.failed()) << data.failure();
    std::vector<uint8_t> bytes = data.stream()->bytes();
    delete h.m_group;
    h.m_group = nullptr;
    return bytes;
  }
};

TEST_F(SelectionSave, GroupAndTargetRoundTripInBothModes) {
  for (SaveStreamWriteMode mode : {SSWM_Text, SSWM_Binary}) {
    SCOPED_TRACE(mode);
    uint32_t targetId = 0;
    const std::vector<uint8_t> image = saveWorld(mode, &targetId);

    Holder r;
    SaveGameData data(image, mode, "group.sav");
    ASSERT_TRUE(data.restoreIDMap()) << data.failure();
    ASSERT_EQ(made().size(), 3u) << "the unlisted member is not in the image";
    ASSERT_TRUE(r.restore(&data)) << data.failure();
    ASSERT_TRUE(data.loadObjectDatabase()) << data.failure();

    ASSERT_NE(r.m_group, nullptr);
    ASSERT_EQ(r.m_group->size(), 3u);
    EXPECT_EQ((*r.m_group)[0], made()[0].get());
    EXPECT_EQ((*r.m_group)[1], made()[2].get());
    EXPECT_EQ((*r.m_group)[2], made()[1].get());
    EXPECT_TRUE(r.m_group->IsFlagSet(KeepOrder));
    EXPECT_FALSE(r.m_group->IsFlagSet(Untracked));
    EXPECT_EQ(r.m_target.getID(), targetId);

    // Restored members are tracked: one that dies leaves the group, the order kept.
    made()[2].reset();
    ASSERT_EQ(r.m_group->size(), 2u);
    EXPECT_EQ((*r.m_group)[0], made()[0].get());
    EXPECT_EQ((*r.m_group)[1], made()[1].get());
    made().clear();
  }
}

TEST_F(SelectionSave, ImagesAreByteIdenticalAcrossWorlds) {
  uint32_t id = 0;
  const std::vector<uint8_t> first = saveWorld(SSWM_Binary, &id);
  // A second world of the same history lives at other addresses.
  std::vector<std::unique_ptr<TestSob>> padding;
  for (int i = 0; i < 7; ++i) padding.push_back(std::make_unique<TestSob>());
  SobID::Shutdown();
  SobID::Initialize();
  const std::vector<uint8_t> second = saveWorld(SSWM_Binary, &id);
  EXPECT_EQ(first, second);
}

TEST_F(SelectionSave, RestoreKeepsSavedFlagsAfterCurrentOnesDecideTracking) {
  TestSob a;
  a.setRegistered(true);
  a.Link();
  Selection saved(UntrackedMask);
  saved.push_back(&a);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Deterministic);
  ASSERT_TRUE(out.createIDMap(ST_Deterministic));
  ASSERT_TRUE(saved.save(&out, ST_Deterministic));
  out.endSaving();

  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "flags.sav");
  ASSERT_TRUE(in.restoreIDMap()) << in.failure();
  // a set the load makes for a row of selections takes the saved tracking
  std::unique_ptr<Selection> loadMade(static_cast<Selection*>(static_cast<Saveable*>(AppCall::SelectionCreate())));
  Selection& restored = *loadMade;
  ASSERT_TRUE(restored.restore(&in)) << in.failure();
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0], made()[0].get());
  EXPECT_TRUE(restored.IsFlagSet(Untracked));
  EXPECT_FALSE(restored.IsFlagSet(KeepOrder));
  EXPECT_TRUE(Selection::saveStatics(&out, ST_Normal));
  EXPECT_TRUE(Selection::restoreStatics(&in));

  // a set its owner built tracked refuses an untracked word, and any word with unknown bits
  for (const uint32_t word : {uint32_t{UntrackedMask}, uint32_t{0x0000FFFF}}) {
    std::vector<uint8_t> image = out.stream()->bytes();
    const std::string bytes(image.begin(), image.end());
    const size_t at = bytes.find("m_flags:") + 8;
    ASSERT_LT(at + 4, image.size());
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(word >> (24 - 8 * i));
    SaveGameData damaged(image, SSWM_Binary, "flags.sav");
    ASSERT_TRUE(damaged.restoreIDMap()) << damaged.failure();
    Selection owned(word == UntrackedMask ? 0u : uint32_t{UntrackedMask});
    EXPECT_FALSE(owned.restore(&damaged)) << word;
    EXPECT_EQ(damaged.failurePlace(), "the chunk Selection, key m_flags") << word;
    EXPECT_EQ(owned.IsFlagSet(Untracked), word != UntrackedMask) << word;
  }
}

// Hears nothing it needs to: its presence alone makes the set a watched one.
struct Silent : Selection::Observer {
  void Notify_Insertion(Sob*) override {}
  void Notify_Removal(Sob*) override {}
};

// count objects listed for saves.
std::vector<std::unique_ptr<TestSob>> ListedSobs(int count) {
  std::vector<std::unique_ptr<TestSob>> sobs;
  for (int i = 0; i < count; ++i) {
    sobs.push_back(std::make_unique<TestSob>());
    sobs[i]->setRegistered(true);
    sobs[i]->Link();
  }
  return sobs;
}

// The deterministic image of the object list and of saved alone.
std::vector<uint8_t> ImageOf(Selection& saved) {
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Deterministic);
  EXPECT_TRUE(out.createIDMap(ST_Deterministic));
  EXPECT_TRUE(saved.save(&out, ST_Deterministic));
  out.endSaving();
  return out.stream()->bytes();
}

// An image whose members repeat (only the unchecked insertions make repeats) loads as push_back
// adds them: each member once, at its first place. The same whether the set is empty and
// unwatched (the load then tests for a repeat by the member's last back-reference), watched,
// or holds a member already; every member ends with one back-reference to it.
TEST_F(SelectionSave, RepeatsInTheImageLoadOnceAtTheirFirstPlace) {
  const std::vector<std::unique_ptr<TestSob>> sobs = ListedSobs(3);
  Selection saved;
  for (int i : {0, 1, 0, 2, 1, 2, 0}) saved.push_back_no_find(sobs[i].get());
  const std::vector<uint8_t> image = ImageOf(saved);

  enum Start { Empty, Watched, HoldsTheSecond };
  const struct {
    const char* what;
    Start start;
    std::vector<int> expected;  // indices into made()
  } cases[] = {
      {"empty and unwatched", Empty, {0, 1, 2}},
      {"watched", Watched, {0, 1, 2}},
      {"holding the second member", HoldsTheSecond, {1, 0, 2}},
  };
  for (const auto& c : cases) {
    SaveGameData in(image, SSWM_Binary, "repeats.sav");
    ASSERT_TRUE(in.restoreIDMap()) << in.failure();
    ASSERT_EQ(made().size(), 3u) << c.what;
    Selection restored;
    Silent silent;
    if (c.start == Watched) restored.Register_Observer(&silent);
    if (c.start == HoldsTheSecond) restored.push_back(made()[1].get());
    ASSERT_TRUE(restored.restore(&in)) << in.failure();
    ASSERT_EQ(restored.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(restored[static_cast<uint32_t>(i)], made()[static_cast<std::size_t>(c.expected[i])].get())
          << c.what << ", member " << i;
    }
    for (const auto& sob : made()) {
      EXPECT_EQ(sob->getObservers(), std::vector<Selection*>{&restored}) << c.what;
    }
    restored.Remove_Observer(&silent);
    restored.clear();
    made().clear();
  }
}

// Long saved lists, with and without repeats, load into an empty unwatched set as push_back
// over the saved order adds them: each member once at its first place, with one
// back-reference each. Longer lists than the ones before, and a short one after a long one.
TEST_F(SelectionSave, LongListsLoadAsPushBackAddsThem) {
  const struct {
    const char* what;
    int members;
    std::vector<int> order;  // indices of members, in the saved order
  } cases[] = {
      {"no repeats", 40, {}},
      {"every member twice", 100, {}},
      {"repeats far apart", 300, {}},
      {"a short list after long ones", 3, {2, 2, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    std::vector<int> order = c.order;
    if (order.empty()) {
      for (int i = 0; i < c.members; ++i) order.push_back((i * 7) % c.members);
      if (std::string(c.what) == "every member twice") {
        for (int i = c.members; i-- > 0;) order.push_back(i);
      } else if (std::string(c.what) == "repeats far apart") {
        for (int i = 0; i < c.members; i += 3) order.push_back(i);
      }
    }
    const std::vector<std::unique_ptr<TestSob>> sobs = ListedSobs(c.members);
    Selection saved;
    for (int i : order) saved.push_back_no_find(sobs[static_cast<std::size_t>(i)].get());
    const std::vector<uint8_t> image = ImageOf(saved);
    SaveGameData in(image, SSWM_Binary, "long.sav");
    ASSERT_TRUE(in.restoreIDMap()) << in.failure();
    ASSERT_EQ(made().size(), static_cast<std::size_t>(c.members)) << c.what;
    // Objects are made in the order the list numbers them, as the saved ones were listed.
    Selection expected(UntrackedMask);
    for (int i : order) expected.push_back(made()[static_cast<std::size_t>(i)].get());
    Selection restored;
    ASSERT_TRUE(restored.restore(&in)) << in.failure();
    ASSERT_EQ(restored.size(), expected.size()) << c.what;
    for (uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(restored[i], expected[i]) << c.what << ", member " << i;
    for (const auto& sob : made()) EXPECT_EQ(sob->getObservers(), std::vector<Selection*>{&restored}) << c.what;
    expected.clear();
    restored.clear();
    made().clear();
  }
}

// A saved object that is not a space object; the load's factory below may make one in a space
// object's place, as a damaged image may name any object there. Mixed puts another base ahead.
struct Plain : SaveObject {
  explicit Plain(bool registered) : SaveObject(registered) {}
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  const char* saveToken() override { return "Ship"; }
};
struct Mixed : Silent, Plain {
  Mixed() : Plain(false) {}
};
struct WatchingSob : TestSob, Silent {};

std::vector<std::unique_ptr<SaveObject>> s_others;
int s_madeCount = 0;
// Makes the second object of a load a Plain, every other one a TestSob.
SaveObject* MakeSecondPlain(SaveGameData* data) {
  if (s_madeCount++ != 1) return makeSob(data);
  s_others.push_back(std::make_unique<Plain>(true));
  return s_others.back().get();
}

// The cheap test for a space object answers as the type system does for every class of saved
// object, built fresh or by a load, with or without other bases; a member of another class is
// left out of the loaded selection with a trace, the other members kept in their order.
TEST_F(SelectionSave, MembersThatAreNoSpaceObjectsAreSkipped) {
  const std::vector<std::unique_ptr<TestSob>> sobs = ListedSobs(3);
  Selection saved;
  for (const auto& sob : sobs) saved.push_back(sob.get());
  const std::vector<uint8_t> image = ImageOf(saved);

  s_madeCount = 0;
  SaveObjectRegistryInstall("Ship", MakeSecondPlain);
  SaveGameData in(image, SSWM_Binary, "others.sav");
  ASSERT_TRUE(in.restoreIDMap()) << in.failure();
  ASSERT_EQ(made().size(), 2u);
  ASSERT_EQ(s_others.size(), 1u);
  vr2test::ReportCapture reports;
  Selection restored;
  ASSERT_TRUE(restored.restore(&in)) << in.failure();
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored[0], made()[0].get());
  EXPECT_EQ(restored[1], made()[1].get());
  EXPECT_TRUE(reports.contains("A saved selection refers to a Ship, not a space object"));

  TestSob asteroid(SobType::Asteroid);
  WatchingSob watching;
  Plain plain(false);
  Mixed mixed;
  const struct {
    const char* what;
    SaveObject* object;
  } cases[] = {
      {"null", nullptr},
      {"a space object", sobs[0].get()},
      {"another kind", &asteroid},
      {"one with another base", &watching},
      {"one a load made", made()[1].get()},
      {"a registered other class", s_others[0].get()},
      {"an unregistered other class", &plain},
      {"another class behind another base", &mixed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaveObjectAs<Sob>(c.object), dynamic_cast<Sob*>(c.object)) << c.what;
  }
  restored.clear();
  made().clear();
  s_others.clear();
}

// A load changes the members of the set it fills, whichever way it fills it (the fill of an empty
// unwatched set from its own table, or push_back one by one): the set comes out with a stamp no
// cache has seen, the one it had before included.
TEST_F(SelectionSave, ALoadedSetHasANewStamp) {
  const struct {
    const char* what;
    int members;
    bool watched;
    bool holdsOne;
  } cases[] = {
      {"long, empty and unwatched", 60, false, false},
      {"long and watched", 60, true, false},
      {"short, holding a member", 3, false, true},
  };
  for (const auto& c : cases) {
    const std::vector<std::unique_ptr<TestSob>> sobs = ListedSobs(c.members);
    Selection saved;
    for (const auto& sob : sobs) saved.push_back(sob.get());
    const std::vector<uint8_t> image = ImageOf(saved);
    SaveGameData in(image, SSWM_Binary, "stamp.sav");
    ASSERT_TRUE(in.restoreIDMap()) << in.failure();
    Selection restored;
    Silent silent;
    if (c.watched) restored.Register_Observer(&silent);
    if (c.holdsOne) restored.push_back(made()[1].get());
    const uint64_t before = restored.stamp();
    ASSERT_TRUE(restored.restore(&in)) << in.failure();
    EXPECT_EQ(restored.size(), static_cast<uint32_t>(c.members)) << c.what;
    EXPECT_NE(restored.stamp(), before) << c.what;
    EXPECT_GT(restored.stamp(), saved.stamp()) << c.what << ": a stamp is newer than every earlier one";
    restored.Remove_Observer(&silent);
    restored.clear();
    made().clear();
  }
}

}  // namespace
