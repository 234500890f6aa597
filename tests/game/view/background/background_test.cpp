/*
 * Loads backdrop files written by the tests and checks what a Background holds afterwards: its
 * mesh, mesh regions, star regions, light colour and error text. A VodModel is filled in, written
 * to disk with WriteBackdrop and read back through the fixture's Load, which makes a new
 * Background each time. Other tests cull the loaded regions against view directions, run the lens
 * flare script into s_flares, and corrupt single bytes or numbers to see how far a damaged file is
 * read before the load fails.
 */
#include "game/view/background/background.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/view/background/backdrop_fixture.h"
#include "game/view/upcalls.h"
#include "model/mesh/parentmesh.h"
#include "support/report_capture.h"

namespace {

struct Flare {
  // Holds a copy of the name, because the pointer passed to the upcall need not outlive the call.
  std::string type;
  vector3 position;
  bool infinite;
};
// Kept outside the fixture so that the upcall needs no capture. It outlives a test, so SetUp
// empties it.
std::vector<Flare> s_flares;

class Backgrounds : public BackdropTest {
 protected:
  void SetUp() override {
    BackdropTest::SetUp();
    s_flares.clear();
    EffectsUpCalls fx;
    fx.lensFlareCreate = [](const char* type, const vector3& at, bool infinite) { s_flares.push_back({type, at, infinite}); };
    setEffectsUpCalls(fx);
  }
  // The background is released by hand here so that it goes while the base fixture is still up.
  // Left to the member's destructor, it would go after the base TearDown.
  void TearDown() override {
    setEffectsUpCalls({});
    background.reset();
    BackdropTest::TearDown();
  }
  // Makes a new Background on each call and releases the one before, so a reference from an
  // earlier Load must not be used after the next. The result is compared with ok, and lastError is
  // printed when they differ.
  Background& Load(const char* name, bool ok = true) {
    background.reset(Background::create());
    EXPECT_EQ(background->load(name), ok) << background->lastError();
    return *background;
  }
  // Backgrounds come from create() and are given back through release(), not delete.
  struct Release {
    void operator()(Background* b) const { b->release(); }
  };
  std::unique_ptr<Background, Release> background;
};

TEST_F(Backgrounds, AFileOfStarsAloneHasNoModelAndStarRegionsOnly) {
  VodModel model = Backdrop();
  model.background.starGroups = {Points({Star(0, 0, -1000), Star(10, 0, -1000)}), Textured({Star(0, 500, 0, 40)})};
  WriteBackdrop("stars", model);
  Background& b = Load("stars");
  // With neither mesh regions nor submeshes in the file, mesh and instance both stay null, so
  // callers have to test for that.
  EXPECT_EQ(b.getMesh(), nullptr);
  EXPECT_EQ(b.getMeshInstance(), nullptr);
  EXPECT_TRUE(b.getMeshRegions().empty());
  ASSERT_EQ(b.getStarRegions().size(), 2u);
  EXPECT_EQ(b.getStarRegions()[0].drawable->getType(), StarList::Point);
  EXPECT_EQ(b.getStarRegions()[0].drawable->getStars().size(), 2u);
  EXPECT_EQ(b.getStarRegions()[1].drawable->getType(), StarList::Textured);
}

TEST_F(Backgrounds, RegionsAreVisibleWithinTheirThresholdOfTheViewDirection) {
  VodModel model = Backdrop();
  model.background.starGroups = {
      Textured({Star(0, 0, -3000, 40)}),               // no sphere: always visible
      Points({Star(-100, 0, 0), Star(100, 0, 0)}),     // centred on the origin
      Points({Star(0, 0, -5000), Star(0, 10, -5000)}),  // ahead along -z
  };
  model.background.regions = {Region(0, 0, 5000, 10)};  // behind along +z
  WriteBackdrop("sky", model);
  Background& b = Load("sky");
  const auto& stars = b.getStarRegions();
  ASSERT_EQ(stars.size(), 3u);
  EXPECT_EQ(stars[0].threshold, 0.0f);
  // A zero direction has a dot product of 0 with any view, and 0 meets a threshold of 0 or less.
  // That is how a group without a sphere, or one centred on the viewer, stays visible.
  EXPECT_EQ(stars[0].direction.lengthSquared(), 0.0f);
  EXPECT_EQ(stars[1].direction.lengthSquared(), 0.0f);
  EXPECT_LE(stars[1].threshold, 0.0f);
  // The two stars lie midway at (0, 5, -5000), which is 5 / 5000 = 0.001 off the axis. The unit
  // direction then has z of about -0.9999995, inside the tolerance of 1e-6.
  EXPECT_NEAR(stars[2].direction.z, -1.0f, 1e-6f);

  struct Case {
    vector3 view;
    bool textured, centred, ahead, behind;
  };
  // The columns follow the order of the star groups, then the mesh region. Looking along x hides
  // both the group ahead and the region behind, as each is 90 degrees away. Neighbouring rows need
  // different views, because a cull with an unchanged direction does nothing.
  const Case cases[] = {
      {vector3(0, 0, -1), true, true, true, false},
      {vector3(0, 0, 1), true, true, false, true},
      {vector3(1, 0, 0), true, true, false, false},
  };
  for (const Case& c : cases) {
    b.cull(vector3(0, 1, 0), vector3(1, 0, 0), c.view);
    EXPECT_EQ(stars[0].drawable->isVisible(), c.textured) << c.view.x << c.view.z;
    EXPECT_EQ(stars[1].drawable->isVisible(), c.centred) << c.view.x << c.view.z;
    EXPECT_EQ(stars[2].drawable->isVisible(), c.ahead) << c.view.x << c.view.z;
    EXPECT_EQ(b.getMeshRegions()[0].visible, c.behind) << c.view.x << c.view.z;
  }
}

TEST_F(Backgrounds, StarsAllAroundTheViewerStayVisibleWhereverItLooks) {
  // The group's sphere is centred off the origin but holds it: there are stars on every side.
  VodModel model = Backdrop();
  model.background.starGroups = {Points({Star(0, 0, -5000), Star(0, 0, 3000), Star(0, 5000, -4000), Star(4000, 0, -4500)})};
  WriteBackdrop("around", model);
  Background& b = Load("around");
  vector3 centre;
  float radius = 0;
  b.getStarRegions()[0].drawable->getBoundingSphere(centre, radius);
  // These two checks keep the test meaningful. A centre at the origin would repeat the centred
  // case tested above, and a centre farther out than the radius would leave the viewer outside the
  // sphere, where hiding the group is right.
  ASSERT_GT(centre.length(), 100.0f);
  ASSERT_LT(centre.length(), radius);
  for (const vector3& view : {vector3(0, 0, -1), vector3(0, 0, 1), vector3(1, 0, 0), vector3(0, -1, 0)}) {
    b.cull(vector3(0, 1, 0), vector3(1, 0, 0), view);
    EXPECT_TRUE(b.getStarRegions()[0].drawable->isVisible()) << view.x << " " << view.y << " " << view.z;
  }
}

TEST_F(Backgrounds, CullingTwiceWithOneDirectionChangesNothing) {
  VodModel model = Backdrop();
  model.background.starGroups = {Points({Star(0, 0, -5000)})};
  WriteBackdrop("once", model);
  Background& b = Load("once");
  const vector3 view(0, 0, -1);
  b.cull(vector3(0, 1, 0), vector3(1, 0, 0), view);
  ASSERT_TRUE(b.getStarRegions()[0].drawable->isVisible());
  // Hiding the group by hand leaves a mark: a cull that did its work again would show it, since it
  // lies straight ahead. The flag staying false proves that the second cull was skipped.
  b.getStarRegions()[0].drawable->setVisible(false);
  b.cull(vector3(0, 1, 0), vector3(1, 0, 0), view);
  EXPECT_FALSE(b.getStarRegions()[0].drawable->isVisible());
  // A tilt of about 6 degrees counts as a new direction, so the regions are worked out again and
  // the hand-set flag is overwritten.
  b.cull(vector3(0, 1, 0), vector3(1, 0, 0), vector3(0, 0.1f, -1));
  EXPECT_TRUE(b.getStarRegions()[0].drawable->isVisible());
}

TEST_F(Backgrounds, ASecondLoadStartsAfreshButKeepsTheLightColour) {
  VodModel model = Backdrop();
  model.background.starGroups = {Points({Star(0, 0, -1000)})};
  model.background.regions = {Region(0, 0, -5000, 100)};
  VodSubMesh hull;
  hull.name = "Shell";
  hull.levels.push_back(Region(0, 0, -6000, 50));
  model.subMeshes.push_back(hull);
  WriteBackdrop("full", model);
  VodModel bare = Backdrop();
  bare.background.starGroups = {Points({Star(0, 0, -1000)})};
  WriteBackdrop("bare", bare);

  Background& b = Load("full");
  ASSERT_NE(b.getMesh(), nullptr);
  ASSERT_NE(b.getMeshInstance(), nullptr);
  EXPECT_EQ(b.getMeshRegions().size(), 1u);
  // Both values differ from their defaults, so the checks after the second load can tell a reset
  // from a value that was kept.
  b.setColourMultiplier(0.25f);
  b.setLightColour(vector4(0.5f, 0.25f, 0.125f, 1.0f));
  // Calls load on the same object. The fixture's Load would make a new Background and so could not
  // show anything left over from "full".
  EXPECT_TRUE(b.load("bare"));
  EXPECT_EQ(b.getMesh(), nullptr);
  EXPECT_EQ(b.getMeshInstance(), nullptr);
  EXPECT_TRUE(b.getMeshRegions().empty());
  EXPECT_EQ(b.getStarRegions().size(), 1u);
  // The multiplier returns to 1 with the new file, while the light colour set above survives,
  // alpha included.
  EXPECT_EQ(b.getColourMultiplier(), 1.0f);
  EXPECT_EQ(b.getFieldOfView(), 55.0f);
  EXPECT_EQ(b.getLightColour().x, 0.5f);
  EXPECT_EQ(b.getLightColour().w, 1.0f);
}

TEST_F(Backgrounds, TheLightFileIsReadFromTheMainFilesFolder) {
  VodModel main = Backdrop();
  main.background.light = true;
  main.background.starGroups = {Points({Star(0, 0, -1000)})};
  WriteBackdrop("nebula", main);
  VodModel light = Backdrop();
  light.background.starGroups = {Points({Star(0, 0, 1000)}), Points({Star(0, 1000, 0)})};
  // The third argument names the folder, so the light file lands beside nebula.vod and not in a
  // folder of its own.
  WriteBackdrop("nebula_light", light, "nebula");
  Background& b = Load("nebula");
  // One star group from the main file and two from the light file give 3 regions in one list.
  EXPECT_EQ(b.getStarRegions().size(), 3u);

  // A light file naming a light file of its own would read itself for ever.
  light.background.light = true;
  // Overwrites the first light file. The stars of the new one still count, so the total is 3
  // again; the request for a further light file is reported and not followed.
  WriteBackdrop("nebula_light", light, "nebula");
  vr2test::ReportCapture reports;
  Background& again = Load("nebula");
  EXPECT_EQ(again.getStarRegions().size(), 3u);
  EXPECT_TRUE(reports.contains("names no light file of its own"));
}

TEST_F(Backgrounds, TheFlareScriptPlacesFlaresUntilAnEntryEndsTheWalk) {
  VodModel model = Backdrop();
  WriteBackdrop("flares", model);
  // At 127 characters the name is already too long. Its entry still places a flare, but with an
  // empty type.
  const std::string longName(127, 'n');
  // The entries are walked in order. An entry without "infinite" gives an infinite flare and a 0
  // turns it off, although 0 counts as true in Lua itself. The fourth coordinate of "four" ends
  // the walk, so "after" is never placed although it is well formed.
  WriteText("background/flares/flares.lua", "lensflares = {\n"
                                            "  { name = \"sun\", position = { 1, 2, 3 } },\n"
                                            "  { name = \"moon\", position = { 4, 5, 6 }, infinite = 0 },\n"
                                            "  { name = \"low\", position = { 7 } },\n"
                                            "  { name = \"" + longName + "\", position = { 8, 9 } },\n"
                                            "  { name = \"four\", position = { 1, 2, 3, 4 } },\n"
                                            "  { name = \"after\", position = { 1, 1, 1 } },\n"
                                            "}\n");
  vr2test::ReportCapture reports;
  Load("flares");
  // "sun", "moon", "low" and the entry with the long name make 4. The assertion has to stop the
  // test on failure, as the lines below index up to 3.
  ASSERT_EQ(s_flares.size(), 4u);
  EXPECT_EQ(s_flares[0].type, "sun");
  EXPECT_TRUE(s_flares[0].infinite);
  EXPECT_EQ(s_flares[0].position.z, 3.0f);
  EXPECT_EQ(s_flares[1].type, "moon");
  EXPECT_FALSE(s_flares[1].infinite);
  // Missing coordinates are 0.
  EXPECT_EQ(s_flares[2].position.x, 7.0f);
  EXPECT_EQ(s_flares[2].position.y, 0.0f);
  EXPECT_EQ(s_flares[2].position.z, 0.0f);
  // A name too long for the manager is not taken.
  EXPECT_EQ(s_flares[3].type, "");
  EXPECT_EQ(s_flares[3].position.y, 9.0f);
  EXPECT_TRUE(reports.contains("lens flare name"));

  s_flares.clear();
  // No flare comes from this list, whose first position is empty and whose second entry has no
  // name.
  WriteText("background/flares/flares.lua", "lensflares = { { name = \"none\", position = { } }, { position = { 1 } } }\n");
  Load("flares");
  EXPECT_TRUE(s_flares.empty());
  // A value that is not a table, and below it a script that does not parse, place no flares. Load
  // still expects success in both cases: a bad flare script does not fail the backdrop.
  WriteText("background/flares/flares.lua", "lensflares = 4\n");
  Load("flares");
  WriteText("background/flares/flares.lua", "this is not lua\n");
  Load("flares");
  EXPECT_TRUE(s_flares.empty());
}

TEST_F(Backgrounds, ABadFileFailsItsLoadWithAMessageAndKeepsWhatWasRead) {
  VodModel stars = Backdrop();
  stars.background.starGroups = {Points({Star(0, 0, -1000), Star(1, 0, -1000)})};
  const std::vector<uint8_t> good = vodBytes(stars);
  VodModel noVersion = stars;
  noVersion.hasVersion = false;
  WriteBackdrop("unversioned", noVersion);

  // The star count of the point group raised past what its chunk holds.
  std::vector<uint8_t> forged = good;
  const std::size_t strf = Find(forged, "STRF");
  ASSERT_NE(strf, std::string::npos);
  // The count sits 8 bytes on, after the 4-byte tag and 4 more bytes. Four bytes of 0xFF read the
  // same in either byte order, so the forged count is huge however it is read.
  for (int i = 0; i < 4; ++i) forged[strf + 8 + i] = 0xFF;
  WriteBytes("Background/forged/forged.vod", forged);
  // Cut short inside the stars.
  WriteBytes("Background/cut/cut.vod", std::vector<uint8_t>(good.begin(), good.end() - 10));
  VodModel textured = Backdrop();
  textured.background.starGroups = {Textured({Star(0, 0, -1000, 30)})};
  std::vector<uint8_t> forgedTextured = vodBytes(textured);
  // The offset used below is 4 + 4 + 8 = 16 bytes from the tag, and it holds only while the
  // texture name keeps its 8 characters.
  const std::size_t bgsg = Find(forgedTextured, "BGSG");
  ASSERT_NE(bgsg, std::string::npos);
  // The form id, the name's length and "glow.tga", then the count.
  for (int i = 0; i < 4; ++i) forgedTextured[bgsg + 4 + 4 + 8 + i] = 0xFF;
  WriteBytes("Background/forgedtex/forgedtex.vod", forgedTextured);
  // Joint trees placed by numbers that are not finite.
  VodModel jointed = stars;
  // Two joints let the fault sit in either place: the NaN goes into the position of the child
  // "Sun", the infinity into the rotation axis of "Root". The message has to name the right joint.
  jointed.joints = {VodJoint{"Root", "", {}, {}, {}}, VodJoint{"Sun", "Root", {0, 0, -1000}, {}, {}}};
  VodModel nanJoint = jointed;
  nanJoint.joints[1].position[1] = std::nanf("");
  WriteBackdrop("nanjoint", nanJoint);
  VodModel infiniteJoint = jointed;
  infiniteJoint.joints[0].axis[2] = -INFINITY;
  WriteBackdrop("infjoint", infiniteJoint);

  struct Case {
    const char* name;
    const char* message;
    std::size_t regions;  // read before the fault showed
  };
  // The last column is 1 where the star group was read in full before the fault was found, as with
  // the missing version and the bad joints. It is 0 where the file is absent or the fault lies in
  // the star group itself.
  const Case cases[] = {
      {"missing", "Background file (data:Background/missing/missing.vod) not found", 0},
      {"unversioned", "Background file (data:Background/unversioned/unversioned.vod) is damaged", 1},
      {"forged", "data:Background/forged/forged.vod: STRF star count runs past the chunk", 0},
      {"cut", "Background file (data:Background/cut/cut.vod) is damaged", 0},
      {"forgedtex", "data:Background/forgedtex/forgedtex.vod: BGSG star count runs past the chunk", 0},
      {"nanjoint", "data:Background/nanjoint/nanjoint.vod: HIER: joint 'Sun': its position or rotation is not a finite number",
       1},
      {"infjoint", "data:Background/infjoint/infjoint.vod: HIER: joint 'Root': its position or rotation is not a finite number",
       1},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that a report from an earlier one cannot satisfy the check.
    // Each failure has to show up both in lastError and in the reports.
    vr2test::ReportCapture reports;
    Background& b = Load(c.name, false);
    EXPECT_NE(b.lastError().find(c.message), std::string::npos) << c.name << ": " << b.lastError();
    EXPECT_TRUE(reports.contains(c.message)) << c.name;
    EXPECT_EQ(b.getStarRegions().size(), c.regions) << c.name;
  }
}

TEST_F(Backgrounds, AMissingStarTextureEndsTheFileThere) {
  VodModel model = Backdrop();
  model.background.starGroups = {Points({Star(0, 0, -1000)}), VodStarGroup{"gone.tga", {Star(0, 0, 1, 1)}},
                                 Points({Star(0, 0, 1000)})};
  WriteBackdrop("gap", model);
  vr2test::ReportCapture reports;
  // The load succeeds although the second group's texture is missing. Reading stops at that group,
  // so the third one, which needs no texture, is not read either and 1 region remains.
  Background& b = Load("gap");
  EXPECT_EQ(b.getStarRegions().size(), 1u);
  EXPECT_TRUE(reports.contains("gone.tga"));
}

}  // namespace
