/*
 * Checks engine trails from nozzle counting up to drawn strips. Shape chunks and script calls fill
 * the per-nozzle records of an EngineTrailStatic; an EngineTrail drops frames by those records and
 * expires them by age; an EngineTrailSystem starts and stops trails by thrust and hands stopped
 * ones to the manager as orphans, which fade out. The fixtures build on one another: frames need a
 * seeded random stream, systems also need the running manager, and drawings also need a recording
 * render table. Each level sets up after its base and tears down before it.
 */
#include "game/shipfx/enginetrails.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/iff.h"
#include "game/defs/upcalls.h"
#include "game/players/gamerandom.h"
#include "tests/game/defs/defs_fixture.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"
#include "render/core.h"
#include "render/texture.h"
#include "support/looking_camera.h"
#include "tests/game/shipfx/chunk_bytes.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"

namespace {

using shipfxtest::Bytes;
using shipfxtest::MemoryChunk;

// A joint tree of a root and the given joints under it.
std::unique_ptr<HierarchyStatic> Tree(const std::vector<std::string>& joints) {
  // Writes the joints in the order that the import reads them: the count including the root, then
  // for each joint its name, its parent's name, twelve floats and three bytes. The root comes
  // first, before the joints that name it as parent.
  Bytes b;
  b.u32(static_cast<uint32_t>(joints.size() + 1));
  auto joint = [&](const std::string& name, const std::string& parent) {
    b.str(name);
    b.str(parent);
    for (int i = 0; i < 12; ++i) b.f32(0.0f);
    b.data.insert(b.data.end(), 3, 0);
  };
  joint("Root", "");
  for (const std::string& name : joints) joint(name, "Root");
  auto tree = std::make_unique<HierarchyStatic>();
  MemoryChunk chunk(b);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_TRUE(tree->import(&chunk.chunk));
  return tree;
}

Bytes Shape(const std::string& name, const std::vector<std::array<float, 2>>& points, uint32_t claimed = ~0u) {
  Bytes b;
  b.str(name);
  b.str("second");
  // By default the count is the true number of points. A caller can claim another one to build a
  // chunk whose header promises more than it holds.
  b.u32(claimed != ~0u ? claimed : static_cast<uint32_t>(points.size()));
  for (const auto& p : points) {
    b.f32(p[0]);
    b.f32(p[1]);
    // The third value is the same for each point and differs from the others, so it would show up
    // in the radii if it were wrongly counted in.
    b.f32(7.0f);
  }
  return b;
}

std::vector<std::string> Nozzles(int first, int last) {
  std::vector<std::string> names;
  // Both ends are included, and last below first gives an empty list.
  for (int i = first; i <= last; ++i) names.push_back("EngineNozzle" + std::to_string(i));
  return names;
}

TEST(EngineTrailStatic, NozzlesCountUpToTheFirstMissingJointAndAtMostTen) {
  struct Case {
    std::vector<std::string> joints;
    uint32_t count;
  };
  std::vector<std::string> gap = {"EngineNozzle1", "EngineNozzle3"};
  // Counting starts at EngineNozzle1 and stops at the first name that is not found. A gap after 1
  // therefore gives 1, a tree that starts at 2 gives 0, and the eleventh nozzle is left out by the
  // limit of ten.
  const Case cases[] = {
      {{}, 0},
      {Nozzles(1, 4), 4},
      {Nozzles(1, 11), 10},
      {gap, 1},
      {Nozzles(2, 3), 0},
  };
  for (const Case& c : cases) {
    const auto tree = Tree(c.joints);
    EXPECT_EQ(countNumberOfEngineNozzles(tree.get()), c.count) << c.joints.size() << " joints";
  }
}

TEST(EngineTrailStatic, ShapeChunksFillTheirNozzleOrAreConsumedWithoutEffect) {
  struct Case {
    const char* name;
    int nozzle;  // the record that changes, -1: none
  };
  // The number in the name is one more than the record's index, so Trail1 fills record 0. With two
  // nozzles, 0, 3, 9 and a name without a number fit no record; these chunks must still succeed
  // and be read to their end.
  const Case cases[] = {{"Trail1", 0}, {"Trail2", 1}, {"Trail0", -1}, {"Trail3", -1}, {"Trail9", -1}, {"", -1}};
  for (const Case& c : cases) {
    // A new model for each case, so that a record filled by one name cannot pass for the effect of
    // the next.
    SobStatic::Model model;
    model.hierarchy = Tree(Nozzles(1, 2));
    const Bytes bytes = Shape(c.name, {{3.0f, 4.0f}, {0.0f, 1.0f}});
    MemoryChunk chunk(bytes);
    std::string error;
    ASSERT_TRUE(handle_EngineTrailShape_Chunk(&chunk.chunk, model, &error)) << c.name << ": " << error;
    EXPECT_EQ(chunk.chunk.cursor, bytes.data.size()) << c.name << ": the chunk is consumed";
    EngineTrailStatic& s = engineTrailStaticOf(model);
    ASSERT_EQ(s.getNumNozzles(), 2u);
    for (uint32_t j = 0; j < 2; ++j) {
      const EngineTrailStatic::Shape* shape = s.getShape(j);
      // A record that the name does not choose must still be in its initial state, with no points
      // and the default name.
      if (static_cast<int>(j) != c.nozzle) {
        EXPECT_EQ(shape->numPoints, 0u) << c.name;
        EXPECT_EQ(shape->name, "noname");
        continue;
      }
      EXPECT_EQ(shape->numPoints, 2u);
      EXPECT_EQ(shape->points[0].x, 3.0f);
      EXPECT_EQ(shape->points[1].y, 1.0f);
      // The radii come from x and y alone: (0, 1) gives the smallest, 1, and (3, 4) the largest,
      // √(9 + 16) = 5.
      EXPECT_FLOAT_EQ(shape->minRadius, 1.0f);
      EXPECT_FLOAT_EQ(shape->maxRadius, 5.0f);
      EXPECT_FLOAT_EQ(shape->diameter, 6.0f);
      EXPECT_EQ(shape->maxAbsX, 3.0f);
      EXPECT_EQ(shape->maxAbsY, 4.0f);
    }
  }
}

TEST(EngineTrailStatic, ShapeChunksCutShortOrClaimingTooManyPointsFailTheLoad) {
  SobStatic::Model model;
  model.hierarchy = Tree(Nozzles(1, 1));
  struct Case {
    Bytes bytes;
    const char* text;
  };
  Bytes names;
  names.str("Trail1");
  // Two chunks claim more points than the single one they hold, one by a huge number and one by
  // just one point. The last ends after its first string. In each case the error text has to say
  // what was wrong.
  const Case cases[] = {
      {Shape("Trail1", {{1.0f, 0.0f}}, 100000000u), "claims 100000000 points"},
      {Shape("Trail1", {{1.0f, 0.0f}}, 2u), "claims 2 points"},
      {names, "cut short"},
  };
  for (const Case& c : cases) {
    MemoryChunk chunk(c.bytes);
    std::string error;
    EXPECT_FALSE(handle_EngineTrailShape_Chunk(&chunk.chunk, model, &error)) << c.text;
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
  }
  // The three failures share one model, so this shows that none of them left points behind in the
  // record.
  EXPECT_EQ(engineTrailStaticOf(model).getShape(0)->numPoints, 0u);
}

TEST(EngineTrailStatic, RecordsPastTheCountWarnAndAnswerNothing) {
  vr2test::ReportCapture reports;
  EngineTrailStatic s;
  s.setNumNozzles(2);
  s.setNumNozzles(5);  // only raised from 0
  EXPECT_EQ(s.getNumNozzles(), 2u);
  // Indices count from 0, so 2 is the first one past the two records. Pointer getters answer null
  // and getLingerTime answers 0, which callers have to expect for a bad index.
  EXPECT_EQ(s.getTweaks(2), nullptr);
  EXPECT_EQ(s.getTexture(3), nullptr);
  EXPECT_EQ(s.getLingerTime(2), 0.0f);
  EXPECT_EQ(s.getShape(2), nullptr);
  EXPECT_TRUE(reports.contains("EngineTrailStatic::getTweaks requesing index(2) that doesn't exist."));
  EXPECT_TRUE(reports.contains("EngineTrailStatic::getTexture requesing index(3) that doesn't exist."));
  EXPECT_TRUE(reports.contains("EngineTrailStatic::getLingerTime requesing index(2) that doesn't exist."));
  // The values of a record that no script has set.
  const EngineTrailStatic::Tweaks* t = s.getTweaks(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->lingerTime, 1.0f);
  EXPECT_EQ(t->bulgeFrequency, 0.95f);
  EXPECT_EQ(t->uscrollFactor, 0.5f);
  EXPECT_EQ(t->ufactor, 0.025f);
  EXPECT_EQ(t->diameterFactor, 2.0f);
  // Going back to 0 drops the records, and it is also the only way to a different count later. The
  // pointer t is not read after this.
  s.setNumNozzles(0);
  EXPECT_EQ(s.getNumTweaks(), 0u);
}

// ---- frames ---------------------------------------------------------------------------------

class EngineTrailFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    // One record with default tweaks, which the tests then change through tweaks().
    m_static.setNumNozzles(1);
    // The engine effects' stream of a game, at a fixed seed.
    m_streams = std::make_unique<GameRandomStreams>();
    // A fixed seed makes the random choices, such as those for bulges, the same on every run.
    m_streams->setAllSeeds(16);
    m_before = randomStreams;
    randomStreams = m_streams.get();
  }
  // Puts the global pointer back before m_streams is destroyed with the fixture, so it is not left
  // pointing at a stream that is gone.
  void TearDown() override { randomStreams = m_before; }

  EngineTrailStatic::Tweaks& tweaks() { return *m_static.getTweaks(0); }

  EngineTrailStatic m_static;
  std::unique_ptr<GameRandomStreams> m_streams;
  GameRandomStreams* m_before = nullptr;
};

TEST_F(EngineTrailFrames, FramesAreAddedByMotionBulgesTurnsAndJumps) {
  struct Case {
    const char* name;
    float speed;      // |V|
    vector3 move;     // from the newest frame to the nozzle
    float bulge;      // bulge frequency
    bool added;
    float width;
  };
  // A frame is added at speed once the nozzle is more than about 2 units away. When slow, a step
  // ahead adds nothing unless a bulge is due, the newest frame lies ahead of the nozzle, or the
  // distance is a jump. The bulge frequencies 0 and 1 take chance out of these cases. Only the
  // bulge frame is wider, at 3 instead of 1.
  const Case cases[] = {
      {"fast and moved 5", 10.0f, {0, 0, 5}, 0.0f, true, 1.0f},
      {"fast within 2 units", 10.0f, {0, 0, 1.9f}, 1.0f, false, 0.0f},
      {"slow moving ahead", 0.4f, {0, 0, 5}, 0.0f, false, 0.0f},
      {"slow, a bulge", 0.4f, {0, 0, 5}, 1.0f, true, 3.0f},
      {"slow, newest frame ahead", 0.4f, {0, 0, -5}, 0.0f, true, 1.0f},
      {"slow, a jump", 0.4f, {0, 0, 200000}, 0.0f, true, 1.0f},
  };
  for (const Case& c : cases) {
    tweaks().bulgeFrequency = c.bulge;
    // Far longer than the 0.2 s of the test, so no frame expires and the count changes only by
    // additions.
    tweaks().lingerTime = 100.0f;
    EngineTrail trail(0, &m_static);
    const matrix3 M;  // heading +z
    // Two frames dropped at speed, then one step as the case says.
    trail.update(0.0f, M, {0, 0, -10}, {0, 0, 10}, {});
    trail.update(0.1f, M, {0, 0, 0}, {0, 0, 10}, {});
    ASSERT_EQ(trail.frames().getCount(), 2u);
    // The newest frame lies at the origin, so the nozzle's position equals the case's move.
    trail.update(0.2f, M, c.move, {0, 0, c.speed}, {});
    EXPECT_EQ(trail.frames().getCount(), c.added ? 3u : 2u) << c.name;
    if (c.added) {
      EXPECT_EQ(trail.getHead()->widthFactor, c.width) << c.name;
      EXPECT_EQ(trail.getHead()->time, 0.2f);
      // At 200000 neighbouring floats lie 1/64 apart, so for the jump this tolerance already
      // demands the exact value.
      EXPECT_NEAR(trail.getHead()->distToOlder, c.move.length(), 1e-2f) << c.name;
    }
  }
}

TEST_F(EngineTrailFrames, TheNozzleJointIsPlacedByTheOwnersAxes) {
  tweaks().lingerTime = 100.0f;
  EngineTrail trail(0, &m_static);
  matrix3 M;  // rows x, y, z: a quarter turn about y
  M = matrix3(0, 0, -1, 0, 1, 0, 1, 0, 0);
  // The joint offset (0, 0, -3) is taken along the owner's z axis, which is the third row, (1, 0,
  // 0). The frame therefore lands at 10 - 3 = 7 on x. The velocity does not shift it.
  trail.update(0.0f, M, {10, 0, 0}, {5, 0, 0}, {0, 0, -3});
  ASSERT_NE(trail.getHead(), nullptr);
  EXPECT_EQ(trail.getHead()->position, vector3(7, 0, 0));
}

TEST_F(EngineTrailFrames, OldFramesExpireAndTheOldestSlidesTowardItsSuccessor) {
  tweaks().lingerTime = 1.0f;
  struct Case {
    const char* name;
    float dropped[3];  // times of frames 10 units apart (0: none)
    float now;
    uint32_t left;
    float oldestTime;
  };
  // With a linger time of 1 the expiry line lies at now - 1. At 2.5 it is 1.5, halfway between
  // frames dropped at 1 and 2, so the oldest slides 5 of the 10 units and takes the time 1.5. At
  // 2.9 it is 1.9, which would leave 1 unit, so the oldest frame is removed instead.
  const Case cases[] = {
      {"a lone frame older than the linger time goes", {1.0f, 0, 0}, 2.5f, 0, 0},
      {"a lone young frame stays", {2.0f, 0, 0}, 2.5f, 1, 2.0f},
      {"the oldest slides when more than 2 units are left", {1.0f, 2.0f, 0}, 2.5f, 2, 1.5f},
      {"the oldest goes when at most 2 units are left", {1.0f, 2.0f, 0}, 2.9f, 1, 2.0f},
  };
  for (const Case& c : cases) {
    EngineTrail trail(0, &m_static);
    float x = 0.0f;
    for (float t : c.dropped) {
      if (t == 0.0f) break;
      EngineTrailFrame* f = trail.frames().newHead();
      // newHead has already counted the new frame, so a count of 1 means that it has no older
      // neighbour and gets a zero direction and distance.
      const bool first = trail.frames().getCount() == 1;
      *f = EngineTrailFrame{t, {x, 0, 0}, 1.0f, first ? vector3() : vector3(-1, 0, 0), first ? 0.0f : 10.0f};
      x += 10.0f;
    }
    EXPECT_EQ(trail.expireFrames(c.now), c.left) << c.name;
    if (c.left > 0) {
      EXPECT_FLOAT_EQ(trail.frames().getTail()->time, c.oldestTime) << c.name;
    }
  }
  // The slide: from the frame at 10 toward the one at 0, by half the way (s = 5).
  EngineTrail trail(0, &m_static);
  *trail.frames().newHead() = EngineTrailFrame{1.0f, {0, 0, 0}, 1.0f, {}, 0.0f};
  *trail.frames().newHead() = EngineTrailFrame{2.0f, {10, 0, 0}, 1.0f, {-1, 0, 0}, 10.0f};
  trail.expireFrames(2.5f);
  EXPECT_EQ(trail.frames().getTail()->position, vector3(5, 0, 0));
  // The newer frame's distance has to shrink along with the slide, from 10 to 5, or it would no
  // longer match the gap to its older neighbour.
  EXPECT_FLOAT_EQ(trail.getHead()->distToOlder, 5.0f);
}

TEST_F(EngineTrailFrames, ALingerTimeOfZeroExpiresEverythingAtOnce) {
  tweaks().lingerTime = 0.0f;
  EngineTrail trail(0, &m_static);
  *trail.frames().newHead() = EngineTrailFrame{1.0f, {0, 0, 0}, 1.0f, {}, 0.0f};
  *trail.frames().newHead() = EngineTrailFrame{1.0f, {10, 0, 0}, 1.0f, {-1, 0, 0}, 10.0f};
  // Both frames carry the same time, so there is no span of time between them to slide along. They
  // are simply older than the limit and both go.
  EXPECT_EQ(trail.expireFrames(1.5f), 0u);
}

TEST_F(EngineTrailFrames, FramesFillBlocksOfSixteenCountedByThePool) {
  // The counters are shared by all lists, so the test compares against their values at the start
  // instead of against zero.
  const uint32_t before = EngineTrailFrameList::getTotalNumber();
  const int32_t blocks = EngineTrailFrameList::getBlocksInUse();
  {
    EngineTrailFrameList list;
    for (int i = 0; i < 16; ++i) list.newHead()->time = static_cast<float>(i);
    EXPECT_EQ(EngineTrailFrameList::getBlocksInUse(), blocks + 1);
    // The seventeenth frame no longer fits the first block of sixteen and takes a second one.
    list.newHead()->time = 16.0f;
    EXPECT_EQ(EngineTrailFrameList::getBlocksInUse(), blocks + 2);
    // This fixture does not start the manager, so the test does so just for the statistics call.
    EngineTrailManager::startup();
    // free starts at 1, so the 0 expected below must have been written by the call.
    uint32_t used = 0, free = 1;
    EngineTrailManager::i()->getPoolStats(used, free);
    EngineTrailManager::shutdown();
    EXPECT_EQ(used, before + 17);
    EXPECT_EQ(free, 0u);
    // Newest first, oldest first, and every second frame from the oldest across the blocks.
    std::vector<float> forward, backward, second;
    // The Next calls take no frame, so the list itself remembers the position. One walk has to end
    // before another of its kind begins on the same list.
    for (EngineTrailFrame* f = list.iteratorBegin(); f; f = list.iteratorNext()) forward.push_back(f->time);
    for (EngineTrailFrame* f = list.riteratorBegin(); f; f = list.riteratorNext()) backward.push_back(f->time);
    for (EngineTrailFrame* f = list.riteratorBegin(); f; f = list.riteratorNextStep(2)) second.push_back(f->time);
    ASSERT_EQ(forward.size(), 17u);
    EXPECT_EQ(forward.front(), 16.0f);
    EXPECT_EQ(backward.front(), 0.0f);
    EXPECT_EQ(backward.back(), 16.0f);
    EXPECT_EQ(second, (std::vector<float>{0, 2, 4, 6, 8, 10, 12, 14, 16}));
    // Removes the oldest frame, time 0, so the next oldest becomes the tail.
    list.popTail();
    EXPECT_EQ(list.getTail()->time, 1.0f);
  }
  // The list has gone out of scope by here and must have given back its frames and both blocks.
  EXPECT_EQ(EngineTrailFrameList::getTotalNumber(), before);
  EXPECT_EQ(EngineTrailFrameList::getBlocksInUse(), blocks);
}

// ---- systems --------------------------------------------------------------------------------

// A system whose owner is seen or gone as the test says, at the test's render time.
class TestSystem : public EngineTrailSystem {
 public:
  using EngineTrailSystem::EngineTrailSystem;
  bool gone = false;
  bool tiny = false;
  float now = 0.0f;

 protected:
  bool ownerGone() const override { return gone; }
  float renderTime() const override { return now; }
  // Ignores the camera, so a drawing test can choose the tiny case without having to place a ship
  // at a distance.
  bool ownerTiny(const Camera*, float) const override { return tiny; }
};

class EngineTrailSystems : public EngineTrailFrames {
 protected:
  void SetUp() override {
    EngineTrailFrames::SetUp();
    // The manager has to run before a system is made, since stopped trails are handed over to it.
    ASSERT_TRUE(EngineTrailManager::startup());
  }
  void TearDown() override {
    // Shut down while the seeded stream is still installed, that is before the base puts the old
    // one back.
    EngineTrailManager::shutdown();
    EngineTrailFrames::TearDown();
  }
  // Runs frames of dt until time reaches end.
  static void Run(TestSystem& system, float& time, float end, float dt = 0.05f) {
    // Adding up dt leaves rounding errors. Without the small margin, a time just short of end
    // would cause one step too many. The caller's time moves along, so successive calls continue
    // from each other.
    while (time < end - 1e-4f) {
      time += dt;
      // Set before the update, so that renderTime and the time passed in agree during the step.
      system.now = time;
      system.update(time, dt);
    }
  }
};

TEST_F(EngineTrailSystems, TheAutomaticStateFollowsTheEasedThrust) {
  TestSystem system(&m_static, {});
  EXPECT_EQ(system.getTrailState(), SobEngineTrails::Stop);
  system.setTrailState(SobEngineTrails::Automatic);
  float time = 0.0f;
  system.setThrustStrength(1.0f);
  Run(system, time, 0.05f);
  EXPECT_TRUE(system.trailsActive());
  // Easing from 0 to 1 ends exactly at 1 through the snap.
  for (int i = 0; i < 400 && system.getThrust() != 1.0f; ++i) {
    system.setThrustStrength(1.0f);
    Run(system, time, time + 0.1f);
  }
  EXPECT_EQ(system.getThrust(), 1.0f);

  // Thrust to 0: the stop waits 1 s after the eased thrust falls below 0.001.
  float below = -1.0f;
  // Steps singly, so that below holds the time of the very first update whose eased thrust is
  // under the limit. The stop time is counted from there.
  for (int i = 0; i < 400 && below < 0.0f; ++i) {
    system.setThrustStrength(0.0f);
    Run(system, time, time + 0.05f);
    if (system.getThrust() < 0.001f) below = time;
  }
  ASSERT_GE(below, 0.0f);
  EXPECT_FLOAT_EQ(system.getStopTime(), below + 1.0f);
  // One step of 0.05 before the stop time the trails must still run, and one step after it they
  // must have ended.
  Run(system, time, below + 0.95f);
  EXPECT_TRUE(system.trailsActive());
  Run(system, time, below + 1.05f);
  EXPECT_FALSE(system.trailsActive());

  // Thrust returning within the second cancels the stop.
  system.setThrustStrength(1.0f);
  Run(system, time, time + 0.5f);
  ASSERT_TRUE(system.trailsActive());
  system.setThrustStrength(0.0f);
  // FLT_MAX stands for no stop planned, so this runs just until the fading thrust has planned one.
  for (int i = 0; i < 400 && system.getStopTime() == FLT_MAX; ++i) {
    system.setThrustStrength(0.0f);
    Run(system, time, time + 0.05f);
  }
  system.setThrustStrength(1.0f);
  Run(system, time, time + 0.3f);
  EXPECT_EQ(system.getStopTime(), FLT_MAX);
  // Two seconds is longer than the delay of one, so a stop that was still pending would have taken
  // effect by now.
  Run(system, time, time + 2.0f);
  EXPECT_TRUE(system.trailsActive());
}

TEST_F(EngineTrailSystems, StoppedTrailsFadeAsOrphansUnlessTheOwnerIsGone) {
  const JointAnimStack stack;
  for (const bool gone : {false, true}) {
    // One joint stack gives the system one trail, at index 0.
    TestSystem system(&m_static, {&stack});
    system.gone = gone;
    system.now = 5.0f;
    system.setTrailState(SobEngineTrails::Start);
    EngineTrail* trail = system.getTrail(0);
    ASSERT_NE(trail, nullptr);
    *trail->frames().newHead() = EngineTrailFrame{4.9f, {0, 0, 0}, 1.0f, {}, 0.0f};
    *trail->frames().newHead() = EngineTrailFrame{5.0f, {10, 0, 0}, 1.0f, {-1, 0, 0}, 10.0f};
    const size_t before = EngineTrailManager::i()->orphans().size();
    // Stopping always empties the system's slot. With the owner present the trail moves to the
    // manager's orphans; with the owner gone it is not kept. The orphan outlives the system, which
    // ends with this round of the loop, while the m_static it uses belongs to the fixture.
    system.setTrailState(SobEngineTrails::Stop);
    EXPECT_EQ(system.getTrail(0), nullptr);
    EXPECT_EQ(EngineTrailManager::i()->orphans().size(), before + (gone ? 0u : 1u)) << gone;
  }
  // An orphan goes once one frame or none is left.
  ASSERT_EQ(EngineTrailManager::i()->orphans().size(), 1u);
  // The linger time is 1, so at 5.5 frames older than 4.5 expire and both stay. At 6.0 the limit
  // is 5.0, the frame of 4.9 goes, and at most one is left, too few for a trail.
  EngineTrailManager::i()->updateAllOrphans(5.5f);
  EXPECT_EQ(EngineTrailManager::i()->orphans().size(), 1u);
  EngineTrailManager::i()->updateAllOrphans(6.0f);
  EXPECT_EQ(EngineTrailManager::i()->orphans().size(), 0u);
}

// ---- drawing --------------------------------------------------------------------------------

TEST(EngineTrailDrawing, TheFadeFallsWithDistanceButNeverToZero) {
  struct Case {
    float d, totalStart, totalEnd, fade;
  };
  // The first fade runs from 1 at 750 to 0.3 at 2250 and then stays there, so 1500 gives 0.65. A
  // second range multiplies that down to 0: 3500 is halfway from 3000 to 4000, hence 0.3 × 0.5 =
  // 0.15. If both ends of the second range are equal, it has no effect.
  const Case cases[] = {
      {0.0f, FLT_MAX, FLT_MAX, 1.0f},       {750.0f, FLT_MAX, FLT_MAX, 1.0f},  {1500.0f, FLT_MAX, FLT_MAX, 0.65f},
      {2250.0f, FLT_MAX, FLT_MAX, 0.3f},    {90000.0f, FLT_MAX, FLT_MAX, 0.3f}, {3500.0f, 3000.0f, 4000.0f, 0.15f},
      {5000.0f, 3000.0f, 4000.0f, 0.0f},    {3500.0f, 3000.0f, 3000.0f, 0.3f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CalculateFadeAt(c.d, 750.0f, 2250.0f, 0.3f, c.totalStart, c.totalEnd), c.fade, 1e-5f) << c.d;
  // Equal near and far distances take the nearer value.
  EXPECT_EQ(CalculateFadeAt(800.0f, 750.0f, 750.0f, 0.3f, FLT_MAX, FLT_MAX), 1.0f);
}

// Records the strips and lines drawn, with their vertices.
struct TrailDrawn {
  PrimitiveType kind;
  std::vector<FatVertex> vertices;
};
std::vector<TrailDrawn> s_trailDrawn;

class EngineTrailDrawings : public EngineTrailSystems {
 protected:
  void SetUp() override {
    EngineTrailSystems::SetUp();
    s_trailDrawn.clear();
    // Copies the vertices, because the pointer belongs to the caller and its contents may be
    // reused after the call. The results go to a file-level vector, since the lambda captures
    // nothing.
    m_table.renderPrimitive = [](PrimitiveType kind, int count, const FatVertex* v, unsigned int) {
      s_trailDrawn.push_back({kind, std::vector<FatVertex>(v, v + count)});
    };
    m_saved = gl;
    gl = m_table;
    m_savedCore = Core::getTable();
    Core::setTable(&gl);
    m_texture = std::make_unique<Texture>(0, texture2DTarget);
    // Keeps the frames of Fill, dropped at times from 1 on, from expiring at the draw times used
    // here.
    tweaks().lingerTime = 100.0f;
    tweaks().shape.numPoints = 1;
    tweaks().shape.minRadius = 1.0f;
    tweaks().shape.diameter = 2.0f;
  }
  void TearDown() override {
    // Destroyed while the fake table is still in gl, so that its render calls do not reach the
    // restored one.
    m_texture.reset();
    Core::setTable(m_savedCore);
    gl = m_saved;
    EngineTrailSystems::TearDown();
  }
  // Frames at x = 0, 10, 20, ... (at height y) dropped at times 1, 2, ...; widths as given.
  static void Fill(EngineTrail& trail, const std::vector<float>& widths, float y = 0.0f) {
    float x = 0.0f;
    for (size_t i = 0; i < widths.size(); ++i) {
      // Frames are written straight into the list, past update, so each test knows exactly what
      // there is to draw.
      EngineTrailFrame* f = trail.frames().newHead();
      *f = EngineTrailFrame{static_cast<float>(i + 1), {x, y, 0}, widths[i], i ? vector3(-1, 0, 0) : vector3(),
                            i ? 10.0f : 0.0f};
      // Filling by hand skips update, so the upper bound has to be widened here to cover the
      // frames.
      trail.m_boundsMax.maximum(f->position);
      x += 10.0f;
    }
  }

  rndTable m_table{};
  RndRecorder m_recorder{m_table};
  rndTable m_saved{};
  rndTable* m_savedCore = nullptr;
  vr2test::LookingCamera m_camera{{0, 0, 100}, {0, 0, -1}};
  // Made on the fake table, so that making and binding it is only recorded.
  std::unique_ptr<Texture> m_texture;
};

TEST_F(EngineTrailDrawings, DistantLinesDrawEverySecondFrameOnceAtTheMergedAlpha) {
  struct Case {
    uint32_t passes;
    float alpha;
  };
  // One pass gives an alpha of 0.5. Four passes are not drawn as four lines but as one, with alpha
  // 1. Both are then scaled by the 0.8 passed in, to 0.4 and 0.8.
  for (const Case c : {Case{1, 0.5f}, Case{4, 1.0f}}) {
    s_trailDrawn.clear();
    EngineTrail trail(0, &m_static);
    Fill(trail, {1, 1, 1, 1, 1});
    EngineTrailTransform at;
    trail.drawSimpleLine(1.0f, &at, {}, 0.8f, c.passes);
    ASSERT_EQ(s_trailDrawn.size(), 1u) << c.passes;
    EXPECT_EQ(s_trailDrawn[0].kind, lineStrip);
    ASSERT_EQ(s_trailDrawn[0].vertices.size(), 4u);  // frames 1, 3, 5 and the nozzle
    // The second vertex is the third frame, at x = 20, which shows that the frame at 10 was
    // skipped.
    EXPECT_EQ(s_trailDrawn[0].vertices[1].position[0], 20.0f);
    EXPECT_FLOAT_EQ(s_trailDrawn[0].vertices[0].colour[3], c.alpha * 0.8f);
  }
}

TEST_F(EngineTrailDrawings, BulgeFramesNarrowTheRibbonsSecondTexture) {
  EngineTrail trail(0, &m_static);
  Fill(trail, {1, 3, 1});
  EngineTrailTransform at;
  at.position = {30, 0, 0};
  // Without a texture there is no ribbon.
  trail.drawRibbon(&m_camera, 1.0f, 0.0f, 1.0f, &at, {}, 1);
  EXPECT_TRUE(s_trailDrawn.empty());
  tweaks().texture = m_texture.get();
  trail.drawRibbon(&m_camera, 1.0f, 0.0f, 1.0f, &at, {}, 2);
  // Cleared before the first ASSERT, which can leave the test early. Otherwise m_static would keep
  // a pointer to a texture that TearDown destroys.
  tweaks().texture = nullptr;
  ASSERT_EQ(s_trailDrawn.size(), 2u);  // once per pass
  const std::vector<FatVertex>& v = s_trailDrawn[0].vertices;
  EXPECT_EQ(s_trailDrawn[0].kind, triangleStrip);
  ASSERT_EQ(v.size(), 8u);  // the nozzle, three frames
  // Two vertices per point, one for each edge. The frame of width 3 runs from 0.15 to 0.85 across
  // the second texture, the others from 0 to 1.
  const float expected[8] = {0.0f, 1.0f, 0.15f, 0.85f, 0.0f, 1.0f, 0.0f, 1.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(v[i].uv[1][1], expected[i]) << i;
  // Unit 0 across: 0 and 1; unit 1 along: ufactor per unit of length.
  EXPECT_EQ(v[0].uv[0][1], 0.0f);
  EXPECT_EQ(v[1].uv[0][1], 1.0f);
  // The points lie 10 units apart, so with a ufactor of 0.025 the coordinate grows by 0.25 from
  // one to the next.
  EXPECT_FLOAT_EQ(v[2].uv[1][0] - v[0].uv[1][0], 10.0f * 0.025f);
  // The half width is the shape's minimum radius times the diameter factor: 1 × 2.
  EXPECT_FLOAT_EQ(std::fabs(v[0].position[1] - v[1].position[1]) + std::fabs(v[0].position[2] - v[1].position[2]),
                  4.0f);
}

TEST_F(EngineTrailDrawings, ATinyShipDrawsItsFirstTrailOncePerNozzle) {
  // The count can only be raised from 0, so the single record of the base is dropped first. The
  // new records start with default tweaks, which is why the loop sets them again.
  m_static.setNumNozzles(0);
  m_static.setNumNozzles(4);
  for (uint32_t j = 0; j < 4; ++j) {
    EngineTrailStatic::Tweaks& t = *m_static.getTweaks(j);
    t.lingerTime = 100.0f;
    t.shape.numPoints = 1;
    t.shape.minRadius = 1.0f;
    t.texture = m_texture.get();
  }
  const JointAnimStack stacks[4];
  {
    TestSystem system(&m_static, {&stacks[0], &stacks[1], &stacks[2], &stacks[3]});
    system.now = 5.0f;
    system.setTrailState(SobEngineTrails::Start);
    // Each trail gets a height of its own, 0, 5, 10 or 15, so a drawn strip can be traced back to
    // its trail.
    for (uint32_t j = 0; j < 4; ++j) Fill(*system.getTrail(j), {1, 1, 1}, 5.0f * static_cast<float>(j));
    for (const bool tiny : {false, true}) {
      s_trailDrawn.clear();
      system.tiny = tiny;
      system.draw(&m_camera, 0.0f);
      // A tiny ship draws as many strips as a near one; what changes is which trail they come
      // from.
      ASSERT_EQ(s_trailDrawn.size(), 4u) << tiny;
      for (uint32_t j = 0; j < 4; ++j) {
        // Frames of trail j lie at y = 5j: a tiny ship draws trail 0 each time.
        const float y = s_trailDrawn[j].vertices[0].position[1] + s_trailDrawn[j].vertices[1].position[1];
        // The first two vertices lie on opposite edges, so half their sum is the trail's centre
        // line and the width cancels out.
        EXPECT_FLOAT_EQ(y / 2.0f, tiny ? 0.0f : 5.0f * static_cast<float>(j)) << tiny << " " << j;
      }
    }
    system.setTrailState(SobEngineTrails::Stop);
  }
  // The records outlive m_texture, which TearDown destroys, so their pointers to it are taken out
  // here.
  for (uint32_t j = 0; j < 4; ++j) m_static.getTweaks(j)->texture = nullptr;
}

TEST_F(EngineTrailDrawings, OrphansFadeOverTheOrphanFadeTime) {
  tweaks().texture = m_texture.get();
  EngineTrail* trail = EngineTrailManager::i()->startTrail(0, &m_static);
  Fill(*trail, {1, 1, 1});
  // The trail ends at time 10 and becomes an orphan, which is drawn half a second later and must
  // then have half its alpha.
  EngineTrailManager::i()->endTrail(SobWithMesh::kNoTeamColour, trail, 10.0f);
  // Drops the calls made so far, so that the colour found below can only come from drawing the
  // orphan.
  m_recorder.calls.clear();
  EngineTrailManager::i()->renderAllOrphans(&m_camera, 10.5f);
  tweaks().texture = nullptr;
  ASSERT_EQ(s_trailDrawn.size(), 1u);
  // The alpha is looked for in the recorded colour calls, as the fourth argument, and not in the
  // vertices.
  bool halfAlpha = false;
  for (const RndCall& call : m_recorder.calls)
    if (call.slot == "setVertexColour" && call.args.size() == 4 && std::fabs(call.args[3] - 0.5) < 1e-6) halfAlpha = true;
  EXPECT_TRUE(halfAlpha);
  // With a linger time of 100 everything dropped before time 100 has expired by 200, and an orphan
  // without frames is removed.
  EngineTrailManager::i()->updateAllOrphans(200.0f);
  EXPECT_TRUE(EngineTrailManager::i()->orphans().empty());
}

}  // namespace

// ---- the definition function ----------------------------------------------------------------

namespace {

class EngineTrailDefinitions : public defstest::DefsTest {
 protected:
  void SetUp() override {
    defstest::DefsTest::SetUp();
    DefsUpCalls defs = defsUpCalls();
    // Reports success without making a model, so the script runs on without any model file.
    defs.loadModel = [](SobStatic&, const char*) { return true; };
    defs.loadAnimationStates = [](SobStatic&, const char*, std::string&) { return true; };
    defs.scriptingInit = &engineTrailScriptingInit;
    setDefsUpCalls(defs);
  }
  void TearDown() override {
    setDefsUpCalls({});
    defstest::DefsTest::TearDown();
  }
};

TEST_F(EngineTrailDefinitions, WrongArgumentsFailTheScriptsLoadWithTheirText) {
  const struct {
    const char* call;
    // The field name at the end of the text tells which argument was refused. One argument is
    // wrong in each case, so no earlier check can answer for it; in the last case it is simply
    // left out.
    const char* message;
  } cases[] = {
      {"setEngineTrail(1, 0, 1, 't.tga', 0.9, 0.5, 0.02, 2)", "setEngineTrail: Invalid type for first arguement"},
      {"setEngineTrail(s, 'a', 1, 't.tga', 0.9, 0.5, 0.02, 2)", "Invalid type for second arguement - index"},
      {"setEngineTrail(s, 0, {}, 't.tga', 0.9, 0.5, 0.02, 2)", "Invalid type for second arguement - lingerTime"},
      {"setEngineTrail(s, 0, 1, 5, 0.9, 0.5, 0.02, 2)", "Invalid type for second arguement - textureName"},
      {"setEngineTrail(s, 0, 1, 't.tga', nil, 0.5, 0.02, 2)", "Invalid type for second arguement - bulgeFrequency"},
      {"setEngineTrail(s, 0, 1, 't.tga', 0.9, 'x', 0.02, 2)", "Invalid type for second arguement - uscrollFactor"},
      {"setEngineTrail(s, 0, 1, 't.tga', 0.9, 0.5, {}, 2)", "Invalid type for second arguement - ufactor"},
      {"setEngineTrail(s, 0, 1, 't.tga', 0.9, 0.5, 0.02)", "Invalid type for second arguement - diameterFactor"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new name for each case makes each script load anew.
    const std::string name = "Bad" + std::to_string(n++);
    DefineShip(name, c.call);
    EXPECT_EQ(Ship(name), nullptr) << c.call;
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << c.call << ": " << solLoadFailure();
  }
}

TEST_F(EngineTrailDefinitions, AnIndexPastTheRecordsWarnsOnceAndStoresNothing) {
  vr2test::ReportCapture reports;
  // The ship has no nozzle records, so index 3 finds none. Unlike a wrong type this only warns,
  // and the ship still loads.
  DefineShip("NoNozzles", "setEngineTrail(s, 3, 1, '', 0.9, 0.5, 0.02, 2)");
  EXPECT_NE(Ship("NoNozzles"), nullptr) << solLoadFailure();
  int warnings = 0;
  for (const std::string& line : reports.lines())
    if (line.find("EngineTrailStatic::getTweaks requesing index(3) that doesn't exist.") != std::string::npos) ++warnings;
  // The call sets several values but looks its record up once, so there is one warning and not one
  // per value.
  EXPECT_EQ(warnings, 1);
}

}  // namespace
