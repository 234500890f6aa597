#include "game/sensors/blobs/sensorsblobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/temp_dir.h"
#include "tests/game/world/test_sob.h"

namespace {

// Objects of a kind the blobs count as neither ship nor resource, with their radius by id.
struct Placed {
  vector3 position;
  float radius;
};

std::vector<float> s_radius;  // by the object's place in the test's list
std::vector<Sob*> s_objects;

float radiusOf(Sob* sob) {
  for (std::size_t i = 0; i < s_objects.size(); ++i)
    if (s_objects[i] == sob) return s_radius[i];
  return 0.0f;
}

class SensorsBlobsTest : public vr2test::SobIDGame {
 protected:
  void TearDown() override {
    s_objects.clear();
    s_radius.clear();
    sensorsBlobsShutdown();
    FilePath::RemoveAllAliases();
    SobIDGame::TearDown();
  }
  // Builds the blobs of the objects with the protrude given; the radii after merging (0: merged
  // away) and each kept blob's member count, in key order.
  void build(const std::vector<Placed>& placed, float protrude) {
    sobs.clear();
    s_objects.clear();
    s_radius.clear();
    Selection selection;
    for (const Placed& p : placed) {
      sobs.push_back(std::make_unique<vr2test::TestSob>(SobType::Volume, p.position));
      sobs.back()->getInterpolData().resetTransform(p.position, matrix3());
      sobs.back()->getInterpolData().update(false, 0.0f);
      s_objects.push_back(sobs.back().get());
      s_radius.push_back(p.radius);
      selection.push_back(sobs.back().get());
    }
    const Selection* lists[] = {&selection};
    SensorsBlobCreationParams params;
    params.protrude = protrude;
    array.Clear();
    array.AddObjects(nullptr, nullptr, radiusOf, 1, lists, params);
  }
  std::vector<uint32_t> members() const {
    std::vector<uint32_t> out;
    for (const SensorsBlob* blob : array.blobs()) out.push_back(blob->objects.size());
    return out;
  }
  std::vector<std::unique_ptr<vr2test::TestSob>> sobs;
  SensorsBlobArray array;
};

TEST_F(SensorsBlobsTest, ObjectsMergeByTheirRadiiAndProtrusion) {
  struct Case {
    const char* what;
    std::vector<Placed> placed;
    float protrude;
    std::vector<uint32_t> members;  // of the blobs kept, in key order
    std::vector<float> radii;
  };
  const vector3 at(100.0f, 0.0f, 0.0f);
  const Case cases[] = {
      {"equal radii at one place, protrude 1", {{at, 50.0f}, {at, 50.0f}}, 1.0f, {2}, {50.0f}},
      {"equal radii at one place, protrude 0", {{at, 50.0f}, {at, 50.0f}}, 0.0f, {1, 1}, {50.0f, 50.0f}},
      // The small one comes first in key order: its backward scan finds nothing, its forward
      // scan may not take the bigger one; the big one then takes it backward.
      {"small first, inside a big one",
       {{vector3(90.0f, 0.0f, 0.0f), 5.0f}, {vector3(100.0f, 0.0f, 0.0f), 50.0f}}, 0.5f, {2}, {50.0f}},
      // The big one comes first and takes the small one forward.
      {"big first, a small one inside",
       {{vector3(90.0f, 0.0f, 0.0f), 50.0f}, {vector3(100.0f, 0.0f, 0.0f), 5.0f}}, 0.5f, {2}, {50.0f}},
      // With a large protrusion a smaller blob later in key order reaches further than the
      // bigger one before it, and absorbs it in its backward scan.
      {"bigger absorbed backward",
       {{vector3(100.0f, 0.0f, 0.0f), 20.0f}, {vector3(152.0f, 0.0f, 0.0f), 15.0f}}, 3.0f, {2}, {15.0f}},
      {"too far apart", {{vector3(0.0f, 0.0f, 0.0f), 10.0f}, {vector3(500.0f, 0.0f, 0.0f), 10.0f}}, 1.0f, {1, 1},
       {10.0f, 10.0f}},
      {"radius 0 makes no blob", {{at, 0.0f}, {at, -1.0f}}, 1.0f, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.placed, c.protrude);
    EXPECT_EQ(members(), c.members);
    std::vector<float> radii;
    for (const SensorsBlob* blob : array.blobs()) radii.push_back(blob->radius);
    EXPECT_EQ(radii, c.radii);
  }
}

TEST_F(SensorsBlobsTest, TheForwardScanNeverTakesABiggerBlob) {
  // The smaller one comes first and would reach the bigger one (15 + 2 x 20 = 55 > 52), but the
  // forward scan may not take a bigger blob, and the bigger one's backward scan does not reach
  // (20 + 2 x 15 = 50 < 52): both stay.
  build({{vector3(100.0f, 0.0f, 0.0f), 15.0f}, {vector3(152.0f, 0.0f, 0.0f), 20.0f}}, 3.0f);
  EXPECT_EQ(members(), std::vector<uint32_t>({1, 1}));
  // Swapped in key order, the smaller one's backward scan takes the bigger one.
  build({{vector3(100.0f, 0.0f, 0.0f), 20.0f}, {vector3(152.0f, 0.0f, 0.0f), 15.0f}}, 3.0f);
  ASSERT_EQ(members(), std::vector<uint32_t>({2}));
  EXPECT_EQ(array.blobs()[0]->position.x, 152.0f) << "the absorbing blob keeps its place";
}

// The builds stop each scan where the keys differ by more than a merge could bridge: over
// clusters of every size and spread, and every kind of protrusion, that gives the plain loop's
// blobs, radius for radius and member for member.
TEST_F(SensorsBlobsTest, TheBuildsMergeGivesThePlainLoopsBlobs) {
  uint32_t seed = 3;
  auto scatter = [&seed](float extent) {
    seed = seed * 1664525u + 1013904223u;
    return extent * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  };
  vector3 centre;
  float spread = 0.0f;
  for (int i = 0; i < 400; ++i) {
    if (i % 8 == 0) {  // clusters of eight, tight or loose
      centre = vector3(scatter(5000.0f), scatter(500.0f), scatter(5000.0f));
      spread = i % 3 == 0 ? 30.0f : 400.0f;
    }
    const vector3 at = centre + vector3(scatter(spread), scatter(spread), scatter(spread));
    sobs.push_back(std::make_unique<vr2test::TestSob>(SobType::Volume, at));
  }
  for (float protrude : {0.0f, 0.5f, 1.0f, 3.0f}) {
    SCOPED_TRACE(protrude);
    std::vector<SensorsBlob*> plain, byKey;
    uint32_t place = 0;
    for (auto& sob : sobs) {
      for (std::vector<SensorsBlob*>* list : {&plain, &byKey}) {
        auto* blob = new SensorsBlob;
        blob->position = sob->getPosition();
        blob->radius = 20.0f + static_cast<float>(place % 7) * 40.0f;
        blob->key = std::sqrt(dot(blob->position, blob->position));
        blob->objects.push_back(sob.get());
        list->push_back(blob);
      }
      ++place;
    }
    std::stable_sort(plain.begin(), plain.end(), &SensorsBlob::sortCB);
    std::stable_sort(byKey.begin(), byKey.end(), &SensorsBlob::sortCB);
    sbMergeBlobs(plain, protrude);
    sbMergeBlobsByKey(byKey, protrude);
    int merged = 0;
    for (std::size_t b = 0; b < plain.size(); ++b) {
      EXPECT_EQ(plain[b]->radius, byKey[b]->radius) << b;
      ASSERT_EQ(plain[b]->objects.size(), byKey[b]->objects.size()) << b;
      for (uint32_t m = 0; m < plain[b]->objects.size(); ++m) EXPECT_EQ(plain[b]->objects[m], byKey[b]->objects[m]);
      merged += plain[b]->radius == 0.0f ? 1 : 0;
    }
    if (protrude > 0.0f) {
      EXPECT_GT(merged, 50) << "the clusters merge";
    }
    for (SensorsBlob* blob : plain) delete blob;
    for (SensorsBlob* blob : byKey) delete blob;
  }
}

TEST_F(SensorsBlobsTest, ATemplateFollowsWhatTheBlobHolds) {
  vr2test::TempDir dir;
  std::ofstream(dir.path() / "blobs.lua")
      << "sbBattlePingSweepTime = 4\n"
         "friendlies = { protrude = 0.5, borderPadding = 7, clickable = 1 }\n"
         "resources = { borderPadding = 3, metaSelPriority = 0 }\n"
         "allies = {}\n";
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "temp", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
  ASSERT_TRUE(sensorsBlobsStartup("data:blobs.lua"));
  EXPECT_FALSE(sensorsBlobsStartup("data:nosuch.lua")) << "a file that does not load";
  ASSERT_TRUE(sensorsBlobsStartup("data:blobs.lua"));
  const SensorsBlobTemplates& t = *sbTemplates();
  EXPECT_EQ(sbBattlePingSweepTime, 4.0f);
  EXPECT_EQ(t.friendlies.params().protrude, 0.5f);
  EXPECT_EQ(t.friendlies.params().flags, 8u);
  EXPECT_EQ(t.resources.params().protrude, 1.0f);

  build({{vector3(0.0f, 0.0f, 0.0f), 10.0f}, {vector3(500.0f, 0.0f, 0.0f), 10.0f},
         {vector3(1000.0f, 0.0f, 0.0f), 10.0f}, {vector3(1500.0f, 0.0f, 0.0f), 10.0f}},
        1.0f);
  ASSERT_EQ(array.size(), 4u);
  SensorsBlob& both = *array.blobs()[0];
  both.resourceCount = 1, both.friendlyCount = 3;
  array.blobs()[1]->friendlyCount = 1;
  array.blobs()[2]->flags |= SensorsBlob::SharedVision;
  array.renderPrepare(0.0f, nullptr);
  EXPECT_EQ(both.blobTemplate, &t.resources) << "resources before friendlies";
  EXPECT_EQ(both.drawnRadius, 3.0f);
  EXPECT_EQ(array.blobs()[1]->blobTemplate, &t.friendlies);
  EXPECT_EQ(array.blobs()[2]->blobTemplate, &t.allies);
  EXPECT_EQ(array.blobs()[3]->blobTemplate, nullptr) << "enemies alone are not drawn";
}

TEST_F(SensorsBlobsTest, TheBattleSweepPassesEachDistanceOncePerSweep) {
  const float extent = 1000.0f, sweep = 2.0f;
  for (float distance : {0.0f, 250.0f, 999.0f}) {
    int passes = 0;
    float clock = 0.0f;
    for (int frame = 0; frame < 40; ++frame) {  // two sweeps of 2 s at 0.1 s
      float previous = clock;
      clock = previous + 0.1f;
      if (previous > sweep) {
        clock -= sweep;
        previous = 0.0f;
      }
      passes += sbSweepPasses(extent, previous, clock, sweep, distance) ? 1 : 0;
    }
    EXPECT_EQ(passes, 2) << distance;
  }
  EXPECT_FALSE(sbSweepPasses(extent, 0.0f, 1.0f, 0.0f, 0.0f)) << "no sweep time: no battle pings";
}

}  // namespace
