/*
 * Writes ship models to a temporary data folder, loads them through SobStatic and checks what the
 * resulting RenderModel answers about markers, joints and effect events. The fixture's Load serves
 * the tests that expect success, while tests of damaged input call LoadModel directly and look for
 * the reason in a ReportCapture. Damage is made either by patching the written bytes or by
 * changing a field before writing. The last tests feed event scripts and comma-separated lists
 * straight to the code that reads them.
 */
#include "game/view/rendermodel/rendermodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/stdrandom.h"
#include "game/view/rendermodel/rendermodel_fixture.h"
#include "support/report_capture.h"

TEST_F(RenderModels, AShipModelCarriesItsMarkers) {
  Write("KUS", vodBytes(Ship()));
  SobStatic ship("KUS", SobType::Ship);
  const RenderModel* model = Load(ship);
  ASSERT_NE(model, nullptr);
  // Pointers are compared here, so the render model must refer to the very mesh and hierarchy that
  // the loaded model holds, not to copies.
  EXPECT_EQ(model->getMesh(), ship.m_model->mesh);
  EXPECT_EQ(model->getHierarchy(), ship.m_model->hierarchy.get());
  ASSERT_EQ(model->getMarkerCount(), 4);
  EXPECT_EQ(model->getMarker(0)->name, "Flag");
  EXPECT_EQ(model->getMarker(0)->parentName, "Root");
  // Root is a joint, not a marker, and the parent ID is -1; index 9 lies past the four markers and
  // answers -1 as well.
  EXPECT_EQ(model->getMarkerParentID(0), -1);
  EXPECT_EQ(model->getMarkerParentID(9), -1);
  matrix4 rest;
  model->getMarkerTransform(0, rest);
  EXPECT_EQ(rest.GetRow(3), vector3(4, 5, 6));
  // The valid indices are 0 to 3, so -1 and 4 lie just outside. Since rest still holds Flag's
  // transform, the identity shows that the output is written even for a bad index.
  model->getMarkerTransform(-1, rest);
  EXPECT_EQ(rest, matrix4::ident);
  model->getMarkerTransform(4, rest);
  EXPECT_EQ(rest, matrix4::ident);
  // Only rotateZ moves Flag: the keyframed transform stands at the origin.
  matrix4 keyed;
  // This overload takes a normalised time, so 1.0 is the end of the animation, where the rotation
  // about z has reached -1.5.
  model->getMarkerTransform(0, 1.0f, keyed);
  EXPECT_EQ(keyed.GetRow(3), vector3(0, 0, 0));
  matrix4 expected(matrix3().MakeRotateXYZ(0.0f, 0.0f, -1.5f), vector3::zero);
  EXPECT_EQ(keyed, expected);
  // The scale curve is dropped; the translation curve is kept.
  EXPECT_EQ(model->getMarker(3)->rotation.getCurve(0), nullptr);
  model->getMarkerTransform(3, 0.0f, keyed);
  EXPECT_EQ(keyed.GetRow(3), vector3(0, 7, 0));
}

TEST_F(RenderModels, FindingMarkers) {
  Write("KUS", vodBytes(Ship()));
  SobStatic ship("KUS", SobType::Ship);
  const RenderModel* model = Load(ship);
  ASSERT_NE(model, nullptr);
  struct Case {
    const char* name;
    int id;
  };
  // Ids number the markers first and the joints after them: with four markers the first joint,
  // Root, is 4 and the third, Gun, is 4 + 2 = 6. Upper and lower case are treated alike.
  for (const Case& c : {Case{"flag", 0}, Case{"LIGHT", 1}, Case{"0Lamp", -1}, Case{"0", -1}, Case{"Gun", 4 + 2},
                        Case{"root", 4}, Case{"none", -1}, Case{"", -1}})
    EXPECT_EQ(model->findMarker(c.name), c.id) << c.name;
  EXPECT_EQ(model->findMarker(nullptr), -1);
  // "random" draws from the C library's sequence over markers and joints.
  StdSrand(5);
  // Seven is the four markers plus the three joints.
  const int expected = StdRand() % 7;
  // Seeding again replays the same sequence, so findMarker meets the number just drawn here,
  // provided it takes its number from the first draw.
  StdSrand(5);
  EXPECT_EQ(model->findMarker("RANDOM"), expected);
  // With no markers and no joints there is nothing to draw from, and a remainder by zero has to be
  // avoided; the answer is -1.
  RenderModel empty(nullptr);
  EXPECT_EQ(empty.findMarker("random"), -1);
}

TEST_F(RenderModels, MarkerFormsThatDoNotHoldTheirFieldsFailTheLoad) {
  const std::vector<uint8_t> good = vodBytes(Ship());
  // The offset of the curve's key count within the bytes; the cases below overwrite only that
  // count and leave the keys themselves alone.
  const size_t count = KeyCountAt(good, "Flag_rotateZ");
  struct Case {
    const char* what;
    uint32_t keys;
  };
  // 0x80000000 times any even key size is 0 in 32-bit arithmetic, so a size check done in 32 bits
  // would take this count for an empty curve.
  for (const Case& c : {Case{"more keys than bytes", 1000}, Case{"a count beyond any chunk", 0x80000000u},
                        Case{"fewer keys than bytes", 1}}) {
    std::vector<uint8_t> bytes = good;
    // The count is stored lowest byte first: 1000 is 0x3E8 and is written as E8 03 00 00.
    for (int i = 0; i < 4; ++i) bytes[count + static_cast<size_t>(i)] = static_cast<uint8_t>(c.keys >> (8 * i));
    Write("BAD", bytes);
    vr2test::ReportCapture reports;
    SobStatic ship("BAD", SobType::Ship);
    EXPECT_FALSE(ship.LoadModel("")) << c.what;
    EXPECT_TRUE(reports.contains("marker 'Flag': curve 'Flag_rotateZ' does not hold its " + std::to_string(c.keys) + " keys"))
        << c.what;
  }
  // The first head declared 8 bytes shorter (its size is big-endian after its id).
  std::vector<uint8_t> bytes = good;
  const std::string head = "HEAD";
  const auto at = std::search(bytes.begin(), bytes.end(), head.begin(), head.end());
  ASSERT_NE(at, bytes.end());
  // The four bytes of the id are skipped to reach the size field.
  const size_t size = static_cast<size_t>(at - bytes.begin()) + 4;
  uint32_t declared = (uint32_t(bytes[size]) << 24) | (uint32_t(bytes[size + 1]) << 16) | (uint32_t(bytes[size + 2]) << 8) | bytes[size + 3];
  declared -= 8;
  // Highest byte first, the opposite of the key count above. Only the declared size shrinks; the
  // data stays, so the chunk ends in the middle of the head's fields.
  for (int i = 0; i < 4; ++i) bytes[size + static_cast<size_t>(i)] = static_cast<uint8_t>(declared >> (24 - 8 * i));
  Write("SHORT", bytes);
  vr2test::ReportCapture reports;
  SobStatic ship("SHORT", SobType::Ship);
  EXPECT_FALSE(ship.LoadModel(""));
  EXPECT_TRUE(reports.contains("marker 'Flag': the head is cut short"));
}

TEST_F(RenderModels, AMarkerPlacedByANumberThatIsNotFiniteFailsTheLoad) {
  for (const float bad : {NAN, INFINITY}) {
    VodModel model = Ship();
    // Marker 1 is Light, and one bad component out of three is enough to refuse the whole model.
    model.markers[1].position[1] = bad;
    Write("NAN", vodBytes(model));
    vr2test::ReportCapture reports;
    SobStatic ship("NAN", SobType::Ship);
    EXPECT_FALSE(ship.LoadModel("")) << bad;
    EXPECT_TRUE(reports.contains("marker 'Light': the head's position or rotation is not a finite number")) << bad;
  }
  // A curve's key times must be finite and never go back: the flag's second key before its first.
  for (const float bad : {-1.0f, NAN}) {
    // NaN needs a check of its own: each ordered comparison with it is false, so a test for "less
    // than the key before" alone would let it through.
    VodModel model = Ship();
    model.markers[0].curves[0].keys[1][0] = bad;
    // A cycling curve folds later times back by the span of its keys, which only works when the
    // key times are finite and in order.
    model.markers[0].curves[0].postInfinity = kInfinityCycle;
    Write("BACK", vodBytes(model));
    vr2test::ReportCapture reports;
    SobStatic ship("BACK", SobType::Ship);
    EXPECT_FALSE(ship.LoadModel("")) << bad;
    EXPECT_TRUE(reports.contains("marker 'Flag': curve 'Flag_rotateZ': key 1 is not finite or comes before the key before it"))
        << bad;
  }
}

TEST_F(RenderModels, TheEventsScriptBesideTheModel) {
  Write("KUS", vodBytes(Ship()));
  // The script shares the model's folder and base name, and it has to exist before Load, which
  // reads it along with the model.
  dir.write("Ship/KUS/KUS.events", kEvents);
  SobStatic ship("KUS", SobType::Ship);
  const RenderModel* model = Load(ship);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->getEffectAnimationCount(), 6);
  // Two names differing in case: the first is found.
  EXPECT_EQ(model->findEffectAnimation("LAUNCH"), 0);
  EXPECT_TRUE(ship.m_model->renderModel->hasEffectAnimation("launch"));
  EXPECT_FALSE(ship.m_model->renderModel->hasEffectAnimation("land"));
  EXPECT_EQ(model->findEffectAnimation("0Launch"), -1);
  EXPECT_EQ(model->findEffectAnimation(nullptr), -1);
  EXPECT_EQ(model->getEffectAnimation(-1), nullptr);
  const EffectAnimation* launch = model->getEffectAnimation(0);
  EXPECT_EQ(launch->length, 2.0f);
  // The inverse is 1 / length, here 1 / 2 = 0.5.
  EXPECT_EQ(launch->inverseLength, 0.5f);
  // Marker names are stored as the ids that findMarker gives, so a joint can be listed too: Flag
  // is 0 and Gun is 4 + 2.
  EXPECT_EQ(launch->markers, (std::vector<int>{0, 4 + 2}));
  const EffectAnimation* idle = model->getEffectAnimation(2);
  EXPECT_EQ(idle->length, 0.0f);
  // Without a length the division by zero gives infinity, and code that multiplies by the inverse
  // has to expect that.
  EXPECT_TRUE(std::isinf(idle->inverseLength));
  EXPECT_FALSE(idle->loop);
  const EffectAnimation* throttle = model->getEffectAnimation(3);
  ASSERT_EQ(throttle->children.size(), 2u);
  EXPECT_EQ(throttle->children[0]->name, "Low");
  EXPECT_TRUE(throttle->children[1]->loop);
  EXPECT_EQ(throttle->children[1]->minimum, 0.5f);
  // Three effect names, then ten of which eight are precached.
  EXPECT_EQ(Precached::types, 3 + 8);
  EXPECT_EQ(Precached::lods, 3 + 8);
  EXPECT_EQ(Precached::sounds, std::vector<std::string>{"data:sound/sfx/etg/boom"});
  const AnimEventContainer::Animation* events = model->getEvents().findAnimation("launch");
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->events.size(), 2u);
}

TEST_F(RenderModels, AScriptThatCannotBeReadWholeKeepsWhatItRead) {
  RenderModel model(nullptr);
  struct Case {
    const char* what;
    const char* script;
    int animations;
    size_t eventAnimations;
    const char* reason;
  };
  // Animations are read before events, and reading stops at the first bad entry. The first case
  // therefore keeps both animations without any events table, the third keeps only 'A', and the
  // fourth keeps the one event list ahead of 'y'.
  const Case cases[] = {
      {"no events", "effects = { animations = { { name = 'A' }, { name = 'B' } } }", 2, 0, "no table 'effects.events'"},
      {"no effects", "other = 1", 0, 0, "no table 'effects'"},
      {"an animation that is no table", "effects = { animations = { { name = 'A' }, 3 }, events = { } }", 1, 0,
       "'effects.animations' is no list"},
      {"an event that is no table", "effects = { animations = { }, events = { { { 'anim', 'x' } }, 'y' } }", 0, 1,
       "entry 2 is no table"},
      {"a pair of three strings", "effects = { animations = { }, events = { { { 'anim', 'x', 'z' } } } }", 0, 0,
       "entry 1 holds a parameter"},
      {"a script error", "effects = {", 0, 0, "cannot be loaded"},
  };
  for (const Case& c : cases) {
    // A new model for each case, so that the counts start from zero and show only what this script
    // left behind.
    RenderModel fresh(nullptr);
    const std::string name = "events/" + std::string(c.what) + ".events";
    dir.write(name, c.script);
    const std::string path = "data:" + name;
    vr2test::ReportCapture reports;
    // The answer is false even when part of the script was kept, so callers can't take false to
    // mean that the model is unchanged.
    EXPECT_FALSE(fresh.loadEvents(path.c_str())) << c.what;
    EXPECT_EQ(fresh.getEffectAnimationCount(), c.animations) << c.what;
    EXPECT_EQ(fresh.getEvents().getAnimations().size(), c.eventAnimations) << c.what;
    EXPECT_TRUE(reports.contains(path)) << c.what;
    EXPECT_TRUE(reports.contains(c.reason)) << c.what;
  }
  EXPECT_FALSE(model.loadEvents(nullptr));
}

TEST(RenderModelLists, CommaSeparatedNames) {
  std::vector<std::string> names;
  // The empty name between the two commas is skipped and not counted.
  EXPECT_EQ(GetRandomMarkerList("a,,b,c", names, 8), 3);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  // The third argument limits the names: of ten, the first eight are kept and the rest are
  // dropped.
  EXPECT_EQ(GetRandomMarkerList("1,2,3,4,5,6,7,8,9,10", names, 8), 8);
  EXPECT_EQ(names.back(), "8");
  EXPECT_EQ(GetRandomMarkerList(nullptr, names, 8), 0);
  const std::string longList = std::string(1030, 'x') + ",y";
  // The text is cut to 1023 characters before it is split, so the comma and "y" are lost and one
  // name remains. Finding it at names[0] also shows that a call replaces what the vector held
  // before.
  EXPECT_EQ(GetRandomMarkerList(longList.c_str(), names, 8), 1);
  EXPECT_EQ(names[0].size(), 1023u);
}
