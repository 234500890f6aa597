#include "game/sensors/pieplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "render/rndtable.h"
#include "support/looking_camera.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"

namespace {

using PlacedCamera = vr2test::LookingCamera;

// What the disc met of the world in one test.
struct World {
  float deltaY = 0.0f;
  int highlights = 0;
  float frame = 0.0f;
  std::vector<std::pair<vector3, float>> objects;
  std::vector<std::string> printed;
};
World* s_world = nullptr;

// The drawn primitives with their vertices.
struct Primitive {
  PrimitiveType type;
  std::vector<FatVertex> vertices;
};
std::vector<Primitive>* s_primitives = nullptr;

void capturePrimitive(PrimitiveType type, int count, const FatVertex* vertices, unsigned int) {
  if (s_primitives != nullptr) s_primitives->push_back({type, std::vector<FatVertex>(vertices, vertices + count)});
}

vector4 colourOf(const FatVertex& v) { return {v.colour[0], v.colour[1], v.colour[2], v.colour[3]}; }

class PieplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_world = &world;
    s_primitives = &primitives;
    Pieplate::Services services;
    services.cursorDeltaY = [] { return s_world->deltaY; };
    // The world's inner bounds: 100,000 each way.
    services.outsideWorld = [](const vector3& p) {
      return std::fabs(p.x) > 100000.0f || std::fabs(p.y) > 100000.0f || std::fabs(p.z) > 100000.0f;
    };
    services.rallyPointMinDistance = [] { return 500.0f; };
    services.collectFeet = [](Pieplate& disc, const Camera& camera) {
      for (const auto& [position, radius] : s_world->objects) disc.singleFootCompute(camera, position, radius);
    };
    services.playHighlight = [] { ++s_world->highlights; };
    services.frameTime = [] { return s_world->frame; };
    services.textHeight = [] { return 0.02f; };
    services.print = [](float, float, const char* text) { s_world->printed.push_back(text); };
    Pieplate::setServicesForTests(services);
    gl.renderPrimitive = capturePrimitive;
  }
  void TearDown() override {
    Pieplate::setServicesForTests({});
    s_world = nullptr;
    s_primitives = nullptr;
  }

  void draw(const Camera& camera) {
    primitives.clear();
    disc.draw(camera, camera.getViewMatrix(), camera.getProjectionMatrix(), Selection(), false);
  }

  World world;
  std::vector<Primitive> primitives;
  RndRecorder recorder{gl};
  // The origin stays at the world's centre: the tests give the disc no selection.
  Pieplate disc{PieplateTuning{}};
};

TEST_F(PieplateTest, TheMouseRayMeetsThePlaneOrEndsEightMaximumDistancesOut) {
  const float far = 8.0f * 40000.0f;
  struct Case {
    const char* what;
    vector3 eye, forward, planePoint;
  };
  const Case cases[] = {
      // A level ray from above never meets the plane: its far end dropped onto it.
      {"parallel above", {0, 1000, 0}, {0, 0, -1}, {0, 0, -far}},
      // A ray pointing up from above the plane, or down from below it, points away.
      {"away above", {0, 1000, 0}, {0, 1, -1}, {0, 0, -far / std::sqrt(2.0f)}},
      {"away below", {0, -1000, 0}, {0, -1, -1}, {0, 0, -far / std::sqrt(2.0f)}},
      // The camera exactly on the plane with a level ray takes the far point, never 0 / 0.
      {"on the plane", {0, 0, 0}, {0, 0, -1}, {0, 0, -far}},
      // A ray down from above meets the plane.
      {"meets it", {0, 1000, 0}, {0, -1, -1}, {0, 0, -1000}},
  };
  for (const Case& c : cases) {
    const PlacedCamera camera(c.eye, c.forward);
    Pieplate d{PieplateTuning{}};
    d.calculateMoveTo(0.5f, 0.5f, camera);
    const vector3& p = d.getPlanePoint();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.what;
    EXPECT_NEAR(p.x, c.planePoint.x, 1.0f) << c.what;
    EXPECT_EQ(p.y, 0.0f) << c.what;
    EXPECT_NEAR(p.z, c.planePoint.z, std::fabs(c.planePoint.z) * 1e-4f + 1.0f) << c.what;
    EXPECT_EQ(d.getMoveTo().y, 0.0f) << c.what;
  }
}

TEST_F(PieplateTest, DestinationsOutsideTheWorldOrRallyPointsTooNearAreInvalid) {
  struct Case {
    const char* what;
    OrderType command;
    vector3 eye, forward;
    bool invalid;
  };
  const Case cases[] = {
      {"inside", OT_Move, {0, 1000, 0}, {0, -1, -1}, false},
      {"beyond the bounds", OT_Move, {0, 1000, 0}, {0, 0, -1}, true},
      {"a rally point far enough", OT_SetRallyPoint, {0, 1000, 0}, {0, -1, -1}, false},
      {"a rally point too near", OT_SetRallyPoint, {0, 100, 0}, {0, -1, -1}, true},
      {"a move as near", OT_Move, {0, 100, 0}, {0, -1, -1}, false},
  };
  for (const Case& c : cases) {
    const PlacedCamera camera(c.eye, c.forward);
    Pieplate d{PieplateTuning{}};
    d.setCommand(c.command);
    d.calculateMoveTo(0.5f, 0.5f, camera);
    EXPECT_EQ(d.invalidDestination(), c.invalid) << c.what;
  }
}

TEST_F(PieplateTest, AnInvalidDestinationIsDrawnInTheInvalidColour) {
  const PlacedCamera camera({0, 20000, 20000}, {0, -1, -1});
  disc.setMode(Pieplate::Shown);
  disc.enableLock(true, 150000.0f, 0.0f);
  disc.calculateMoveTo(0.5f, 0.5f, camera);
  ASSERT_TRUE(disc.invalidDestination());
  draw(camera);
  // The destination circle, centred on the plane point, is drawn in the invalid colour.
  bool found = false;
  for (const Primitive& p : primitives) {
    if (p.type != lineLoop) continue;
    float centreX = 0.0f;
    for (const FatVertex& v : p.vertices) centreX += v.position[0] / static_cast<float>(p.vertices.size());
    if (centreX > 100000.0f) {
      found = true;
      EXPECT_EQ(colourOf(p.vertices[0]), (vector4{1, 0, 0, 1}));
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(PieplateTest, TheBoxKeepsItsHeightAndAngleInRange) {
  const PlacedCamera camera({0, 1000, 0}, {0, -1, -1});
  disc.setShape(Pieplate::Box);
  disc.calculateMoveTo(0.5f, 0.5f, camera);
  disc.setHeightMode(true);
  world.deltaY = -0.5f;
  disc.calculateMoveTo(0.5f, 0.5f, camera);
  EXPECT_EQ(disc.getHeight(), 0.0f);
  world.deltaY = 0.01f;
  disc.calculateMoveTo(0.5f, 0.5f, camera);
  EXPECT_GT(disc.getHeight(), 0.0f);
  disc.setHeightMode(false);
  disc.setDepthMode(true);
  struct Step {
    float dy, angle;
  };
  // 90 degrees per unit of motion, held within [-90, 0].
  for (const Step& s : {Step{0.5f, 0.0f}, Step{-0.5f, -45.0f}, Step{-2.0f, -90.0f}, Step{0.25f, -67.5f}}) {
    world.deltaY = s.dy;
    disc.calculateMoveTo(0.5f, 0.5f, camera);
    EXPECT_FLOAT_EQ(disc.getBoxAngle(), s.angle) << s.dy;
  }
}

TEST_F(PieplateTest, TheBoxIsDrawnCentredOnTheOrigin) {
  PieplateTuning tuning;
  tuning.colours[OT_LayMines].range = {0.0f, 0.0f, 1.0f, 1.0f};
  Pieplate box(tuning);
  box.setMode(Pieplate::Shown);
  box.setShape(Pieplate::Box);
  box.setCommand(OT_LayMines);
  const PlacedCamera camera({0, 1000, 1000}, {0, -1, -1});
  box.calculateMoveTo(0.5f, 0.4f, camera);
  box.incHeight(300.0f);
  box.calculateMoveTo(0.5f, 0.4f, camera);
  ASSERT_FLOAT_EQ(box.getMoveTo().y, 300.0f);
  primitives.clear();
  box.draw(camera, camera.getViewMatrix(), camera.getProjectionMatrix(), Selection(), false);
  // Twelve edges in the range colour, from 300 below the origin to 300 above it.
  int edges = 0;
  float low = 0.0f, high = 0.0f;
  for (const Primitive& p : primitives) {
    if (p.type != lineList || colourOf(p.vertices[0]) != (vector4{0, 0, 1, 1})) continue;
    ++edges;
    for (const FatVertex& v : p.vertices) {
      low = std::min(low, v.position[1]);
      high = std::max(high, v.position[1]);
    }
  }
  EXPECT_EQ(edges, 12);
  EXPECT_FLOAT_EQ(low, -300.0f);
  EXPECT_FLOAT_EQ(high, 300.0f);
}

TEST_F(PieplateTest, TheReadoutRoundsMetresAndTruncatesHundredsAndKilometres) {
  struct Case {
    float distance;
    bool absolute;
    const char* text;
  };
  const Case cases[] = {
      {99.4f, false, "99m"},   {99.6f, false, "100m"},   {250.0f, false, "200m"}, {9999.0f, false, "9900m"},
      {10000.0f, false, "10km"}, {12345.0f, false, "12km"}, {250.0f, true, "250m"},  {0.0f, false, "0m"},
  };
  for (const Case& c : cases) EXPECT_EQ(pieDistanceText(c.distance, c.absolute), c.text) << c.distance;
}

TEST_F(PieplateTest, TheReadoutIsPrintedWithTheHyperspaceCostUnderIt) {
  const PlacedCamera camera({0, 2000, 4800}, {0, -1, -1});
  disc.setMode(Pieplate::Shown);
  disc.setCommand(OT_Hyperspace);
  disc.setHyperspaceCost(1234 << 10);
  disc.calculateMoveTo(0.5f, 0.5f, camera);
  draw(camera);
  ASSERT_EQ(world.printed.size(), 2u);
  EXPECT_EQ(world.printed[0], "2800m");
  EXPECT_EQ(world.printed[1], "1234 ");
  // A label that is no text id is shown as written.
  PieplateTuning tuning;
  tuning.localeID = "RUs";
  Pieplate labelled(tuning);
  labelled.setMode(Pieplate::Shown);
  labelled.setCommand(OT_Hyperspace);
  labelled.setHyperspaceCost(7 << 10);
  labelled.calculateMoveTo(0.5f, 0.5f, camera);
  world.printed.clear();
  labelled.draw(camera, camera.getViewMatrix(), camera.getProjectionMatrix(), Selection(), false);
  ASSERT_EQ(world.printed.size(), 2u);
  EXPECT_EQ(world.printed[1], "7 RUs");
}

TEST_F(PieplateTest, FeetFormOffThePlaneAndMergeWhenTheyOverlap) {
  const PlacedCamera camera({0, 5000, 20000}, {0, -0.25f, -1});
  struct Case {
    const char* what;
    std::vector<std::pair<vector3, float>> objects;
    size_t feet;
  };
  const Case cases[] = {
      // Two ships of one squadron far apart vertically: one foot each.
      {"far apart vertically", {{{0, 2000, 0}, 50}, {{0, 9000, 0}, 50}}, 2},
      // Two overlapping on the plane and near in height share one foot.
      {"overlapping", {{{0, 2000, 0}, 200}, {{100, 2300, 0}, 200}}, 1},
      // Something near the plane gets none.
      {"near the plane", {{{0, 50, 0}, 200}}, 0},
  };
  for (const Case& c : cases) {
    Pieplate d{PieplateTuning{}};
    d.setMode(Pieplate::Shown);
    world.objects = c.objects;
    d.allSquadsFeetCompute(camera);
    d.renderFootList();
    ASSERT_EQ(d.lastFeet().size(), c.feet) << c.what;
    if (c.feet == 1 && c.objects.size() == 2) {
      // The merged foot lies between the two and covers both.
      const Pieplate::FootInfo& foot = d.lastFeet()[0];
      const vector3 a = c.objects[0].first, b = c.objects[1].first;
      EXPECT_NEAR(foot.position.x, (a.x + b.x) * 0.5f, 1e-3f) << c.what;
      EXPECT_GE(foot.radius, (a - b).length() * 0.5f) << c.what;
    }
  }
}

TEST_F(PieplateTest, EnteringAFootSnapsTheHeightAndPlaysTheHighlightOnce) {
  const PlacedCamera camera({0, 3000, 3000}, {0, -1, -1});
  disc.setMode(Pieplate::Shown);
  disc.calculateMoveTo(0.5f, 0.5f, camera);
  const vector3 plane = disc.getPlanePoint();
  // A foot right above the destination, and one far off.
  world.objects = {{{plane.x, 1500.0f, plane.z}, 300.0f}, {{plane.x + 20000.0f, 1500.0f, plane.z}, 300.0f}};
  for (int frame = 0; frame < 3; ++frame) {
    draw(camera);
    disc.tryToSnapToSquadFoot();
  }
  EXPECT_EQ(world.highlights, 1);
  EXPECT_GT(disc.snappedFootRadius(), 0.0f);
  EXPECT_FLOAT_EQ(disc.getHeight(), 1500.0f - plane.y);
  EXPECT_FLOAT_EQ(disc.getMoveTo().y, 1500.0f);
  // Leaving and entering again plays it again.
  world.objects.clear();
  draw(camera);
  world.objects = {{{plane.x, 1500.0f, plane.z}, 300.0f}};
  draw(camera);
  EXPECT_EQ(world.highlights, 2);
}

TEST_F(PieplateTest, TheOpeningEffectGrowsOverItsTimeAndTheClosingOneShrinks) {
  const PlacedCamera camera({0, 3000, 3000}, {0, -1, -1});
  disc.setMode(Pieplate::Shown);
  disc.enableEffect(true);
  world.frame = 0.0625f;
  for (float expected : {0.3125f, 0.625f, 0.9375f}) {
    draw(camera);
    EXPECT_NEAR(disc.getEffectScale(), expected, 1e-5f);
    EXPECT_EQ(disc.getEffect(), Pieplate::Opening);
  }
  draw(camera);
  EXPECT_EQ(disc.getEffect(), Pieplate::Steady);
  EXPECT_EQ(disc.getEffectScale(), 1.0f);

  // Hidden but closing, it is still drawn until the effect ends.
  disc.reset();
  disc.enableEffect(false);
  draw(camera);
  EXPECT_NEAR(disc.getEffectScale(), 0.6875f, 1e-5f);
  EXPECT_FALSE(primitives.empty());
  for (int frame = 0; frame < 3; ++frame) draw(camera);
  EXPECT_EQ(disc.getEffect(), Pieplate::Steady);
  draw(camera);
  EXPECT_TRUE(primitives.empty());
}

TEST_F(PieplateTest, TheCursorIsBroughtBackOnScreenWithoutDividingByZero) {
  // The origin at the centre of the view, the destination locked behind the camera straight
  // below the view's centre line: its projection lies at x = 0, which sets no limit.
  const PlacedCamera camera({0, 1000, 1000}, {0, -1, -1});
  disc.enableLock(true, 0.0f, 5000.0f);
  disc.calculateMoveTo(0.5f, 0.5f, camera);
  float x = -1.0f, y = -1.0f;
  disc.calculateMousePos(x, y, camera.getViewMatrix(), camera.getProjectionMatrix(), 0.01f, 0.01f);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
  EXPECT_GE(x, 0.0f);
  EXPECT_LE(x, 1.0f);
  EXPECT_GE(y, 0.0f);
  EXPECT_LE(y, 1.0f);
  // A projection w of 0 is behind, never a division.
  matrix4 flat = matrix4::zero;
  float px = 5.0f, py = 5.0f;
  EXPECT_FALSE(pieProject({1, 2, 3}, matrix4{}, flat, px, py));
  EXPECT_EQ(px, 0.0f);
  EXPECT_EQ(py, 0.0f);
}

TEST_F(PieplateTest, TheBundledTuningHoldsEveryDefaultAndABrokenFileKeepsThemWithOneWarning) {
  FilePath::RemoveAllAliases();
  const std::string data = std::string(vr2test::SourcePath()) + "/data";
  ASSERT_TRUE(FilePath::AddAlias("data", "source", 10, FilePathHD::Create(data.c_str(), SM_Read)));
  PieplateTuning bundled;
  EXPECT_TRUE(bundled.load("data:UI\\PiePlate.lua"));
  const PieplateTuning defaults;
  EXPECT_EQ(bundled.piePieces, defaults.piePieces);
  EXPECT_EQ(bundled.maxMovementDist, defaults.maxMovementDist);
  EXPECT_EQ(bundled.circleSizeMin, defaults.circleSizeMin);
  EXPECT_EQ(bundled.invalidDestinationColour, defaults.invalidDestinationColour);
  EXPECT_EQ(bundled.blobThreshold, defaults.blobThreshold);
  // "Default" colours every order, an order's own table replaces it.
  EXPECT_EQ(bundled.colours[OT_Dock].inner, bundled.colours[OT_Attack].inner);
  EXPECT_NE(bundled.colours[OT_Hyperspace].inner, bundled.colours[OT_Attack].inner);
  EXPECT_NE(bundled.colours[OT_Move].inner, bundled.colours[OT_Attack].inner);
  FilePath::RemoveAllAliases();

  vr2test::TempDir dir;
  dir.write("UI/PiePlate.lua", "pieTwkPiePieces = 12\nDefault = { innerPieColour = {1, 1, 1, 1} }\nMove = { \n");
  dir.write("UI/Good.lua", "pieTwkPiePieces = 2\npieTwkMaxMovementDist = 100\nMove = { rangePieColour = {0, 1} }\n");
  ASSERT_TRUE(FilePath::AddAlias("data", "temp", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
  vr2test::ReportCapture reports;
  PieplateTuning broken;
  EXPECT_FALSE(broken.load("data:UI\\PiePlate.lua"));
  EXPECT_EQ(broken.piePieces, 32);
  EXPECT_EQ(broken.colours[OT_Move].inner, (vector4{0, 0, 0, 0}));
  EXPECT_TRUE(reports.contains("data:UI\\PiePlate.lua did not load"));
  // A circle of fewer than three pieces is raised to three; a short colour keeps the rest.
  PieplateTuning good;
  EXPECT_TRUE(good.load("data:UI\\Good.lua"));
  EXPECT_EQ(good.piePieces, 3);
  EXPECT_EQ(good.maxMovementDist, 100.0f);
  EXPECT_EQ(good.colours[OT_Move].range, (vector4{0, 1, 0, 0}));
  FilePath::RemoveAllAliases();
}

}  // namespace
