/*
 * Checks the value types that name sounds, samples and patches, with no engine running. The tests
 * build references over records made by hand, copy, assign and look them up, and read the use
 * counts to see that copies share one record. Records owns the raw info records, so each test that
 * needs it declares it first: locals are destroyed in reverse order, and the references and lists
 * still point at the records until they go.
 */
#include "sound/patch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sound/soundhost.h"

namespace {

// The records of references made without an engine, freed after every reference is gone.
class Records {
 public:
  ~Records() {
    for (SampleID::Info* info : m_samples) delete info;
    for (PatchID::Info* info : m_patches) delete info;
  }
  SampleID sample(const char* name, int index, long weight = 5) {
    // Every call makes a new record, even for a name used before. The index and weight are set on
    // the returned reference, not in the record.
    SampleID id(name, nullptr);
    m_samples.push_back(id.GetInfo());
    id.m_index = index;
    id.m_weight = weight;
    return id;
  }
  PatchID::Info* patch(const char* name) {
    // The use count starts at 0 and rises only when a PatchID is made over the record.
    m_patches.push_back(new PatchID::Info{name, nullptr, 0});
    return m_patches.back();
  }

 private:
  std::vector<SampleID::Info*> m_samples;
  std::vector<PatchID::Info*> m_patches;
};

TEST(Patches, ConstructorValues) {
  VR2Patch patch;
  EXPECT_EQ(patch.m_destination, 1);
  EXPECT_EQ(patch.m_priority, 50);
  EXPECT_TRUE(patch.m_is3D);
  EXPECT_EQ(patch.m_maxDistanceSq, 22500.0f);
  EXPECT_EQ(patch.m_type3D, 8);
  EXPECT_EQ(patch.m_playlistMode, 1);
  EXPECT_EQ(patch.m_maxPolyphony, 2);
  EXPECT_EQ(patch.m_frequency, 22050);
  EXPECT_EQ(patch.m_volumeRandBound, -1.0f);
  EXPECT_EQ(patch.m_frequencyRandBound, -1);
  EXPECT_EQ(patch.m_envelope[3].distance, 3000.0f);
  EXPECT_FALSE(patch.m_effects.EffectsAreValid());
  VR2Sample sample;
  EXPECT_EQ(sample.m_loopCount, 1);
  EXPECT_EQ(sample.m_loopEnd, -1);
  EXPECT_EQ(sample.m_data, nullptr);
  EXPECT_FALSE(sample.Save("x"));
  EXPECT_FALSE(patch.Save("x"));
}

TEST(Patches, SamplesByIndexAndByCursor) {
  Records records;
  VR2Patch patch;
  const SampleID first = records.sample("a", -1);
  const SampleID second = records.sample("b", 1);
  const SampleID third = records.sample("c", 2);
  // The samples are pushed straight into the vector, so the test must keep the total weight
  // itself: 3 samples of 5 make the 15 checked below.
  for (const SampleID& id : {first, second, third}) {
    patch.m_samples.push_back(id);
    patch.m_totalWeight += id.m_weight;
  }
  // A negative index counts as 0.
  EXPECT_EQ(patch.GetSample(0), first);
  EXPECT_EQ(patch.GetSample(2), third);
  EXPECT_FALSE(patch.GetSample(3).IsValid());
  EXPECT_EQ(patch.GetSampleTotal(), 3);

  // The cursor form walks in order and restarts on the invalid sample.
  EXPECT_EQ(patch.GetSample(SampleID::ID_Invalid), first);
  EXPECT_EQ(patch.GetSample(first), second);
  // Restarting in mid-walk gives the first sample again, so the cursor is the argument passed in.
  EXPECT_EQ(patch.GetSample(SampleID::ID_Invalid), first);
  EXPECT_EQ(patch.GetSample(first), second);
  EXPECT_EQ(patch.GetSample(second), third);
  EXPECT_FALSE(patch.GetSample(third).IsValid());

  // Removing subtracts the weight; an absent sample changes nothing.
  const SampleID absent = records.sample("d", 0, 7);
  EXPECT_FALSE(patch.RemoveSample(absent));
  EXPECT_EQ(patch.m_totalWeight, 15);
  EXPECT_TRUE(patch.RemoveSample(second));
  EXPECT_EQ(patch.m_totalWeight, 10);
  EXPECT_EQ(patch.GetSampleTotal(), 2);
}

TEST(SampleIds, ShareTheirRecordAndCount) {
  Records records;
  const SampleID fresh;
  EXPECT_FALSE(fresh.IsValid());
  EXPECT_EQ(fresh.m_index, 0);
  EXPECT_EQ(fresh.m_weight, 5);
  EXPECT_EQ(fresh.m_position, 0);
  EXPECT_STREQ(fresh.GetFileName(), "");

  SampleID a = records.sample("boom.wav", 3, 9);
  EXPECT_EQ(a.GetInfo()->useCount, 1);
  {
    SampleID b = a;
    EXPECT_EQ(a.GetInfo()->useCount, 2);
    EXPECT_EQ(b.m_index, 3);
    EXPECT_EQ(b.m_weight, 9);
    b.m_index = 4;
    EXPECT_EQ(a, b);  // equal by record only
    // Assigning the invalid sample lets go of the shared record, so its count drops from 2 to 1,
    // and the weight returns to the default 5.
    b = SampleID::ID_Invalid;
    EXPECT_EQ(a.GetInfo()->useCount, 1);
    EXPECT_EQ(b.m_weight, 5);
  }
  EXPECT_STREQ(a.GetFileName(), "boom.wav");
  // Same name, index and weight, but a second record, so the two differ.
  EXPECT_NE(a, records.sample("boom.wav", 3, 9));
  // Without an engine nothing loads.
  long rate = 0, channels = 0, codec = 0;
  short bits = 0;
  a.Load("boom.wav", 1, false, rate, bits, channels, codec);
  EXPECT_FALSE(a.IsValid());
}

TEST(PatchIds, ShareTheirRecordAndCount) {
  Records records;
  PatchID::Info* info = records.patch("x");
  {
    PatchID a(info);
    PatchID b = a;
    EXPECT_EQ(info->useCount, 2);
    // Both sides already share the record, so the count must come out unchanged.
    a = b;
    EXPECT_EQ(info->useCount, 2);
    a = PatchID::ID_Invalid;
    EXPECT_EQ(info->useCount, 1);
    EXPECT_STREQ(b.GetFileName(), "x");
    EXPECT_FALSE(b.IsValid());  // a record without a patch plays nothing
  }
  EXPECT_EQ(info->useCount, 0);
}

TEST(PatchInfoLists, StaySortedByBytesAndFindExactly) {
  Records records;
  sePatchInfoList list;
  for (const char* name : {"b", "B", "a/c", "a", "ab"}) list.push_back(records.patch(name));
  std::vector<std::string> order;
  for (PatchID::Info* info : list) order.push_back(info->fileName);
  // Byte order puts "B" (0x42) before "a" (0x61), a prefix before the longer name, and "a/c"
  // before "ab" because '/' (0x2F) is below 'b' (0x62).
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "a/c", "ab", "b"}));
  for (const char* name : {"B", "a", "a/c", "ab", "b"}) {
    auto found = list.find(name);
    ASSERT_NE(found, list.end()) << name;
    EXPECT_EQ((*found)->fileName, name);
  }
  EXPECT_EQ(list.find("A"), list.end());
  EXPECT_EQ(list.find("a/"), list.end());
  EXPECT_EQ(list.find(nullptr), list.end());
  // Drops "B" and "a", so a search must now miss "a" and still find "ab".
  list.erase(list.begin(), list.begin() + 2);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list.find("a"), list.end());
  EXPECT_NE(list.find("ab"), list.end());
}

}  // namespace
