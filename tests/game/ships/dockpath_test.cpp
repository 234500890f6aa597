/*
 * Checks how the docking paths of a model file are read back into path statics. Each test
 * describes paths with the writer's own types, turns them into the bytes of a whole model file,
 * and runs those bytes through an IFF reader whose nested handler passes the docking chunk to the
 * parser. The outcome is gathered in one result: whether the chunk was met, whether it parsed, the
 * paths and the error text. The tests cover defaults and marks, names resolved to indexes, and
 * chunks that must be refused with a given reason.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/iff.h"
#include "core/streams/ramstream.h"
#include "game/defs/familylistmgr.h"
#include "game/ships/dockpath.h"
#include "model/mesh/vodwriter.h"
#include "tests/game/defs/defs_fixture.h"

namespace {

VodDockPoint Point(float x, float y, float z) {
  VodDockPoint point;
  point.position[0] = x, point.position[1] = y, point.position[2] = z;
  return point;
}

VodDockPath Path(const std::string& name, std::vector<VodDockPoint> points) {
  VodDockPath path;
  path.name = name;
  path.points = std::move(points);
  return path;
}

// Keeping found apart from ok lets a test tell a chunk that was never reached from one the parser
// refused.
struct ReadChunk {
  bool ok = false;
  bool found = false;
  DockPathStatics paths;
  std::string error;
};

// Reads the DOCK chunk of the DTRM form of the model file's bytes as the model loader does.
ReadChunk ReadBytes(std::vector<uint8_t> bytes) {
  // The stream is attached to the buffer of the by-value parameter, which lives until parsing has
  // finished.
  ReadChunk result;
  RamStream stream;
  stream.Attach(bytes.data(), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  stream.SetStreamName("carrier.vod");
  IFF iff;
  iff.attach(&stream);
  // The lambdas capture nothing: the result's address travels as the context pointer, first to the
  // form's handler and from there to the chunk's. The inner handler is added only once the form is
  // open, and the nested parse() then reaches the chunk.
  iff.addHandler(IFFId("DTRM"), IFF_FORM, [](IFF* reader, IFFChunk*, void* context, void*) {
    reader->addHandler(IFFId("DOCK"), [](IFF*, IFFChunk* chunk, void* c, void*) {
      auto* r = static_cast<ReadChunk*>(c);
      r->found = true;
      r->ok = readDockingChunk(chunk, nullptr, r->paths, r->error);
      // Returns 0 even when the chunk was refused; the failure is told only by ok and error.
      return 0;
    }, context, nullptr, 0);
    return reader->parse();
  }, &result, nullptr, 0);
  iff.parse();
  return result;
}

ReadChunk Read(const std::vector<VodDockPath>& paths) {
  VodModel model;
  model.dockPaths = paths;
  return ReadBytes(vodBytes(model));
}

class DockChunkTest : public defstest::DefsTest {
 protected:
  void SetUp() override {
    DefsTest::SetUp();
    // The order of this list sets the indexes the tests expect: Fighter 0, Corvette 1, Collector
    // 2. It is written before the manager is shut down and fetched anew.
    m_dir.write("scripts/FamilyList.lua",
                "dockFamily = { { name = \"Fighter\" }, { name = \"Corvette\" }, { name = \"Collector\" }, }\n");
    FamilyListMgr::shutdown();
    ASSERT_NE(FamilyListMgr::instance(), nullptr);
  }
};

TEST_F(DockChunkTest, RecordsGiveTheirDefaultsAndMarks) {
  VodDockPath bare = Path("Bare", {Point(0, 0, 0), Point(0, 0, 10)});
  // With no path or point fields counted, the values checked for this path are the reader's
  // defaults.
  bare.pathFields = 0;
  bare.pointFields = 0;
  VodDockPath tight = Path("Tight", {Point(0, 0, 0), Point(0, 0, 10)});
  // A tolerance this small comes back as 5, and its square as 25.
  tight.points[1].tolerance = 0.3f;
  tight.points[1].speed = 40.0f;
  // The second record is the queue origin, the third carries the control mark.
  VodDockPath queued = Path("Queued", {Point(10, 0, 0), Point(10, 50, -100), Point(20, 0, 0), Point(30, 0, 0)});
  queued.points[1].queueOrigin = 1;
  queued.points[2].control = 1;
  queued.points[3].release = 1;
  // Longer than a path name may be: of the 60 characters, 49 are kept.
  const std::string longName(60, 'N');
  VodDockPath named = Path(longName, {Point(0, 0, 0), Point(0, 0, 10)});

  ReadChunk read = Read({bare, tight, queued, named});
  ASSERT_TRUE(read.found);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.paths.size(), 4u);

  const DockPathStatic& b = *read.paths[0];
  EXPECT_EQ(b.m_type, PT_Dock);
  EXPECT_FALSE(b.m_latch);
  EXPECT_FALSE(b.m_animated);
  EXPECT_TRUE(b.m_dockFamilies.empty());
  // Without marks, the control and marked points equal the number of points, one past the last
  // index, while the release point is 0.
  EXPECT_EQ(b.m_controlPoint, 2);
  EXPECT_EQ(b.m_markedPoint, 2);
  EXPECT_EQ(b.m_releasePoint, 0);
  for (const auto& point : b.m_points) {
    EXPECT_EQ(point->tolerance, 100.0f);
    EXPECT_EQ(point->toleranceSqr, 10000.0f);
    EXPECT_EQ(point->speed, 0.0f);
    EXPECT_FALSE(point->useOrientation);
  }
  EXPECT_EQ(b.m_queueOrigin, vector3(-300.0f, 100.0f, -500.0f));

  const DockPathStatic& t = *read.paths[1];
  EXPECT_EQ(t.m_points[1]->tolerance, 5.0f);
  EXPECT_EQ(t.m_points[1]->toleranceSqr, 25.0f);
  EXPECT_EQ(t.m_points[1]->speed, 40.0f);

  const DockPathStatic& q = *read.paths[2];
  // The queue origin is not stored among the points, so records 0, 2 and 3 become points 0, 1 and
  // 2.
  ASSERT_EQ(q.m_points.size(), 3u);
  // The origin is held relative to the first point: (10, 50, -100) less (10, 0, 0) gives (0, 50,
  // -100). Ordinary points keep their positions as written.
  EXPECT_EQ(q.m_queueOrigin, vector3(0.0f, 50.0f, -100.0f));
  EXPECT_EQ(q.m_queueDirection, vector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(q.m_queueUp, vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(q.m_controlPoint, 2);  // the record's index, the queue origin counted
  EXPECT_EQ(q.m_releasePoint, 2);  // the stored point's index
  EXPECT_EQ(q.m_points[2]->position, vector3(30.0f, 0.0f, 0.0f));

  EXPECT_EQ(read.paths[3]->m_name, std::string(49, 'N'));
}

TEST_F(DockChunkTest, FamiliesLinksAndTheQueueFrameComeFromTheRecords) {
  VodDockPath a = Path("Hangar", {Point(0, 0, 0), Point(0, 0, 10)});
  // The uneven spaces around the names must not matter; the names resolve to indexes 0 and 2.
  a.families = " Fighter,  Collector";
  // Names a path that comes later in the chunk, so a link must resolve forwards as well as
  // backwards.
  a.links = "Ramp";
  a.latch = 1;
  VodDockPath b = Path("Ramp", {Point(0, 0, 0), Point(0, 0, 10), Point(5, 0, 0)});
  b.type = PT_Launch;
  b.animated = 1;
  // An unknown link is dropped and the read still succeeds, whereas an unknown family fails the
  // chunk.
  b.links = "Nowhere, Hangar";
  // A queue origin turned a quarter about y lines the queue up along x.
  b.points[2].queueOrigin = 1;
  // The angle is in radians. It turns the queue's direction from +z to +x, compared within a small
  // margin because the float is not exactly half of pi.
  b.points[2].rotation[1] = 1.5707964f;
  ReadChunk read = Read({a, b});
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.paths.size(), 2u);
  EXPECT_EQ(read.paths[0]->m_dockFamilies, (std::vector<int32_t>{0, 2}));
  EXPECT_TRUE(read.paths[0]->m_latch);
  EXPECT_EQ(read.paths[0]->m_linkedPaths, (std::vector<int32_t>{1}));
  EXPECT_EQ(read.paths[1]->m_linkedPaths, (std::vector<int32_t>{0}));
  EXPECT_EQ(read.paths[1]->m_type, PT_Launch);
  EXPECT_TRUE(read.paths[1]->m_animated);
  // Both the type and the family must match: family 2 is listed for this docking path, family 1 is
  // not.
  EXPECT_TRUE(read.paths[0]->isAppropriatePath(PT_Dock, 2));
  EXPECT_FALSE(read.paths[0]->isAppropriatePath(PT_Launch, 2));
  EXPECT_FALSE(read.paths[0]->isAppropriatePath(PT_Dock, 1));
  const vector3 direction = read.paths[1]->m_queueDirection;
  EXPECT_NEAR(direction.x, 1.0f, 1e-6f);
  EXPECT_NEAR(direction.y, 0.0f, 1e-6f);
  EXPECT_NEAR(direction.z, 0.0f, 1e-6f);
  // A copy owns points of its own.
  std::unique_ptr<DockPathStatic> copy = read.paths[1]->clone();
  EXPECT_NE(copy->m_points[0].get(), read.paths[1]->m_points[0].get());
  EXPECT_EQ(copy->m_points[1]->position, read.paths[1]->m_points[1]->position);
  EXPECT_EQ(copy->m_linkedPaths, read.paths[1]->m_linkedPaths);
}

TEST_F(DockChunkTest, DamagedChunksFailWithTheirReason) {
  // Starts from a valid path and applies a single change, so a refusal can only come from that
  // change.
  auto with = [](auto change) {
    VodDockPath path = Path("Hangar", {Point(0, 0, 0), Point(0, 0, 10)});
    change(path);
    return path;
  };
  struct Case {
    const char* name;
    VodDockPath path;
    const char* reason;
  } cases[] = {
      {"path fields", with([](VodDockPath& p) { p.pathFields = 7; }), "7 path fields, more than the 6 known"},
      {"point fields", with([](VodDockPath& p) { p.pointFields = 11; }), "11 point fields, more than the 10 known"},
      {"family", with([](VodDockPath& p) { p.families = "Fighter, Dreadnought"; }), "could not find family Dreadnought"},
      {"type", with([](VodDockPath& p) { p.type = 2; }), "the type 2 is no path type"},
      {"one point", with([](VodDockPath& p) { p.points.pop_back(); }), "with only one point"},
      {"queue origins only", with([](VodDockPath& p) { p.points[0].queueOrigin = p.points[1].queueOrigin = 1; }),
       "with zero points"},
      {"position NaN", with([](VodDockPath& p) { p.points[1].position[2] = NAN; }),
       "a point's position or rotation is not a finite number"},
      {"rotation infinite", with([](VodDockPath& p) { p.points[0].rotation[0] = -INFINITY; }),
       "a point's position or rotation is not a finite number"},
  };
  for (const Case& c : cases) {
    ReadChunk read = Read({c.path});
    EXPECT_FALSE(read.ok) << c.name;
    // The reason is searched for within the message, which may hold more text around it.
    EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.name << ": " << read.error;
  }

  // Counts larger than the chunk holds are refused before anything is read for them.
  VodModel model;
  model.dockPaths = {Path("Hangar", {Point(0, 0, 0), Point(0, 0, 10)})};
  const std::vector<uint8_t> bytes = vodBytes(model);
  const uint8_t id[] = {'D', 'O', 'C', 'K'};
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(id), std::end(id)) - bytes.begin();
  // When the id is not found, the offset equals the size, and the writes below would fall outside
  // the buffer.
  ASSERT_LT(static_cast<std::size_t>(at), bytes.size());
  // Each case overwrites one byte of a little-endian count. The path count 1 is stored as 01 00 00
  // 00: 200 in byte 0 makes it 200, and 0x80 in byte 3 sets its sign bit. The name length follows
  // at offset 4, where 0xF0 claims 240 bytes instead of the 6 of "Hangar".
  struct Forged {
    const char* name;
    std::size_t offset;  // from the payload's start
    uint8_t byte;
    const char* reason;
  } forged[] = {
      {"path count", 0, 200, "the path count 200 is more than the chunk holds"},
      {"negative path count", 3, 0x80, "the path count is negative"},
      {"point count", 4 + 4 + 6 + 4 + 4 + 4 + 4 * 6, 90, "a path's point count 90 is more than the chunk holds"},
      {"name length", 4, 0xF0, "a path's name is cut short"},
  };
  for (const Forged& f : forged) {
    std::vector<uint8_t> copy = bytes;
    // The 8 skips the chunk's four-byte id and four-byte size to reach the payload.
    copy[static_cast<std::size_t>(at) + 8 + f.offset] = f.byte;
    ReadChunk read = ReadBytes(copy);
    // The chunk must still be reached, so that the refusal comes from its parser and not from the
    // file around it.
    ASSERT_TRUE(read.found) << f.name;
    EXPECT_FALSE(read.ok) << f.name;
    EXPECT_NE(read.error.find(f.reason), std::string::npos) << f.name << ": " << read.error;
  }
}

}  // namespace
