// Effect level of detail (".lod" descriptions written by the test, the camera at the origin)
// and spawn culling with its statistics and their once-a-second reset.

#include "fx/lodfx.h"

#include <gtest/gtest.h>

#include <string>

#include "app/task.h"
#include "support/allocation_counters.h"
#include "tests/fx/fx_fixture.h"

namespace {

// Runs each test with a started LodFX, which takes its descriptions from the files WriteLod puts
// in the fixture's folder.
class LodFXTest : public fxtest::FXTest {
 protected:
  void SetUp() override {
    FXTest::SetUp();
    ASSERT_TRUE(LodFX::Startup());
    // A second Startup answers false while the first is in force, and the instance of the first is
    // the one the tests use.
    EXPECT_FALSE(LodFX::Startup());
    m_lod = LodFX::Instance();
  }
  void TearDown() override {
    // LodFX goes down before the base fixture, the reverse of SetUp; after this m_lod must not be
    // used, as Instance() is already null.
    EXPECT_TRUE(LodFX::Shutdown());
    EXPECT_EQ(LodFX::Instance(), nullptr);
    FXTest::TearDown();
  }
  void WriteLod(const std::string& name, const std::string& text) { m_dir.write("art/fxlod/" + name + ".lod", text); }
  // The answer at distance d along x, as text ("null" for none).
  std::string At(const char* name, float d) {
    // GetFX may answer null, which std::string can't be built from, so the word "null" stands for
    // it in the tables.
    const char* fx = m_lod->GetFX(name, vector3(d, 0.0f, 0.0f));
    return fx != nullptr ? fx : "null";
  }

  LodFX* m_lod = nullptr;
};

TEST_F(LodFXTest, TheFirstEntryReachingTheDistanceDecides) {
  // The farther entry is written first and the nearer one under the key x, yet 999 answers "big":
  // entries are taken by distance, not by their place or key in the file.
  WriteLod("hit", "lods = { { fx = \"small\", distance = 5000 }; x = { fx = \"big\", distance = 1000 } }\n");
  // An entry without a distance answers at 0 but not at 1, so it acts as if its distance were 0.
  WriteLod("never", "lods = { { fx = \"only\" } }\n");
  struct Case {
    const char* name;
    float distance;
    bool full;
    const char* expected;
  };
  // A distance is inclusive: 1000 still gives "big" and 1000.5 goes on to "small". At 6000 both
  // entries are passed, so the answer is null unless full is forced, which gives "big". A name
  // with no file is answered with itself.
  const Case cases[] = {
      {"hit", 999.0f, false, "big"},     {"hit", 1000.0f, false, "big"},     {"hit", 1000.5f, false, "small"},
      {"hit", 6000.0f, false, "null"},   {"hit", 6000.0f, true, "big"},      {"hit", 1000.5f, true, "big"},
      {"missing", 1e6f, false, "missing"}, {"never", 0.0f, false, "only"}, {"never", 1.0f, false, "null"},
      {"", 0.0f, false, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.distance) + (c.full ? " full" : ""));
    // The setting stays on the instance, so every case sets it, false included.
    m_lod->ForceFull(c.full);
    EXPECT_EQ(At(c.name, c.distance), c.expected);
  }
  EXPECT_EQ(m_lod->GetFX(nullptr, vector3::zero), nullptr);
}

TEST_F(LodFXTest, AMalformedDescriptionAnswersNullAndIsReadAgain) {
  // In the third file a good entry comes before the bad one; the null expected at distance 0 shows
  // that one bad entry refuses the whole description.
  const char* files[] = {
      "x = 1\n",
      "lods = 3\n",
      "lods = { { fx = \"a\", distance = 10 }, 5 }\n",
      "lods = { { fx = 4, distance = 10 } }\n",
      "lods = { { fx = \"a\", distance = \"far\" } }\n",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    WriteLod("bad", text);
    // All the texts share the name "bad", so anything kept from the text before is dropped first.
    m_lod->Flush();
    const int before = m_requests;
    EXPECT_EQ(At("bad", 0.0f), "null");
    const int first = m_requests - before;
    EXPECT_GT(first, 0);
    EXPECT_EQ(At("bad", 0.0f), "null");
    // The second lookup must cost as many requests as the first, so a failure isn't cached.
    // Comparing with 2 * first avoids fixing how many requests one read takes.
    EXPECT_EQ(m_requests - before, 2 * first);
  }
  // Mended, the file is taken at the next lookup; cached, it is not read again.
  WriteLod("bad", "lods = { { fx = \"good\", distance = 10 } }\n");
  EXPECT_EQ(At("bad", 0.0f), "good");
  const int cached = m_requests;
  EXPECT_EQ(At("bad", 5.0f), "good");
  EXPECT_EQ(m_requests, cached);
}

TEST_F(LodFXTest, PrecacheLoadsOnceAndPrecachesEveryEntryInOrder) {
  WriteTimed("near", 1.0f);
  WriteTimed("far", 1.0f);
  WriteLod("shot", "lods = { { fx = \"far\", distance = 900 }, { fx = \"near\", distance = 100 } }\n");
  m_lod->Precache("shot");
  // The file lists "far" first, but precaching follows the distances: 100, then 900.
  EXPECT_EQ(fxtest::Log(), (std::vector<std::string>{"precache near", "precache far"}));
  fxtest::Log().clear();
  m_lod->Precache("shot");
  m_lod->Precache("");
  EXPECT_TRUE(fxtest::Log().empty());
}

TEST_F(LodFXTest, AWarmedLookupAllocatesNothing) {
  WriteLod("hit", "lods = { { fx = \"big\", distance = 1000 }, { fx = \"small\", distance = 5000 } }\n");
  // This lookup reads the description, so the cost of loading falls before the counting starts.
  EXPECT_EQ(At("hit", 10.0f), "big");
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  // The distances run from 0 to 4950 in steps of 50, so the loop meets both entries: "big" up to
  // 1000, "small" from 1050.
  for (int i = 0; i < 100; ++i) m_lod->GetFX("hit", vector3(static_cast<float>(i * 50), 0.0f, 0.0f));
  vr2test::g_countAllocations = false;
  // The counter says something only in a build that counts allocations.
  if (VR2_COUNT_ALLOCATIONS) {
    EXPECT_EQ(vr2test::g_allocations, 0);
  }
}

class CullFXTest : public fxtest::FXTest {
 protected:
  void SetUp() override {
    FXTest::SetUp();
    // The scheduler starts before CullFX and stops after it; the statistics' reset depends on
    // dispatched frames.
    ASSERT_TRUE(taskStartup());
    ASSERT_TRUE(CullFX::Startup());
    m_cull = CullFX::Instance();
  }
  void TearDown() override {
    EXPECT_TRUE(CullFX::Shutdown());
    // Takes back the fixed frame time a test may have set, so it doesn't reach the next one.
    taskSetFixedTimeElapsed(0.0f);
    taskShutdown();
    FXTest::TearDown();
  }
  CullFX* m_cull = nullptr;
};

TEST_F(CullFXTest, ShortEffectsFarAwayAreRefusedAndCounted) {
  WriteTimed("five", 5.0f);
  WriteTimed("six", 6.0f);
  struct Case {
    const char* type;
    float distance;
    bool allowed;
  };
  // Only the 5 s effect beyond 3000 is refused. At 3001 the 6 s effect passes, and at exactly 3000
  // both do, so four are allowed and one is culled.
  const Case cases[] = {
      {"five", 3001.0f, false}, {"six", 3001.0f, true}, {"five", 3000.0f, true},
      {"six", 3000.0f, true},   {"five", 10.0f, true},
  };
  int allowed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.distance));
    EXPECT_EQ(m_cull->Test(c.type, vector3(0.0f, c.distance, 0.0f), 1.0f), c.allowed);
    allowed += c.allowed ? 1 : 0;
  }
  EXPECT_EQ(m_cull->GetStat(CullFX::StatAllowed), static_cast<float>(allowed));
  EXPECT_EQ(m_cull->GetStat(CullFX::StatCulled), 1.0f);
  EXPECT_EQ(m_cull->GetStat(CullFX::StatNotFound), 0.0f);
  EXPECT_EQ(m_cull->GetStat(3), 0.0f);
}

TEST_F(CullFXTest, AnUnknownTypeIsCountedUntilTheResetASecondLater) {
  EXPECT_FALSE(m_cull->Test("nothing", vector3::zero, 1.0f));
  EXPECT_EQ(m_cull->GetStat(CullFX::StatNotFound), 1.0f);
  // Frames of 0.1 s (the longest the scheduler advances by): half a second keeps the count,
  // past a second it is reset.
  taskSetFixedTimeElapsed(TASK_MAX_ELAPSED);
  for (int frame = 0; frame < 5; ++frame) taskDispatch();
  EXPECT_EQ(m_cull->GetStat(CullFX::StatNotFound), 1.0f);
  // Twelve frames make 1.2 s in all, so rounding in the sum of 0.1 s steps can't decide whether
  // the second has passed.
  for (int frame = 0; frame < 7; ++frame) taskDispatch();
  EXPECT_EQ(m_cull->GetStat(CullFX::StatNotFound), 0.0f);
}

}  // namespace
