/*
 * Checks the manager that keeps one pointer for an object under the object's id, from adding
 * through drawing to saving and loading. The fixture puts fakes in place of the sound calls and of
 * the function that draws a pointer; they write to two file-level variables, which the tests read
 * and SetUp clears. Render both draws the pointers and drops those whose object no longer exists,
 * and a restored manager depends on that same step. The save tests write to memory and load the
 * bytes into a second manager, once with a damaged count.
 */
#include "game/sensors/eventpointers/eventpointers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/sensors/seltarg.h"
#include "game/view/upcalls.h"
#include "support/looking_camera.h"
#include "support/save_image.h"
#include "tests/game/world/test_sob.h"

namespace {

int s_sounds = 0;
// One entry for each pointer drawn, so its size is the number of draws.
std::vector<float> s_drawn;

class EventPointersTest : public vr2test::SobSaveGame {
 protected:
  void SetUp() override {
    SobSaveGame::SetUp();
    ViewUpCalls view;
    view.loadPatch = [](const char*) { return 4; };
    view.playPatch = [](int, const vector3&, bool) {
      ++s_sounds;
      return 1L;
    };
    setViewUpCalls(view);
    s_sounds = 0;
    s_drawn.clear();
    EventPointerManager::setDrawToTarget(
        [](const vector2&, const SelTarg& target, float, const vector4&, float) { s_drawn.push_back(target.radius); });
  }
  // The hooks are global, so they are emptied here; otherwise a later test would still call these
  // fakes.
  void TearDown() override {
    EventPointerManager::setDrawToTarget(nullptr);
    setViewUpCalls(ViewUpCalls{});
    SobSaveGame::TearDown();
  }
};

TEST_F(EventPointersTest, TheSameObjectTwiceGivesOneIdOnePointerAndOneSound) {
  EventPointerManager pointers;
  vr2test::TestSob ship;
  const uint32_t id = pointers.AddEvent(&ship, vector4(1.0f, 0.0f, 0.0f, 1.0f), 50.0f);
  EXPECT_EQ(id, ship.getSobID().getID());
  // Colour and radius differ from the first call on purpose, to show that neither is overwritten
  // and no second sound is played.
  EXPECT_EQ(pointers.AddEvent(&ship, vector4(0.0f, 1.0f, 0.0f, 1.0f), 80.0f), id);
  ASSERT_EQ(pointers.pointers().size(), 1u);
  EXPECT_EQ(pointers.pointers().at(id).radius, 50.0f) << "the first pointer stays";
  EXPECT_EQ(pointers.pointers().at(id).colour.x, 1.0f);
  EXPECT_EQ(s_sounds, 1);
  EXPECT_EQ(pointers.AddEvent(nullptr, vector4(), 0.0f), 0u);
  pointers.RemoveEvent(id);
  // One removal empties the list, which also proves that the call with a null object added
  // nothing.
  EXPECT_TRUE(pointers.pointers().empty());
}

TEST_F(EventPointersTest, ADeadObjectsPointerGoesAtTheNextDraw) {
  EventPointerManager pointers;
  auto ship = std::make_unique<vr2test::TestSob>(SobType::Ship, vector3(0.0f, 0.0f, 0.0f));
  vr2test::TestSob other(SobType::Ship, vector3(0.0f, 0.0f, 0.0f));
  pointers.AddEvent(ship.get(), vector4(), 0.0f);
  pointers.AddEvent(&other, vector4(), 0.0f);
  // The manager is not told of the death. It keeps the entry until Render fails to find the object
  // by its id.
  ship.reset();
  EXPECT_EQ(pointers.pointers().size(), 2u) << "not at once";
  // The camera stands 2000 in front of the origin and looks at it, so the surviving object is in
  // view and gets drawn once.
  const vr2test::LookingCamera camera(vector3(0.0f, 0.0f, 2000.0f), vector3(0.0f, 0.0f, -1.0f));
  EventPointerManager::View view;
  view.camera = &camera;
  pointers.Render(view);
  EXPECT_EQ(pointers.pointers().size(), 1u);
  EXPECT_EQ(s_drawn.size(), 1u);
}

// The minimum is 0.04, so a target of 0.01 gives 0.04. In the sensors view up to 0.031 is taken
// off as the distance goes from minimum to maximum, and not evenly: halfway, at 150 between 100
// and 200, it is already 0.031 x 0.7071 = 0.0219, leaving about 0.178. Equal limits leave no range
// to divide by and take nothing off. The main view ignores the distance.
TEST_F(EventPointersTest, TheSizeIsAtLeastTheMinimumAndShrinksWithTheSensorsViewsDistance) {
  struct Case {
    const char* what;
    float target;
    bool sensors;
    float distance, minDistance, maxDistance;
    float size;
  };
  const Case cases[] = {
      {"small target", 0.01f, false, 0, 0, 0, 0.04f},
      {"large target", 0.2f, false, 0, 0, 0, 0.2f},
      {"sensors at minimum", 0.2f, true, 100, 100, 200, 0.2f},
      {"sensors at maximum", 0.2f, true, 200, 100, 200, 0.2f - 0.031f},
      {"sensors halfway", 0.2f, true, 150, 100, 200, 0.2f - 0.031f * 0.70710677f},
      {"limits equal", 0.2f, true, 100, 100, 100, 0.2f},
      {"main view far out", 0.2f, false, 200, 100, 200, 0.2f},
  };
  for (const Case& c : cases) {
    EventPointerManager::View view;
    view.sensors = c.sensors;
    view.distance = c.distance, view.minDistance = c.minDistance, view.maxDistance = c.maxDistance;
    EXPECT_NEAR(EventPointerManager::pointerSize(c.target, view), c.size, 1e-6f) << c.what;
  }
}

TEST_F(EventPointersTest, TheChunkRoundTripsAndAPointerWhoseObjectIsGoneGoesAtTheNextDraw) {
  vr2test::TestSob kept;
  auto gone = std::make_unique<vr2test::TestSob>();
  EventPointerManager pointers;
  const uint32_t id = pointers.AddEvent(&kept, vector4(0.25f, 0.5f, 0.75f, 1.0f), 120.0f);
  pointers.AddEvent(gone.get(), vector4(), 0.0f);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(pointers.save(&out, ST_Normal));
  out.endSaving();
  // Destroyed only after the save, so the image holds an id that no object answers to.
  gone.reset();
  EventPointerManager restored;
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "pointers.sav");
  ASSERT_TRUE(restored.restore(&in)) << in.failure();
  // A game's objects come back after the world: a pointer whose object did not goes at the
  // next draw.
  EXPECT_EQ(restored.pointers().size(), 2u);
  // A view with nothing filled in is enough for the clearing out.
  restored.Render(EventPointerManager::View{});
  ASSERT_EQ(restored.pointers().size(), 1u);
  EXPECT_EQ(restored.pointers().at(id).radius, 120.0f);
  EXPECT_EQ(restored.pointers().at(id).colour.z, 0.75f);
  // A deterministic save holds no pointers.
  SaveGameData none(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  none.beginSaving(ST_Deterministic);
  ASSERT_TRUE(pointers.save(&none, ST_Deterministic));
  none.endSaving();
  const std::vector<uint8_t>& bytes = none.stream()->bytes();
  // The image holds its names as readable text, so a plain search of the bytes shows whether the
  // chunk was written.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("EventPointerManager"), std::string::npos);
}

TEST_F(EventPointersTest, ASavedCountBeyondTheBytesFailsTheLoad) {
  EventPointerManager pointers;
  vr2test::TestSob ship;
  pointers.AddEvent(&ship, vector4(), 0.0f);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(pointers.save(&out, ST_Normal));
  out.endSaving();
  std::vector<uint8_t> image = out.stream()->bytes();
  // The count follows the key.
  vr2test::Patch32(image, vr2test::After(image, "m_eventmap:"), 0x7fffffffu);
  EventPointerManager restored;
  SaveGameData in(image, SSWM_Binary, "pointers.sav");
  EXPECT_FALSE(restored.restore(&in));
  // The message is checked too, so that a load failing for some other reason does not pass.
  EXPECT_NE(in.failure().find("more than its bytes hold"), std::string::npos) << in.failure();
}

}  // namespace
