/*
 * Tests three layers that the effect types build on: the tagged value VarMulti, the named
 * properties that carry such values in and out of a type, and FXCurveValue, which reads a key
 * curve at a time t. The property tests go through PropertySet and read the result back, so the
 * checks for name, tag and limits are exercised together with the storing. Most tests walk a table
 * of cases against one object, so each case starts from what the previous one left behind. Curve
 * results are compared exactly, not within a tolerance.
 */
#include "fx/fxprop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fx/fxcombo.h"
#include "tests/fx/fx_fixture.h"

namespace {

VarMulti Text(const char* text) {
  VarMulti value;
  value.SetString(text);
  return value;
}

TEST(VarMultiTest, ValuesOwnTheirPayloadsAndCopyThemDeeply) {
  VarMulti value;
  EXPECT_EQ(value.GetType(), VarMulti::VARTYPE_NONE);
  value.SetArrayTimeFloat({{0.0f, 1.0f}, {1.0f, 2.0f}});
  // The copy is taken before the original is overwritten. Were the payload shared, the copy would
  // read back the single key {0, 5} below instead of its own two keys.
  VarMulti copy = value;
  value.SetArrayTimeFloat({{0.0f, 5.0f}});
  // Filled beforehand, so the comparison also shows that the getter replaces the old contents
  // instead of appending to them.
  std::vector<FXTimeFloat> keys{{9.0f, 9.0f}};
  ASSERT_TRUE(copy.GetArrayTimeFloat(keys));
  EXPECT_EQ(keys, (std::vector<FXTimeFloat>{{0.0f, 1.0f}, {1.0f, 2.0f}}));
  // A getter of another tag empties its output and answers false; the scalar ones leave theirs.
  std::vector<vector3> vectors{{1, 1, 1}};
  EXPECT_FALSE(copy.GetArrayVector3(vectors));
  EXPECT_TRUE(vectors.empty());
  float number = 7.0f;
  EXPECT_FALSE(copy.GetFloat(number));
  EXPECT_EQ(number, 7.0f);
  // A null text is stored as an empty one and the tag stays VARTYPE_STRING. Only after Reset does
  // GetString answer null, so callers can tell "empty text" from "no text".
  copy.SetString(nullptr);
  EXPECT_STREQ(copy.GetString(), "");
  EXPECT_EQ(copy.GetType(), VarMulti::VARTYPE_STRING);
  copy.Reset();
  EXPECT_EQ(copy.GetType(), VarMulti::VARTYPE_NONE);
  EXPECT_EQ(copy.GetString(), nullptr);
}

TEST(FXPropTest, PropertiesAreListedFoundAndSetByExactName) {
  FXCombo::Type combo("combo");
  // Starts with one stale entry: a count of 8 below means PropertyList cleared it, since appending
  // would give 9.
  std::vector<FXManager::Type::Property> list(1);
  ASSERT_TRUE(combo.PropertyList(list));
  ASSERT_EQ(list.size(), 8u);
  const char* names[] = {"Fx1", "Fx2", "FX3", "FX4", "FX5", "FX6", "FX7", "FX8"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(list[i].name, names[i]);
    EXPECT_EQ(list[i].description, "");
    EXPECT_EQ(list[i].value, Text(""));
  }
  FXManager::Type::Property property;
  // Indices count from 0, so 7 is the last of the eight properties and 8 is the first one refused.
  EXPECT_TRUE(combo.PropertyAt(7, property));
  EXPECT_EQ(property.name, "FX8");
  EXPECT_FALSE(combo.PropertyAt(8, property));

  VarMulti number;
  number.SetFloat(1.0f);
  EXPECT_FALSE(combo.PropertySet("Fx1", number)) << "a float for a text";
  EXPECT_FALSE(combo.PropertySet("FX1", Text("spark"))) << "names are matched exactly";
  EXPECT_FALSE(combo.PropertySet(nullptr, Text("spark")));
  EXPECT_TRUE(combo.PropertySet("Fx1", Text("spark")));
  VarMulti read;
  EXPECT_FALSE(combo.PropertyGet("fx1", read));
  ASSERT_TRUE(combo.PropertyGet("Fx1", read));
  EXPECT_EQ(read, Text("spark"));
}

TEST(FXPropTest, TextsNamingEffectFilesAreCutToTheirBaseNames) {
  // Backslashes become forward slashes in every text. Only a text that ends in ".lua", in any
  // letter case, also loses its directories and its extension. So "a.lua\b" keeps its ".lua",
  // which is not at the end, "point.tga" keeps its whole path, and ".lua" alone leaves an empty
  // text.
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {
      {"..\\fx\\sparks.LUA", "sparks"},
      {"Data:Art\\FX\\Spark.lua", "Spark"},
      {"data:art/fx/smoke.Lua", "smoke"},
      {"flash.lua", "flash"},
      {"Data:art\\fx\\point.tga", "Data:art/fx/point.tga"},
      {"a.lua\\b", "a.lua/b"},
      {"plain", "plain"},
      {".lua", ""},
  };
  FXCombo::Type combo("combo");
  for (const auto& c : cases) {
    ASSERT_TRUE(combo.PropertySet("FX8", Text(c.given))) << c.given;
    // ChildName counts from 0, so 7 addresses the "FX8" set on the line before.
    EXPECT_EQ(combo.ChildName(7), c.stored) << c.given;
  }
}

TEST(FXPropTest, EachPropertyKindChecksItsTagAndItsLimits) {
  fxtest::TimedType type("t");
  // Limits include their ends: 0 and 10 are accepted for Duration, 10.5 is not, and neither is a
  // NaN, which no range contains. Tags are not converted, so the int 3 is refused for a float. In
  // a curve the limits apply to the values of the keys and not to their times: Size takes keys at
  // -5 and 9, but refuses the value -1 at time 1.
  const struct {
    const char* what;
    const char* name;
    VarMulti value;
    bool accepted;
  } cases[] = {
      {"float at its lower limit", "Duration", [] { VarMulti v; v.SetFloat(0.0f); return v; }(), true},
      {"float at its upper limit", "Duration", [] { VarMulti v; v.SetFloat(10.0f); return v; }(), true},
      {"float past its limit", "Duration", [] { VarMulti v; v.SetFloat(10.5f); return v; }(), false},
      {"float no number", "Duration", [] { VarMulti v; v.SetFloat(std::nanf("")); return v; }(), false},
      {"int for a float", "Duration", [] { VarMulti v; v.SetInt(3); return v; }(), false},
      {"unchecked int", "Count", [] { VarMulti v; v.SetInt(-70000); return v; }(), true},
      {"bool", "Loop", [] { VarMulti v; v.SetBool(true); return v; }(), true},
      {"colour", "Colour", [] { VarMulti v; v.SetColour({0, 0, 0, 0}); return v; }(), true},
      {"vector for a colour", "Colour", [] { VarMulti v; v.SetVector3({0, 0, 0}); return v; }(), false},
      {"curve within limits", "Size", [] { VarMulti v; v.SetArrayTimeFloat({{-5.0f, 0.0f}, {9.0f, 100.0f}}); return v; }(), true},
      {"curve past a limit", "Size", [] { VarMulti v; v.SetArrayTimeFloat({{0.0f, 0.0f}, {1.0f, -1.0f}}); return v; }(), false},
      {"plain array for a curve", "Size", [] { VarMulti v; v.SetArrayFloat({0.0f, 1.0f}); return v; }(), false},
      {"volume", "Extent", [] { VarMulti v; v.SetArrayTimeVector3({{0.0f, {0, 0, 0}}}); return v; }(), true},
      {"volume below 0", "Extent", [] { VarMulti v; v.SetArrayTimeVector3({{0.0f, {0, -0.1f, 0}}}); return v; }(), false},
      {"colour curve", "Tint", [] { VarMulti v; v.SetArrayTimeColour({{0.0f, {2, 2, 2, 2}}}); return v; }(), true},
      {"nothing", "Tint", VarMulti(), false},
  };
  for (const auto& c : cases) {
    // Read afresh for each case because all cases share one type object: after "float at its upper
    // limit" a refused Duration must leave 10, not the default.
    VarMulti before;
    ASSERT_TRUE(type.PropertyGet(c.name, before)) << c.what;
    EXPECT_EQ(type.PropertySet(c.name, c.value), c.accepted) << c.what;
    VarMulti after;
    ASSERT_TRUE(type.PropertyGet(c.name, after));
    if (c.accepted) {
      EXPECT_EQ(after, c.value) << c.what;
    } else {
      EXPECT_EQ(after, before) << c.what << ": a refused value leaves the setting";
    }
  }
}

TEST(FXCurveTest, CurvesInterpolateBetweenTheirKeys) {
  using Keys = std::vector<FXTimeFloat>;
  // Between two keys the value is linear in time. At 0.75 the curve 0, 10, 0 is halfway from the
  // key at 0.5 to the key at 1, which gives 5. An empty curve answers the fallback passed by the
  // caller, here -1. Where two keys share a time, the first of them is the one read at that time.
  const struct {
    Keys keys;
    float t;
    float expected;
  } cases[] = {
      {{{0, 2}, {1, 2}}, 0.0f, 2.0f},
      {{{0, 2}, {1, 2}}, 0.37f, 2.0f},
      {{{0, 2}, {1, 2}}, 1.0f, 2.0f},
      {{{0, 0}, {1, 10}}, 0.25f, 2.5f},
      {{{0, 0}, {1, 10}}, 1.0f, 10.0f},
      {{{0, 0}, {0.5f, 10}, {1, 0}}, 0.5f, 10.0f},
      {{{0, 0}, {0.5f, 10}, {1, 0}}, 0.75f, 5.0f},
      // Curves that do not cover 0 to 1, or with fewer than two keys, hold their end keys.
      {{{0.25f, 4}, {0.75f, 8}}, 0.0f, 4.0f},
      {{{0.25f, 4}, {0.75f, 8}}, 1.0f, 8.0f},
      {{{0.5f, 3}}, 0.9f, 3.0f},
      {{}, 0.5f, -1.0f},
      // Two keys at one time never divide by zero.
      {{{0, 1}, {0, 5}, {1, 5}}, 0.0f, 1.0f},
      {{{0, 1}, {0.5f, 3}, {0.5f, 7}, {1, 7}}, 0.5f, 3.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FXCurveValue(c.keys, c.t, -1.0f), c.expected) << "t " << c.t << " of " << c.keys.size() << " keys";
  }
  // A NaN compares false with every key time, so the search needs a defined outcome: the value of
  // the first key.
  EXPECT_EQ(FXCurveValue(Keys{{0, 4}, {1, 8}}, std::nanf(""), -1.0f), 4.0f) << "a t that is no number";
}

TEST(FXCurveTest, VectorAndColourCurvesUseTheSameKeys) {
  const std::vector<FXTimeVector3> vectors = {{0.0f, {0, 0, 0}}, {1.0f, {4, 8, -4}}};
  // A quarter of the way from zero to (4, 8, -4) is (1, 2, -1).
  EXPECT_EQ(FXCurveValue(vectors, 0.25f, vector3()), vector3(1, 2, -1));
  const std::vector<FXTimeVector3> flat = {{0.0f, {0.1f, 0.2f, 0.3f}}, {1.0f, {0.1f, 0.2f, 0.3f}}};
  // 0.1, 0.2 and 0.3 have no exact float form, so a weighted sum of two equal keys could be off in
  // the last bit. The exact comparison rules that out.
  EXPECT_EQ(FXCurveValue(flat, 0.3f, vector3()), vector3(0.1f, 0.2f, 0.3f)) << "equal keys give the key exactly";
  const std::vector<FXTimeColour> colours = {{0.0f, {0, 0, 0, 1}}, {0.5f, {1, 1, 1, 1}}, {1.0f, {1, 0, 0, 0}}};
  // Time 0.25 is halfway through the first segment, 0 to 0.5, so the colour is half of white. Time
  // 0.75 is halfway from white to (1, 0, 0, 0), which halves alpha along with green and blue.
  EXPECT_EQ(FXCurveValue(colours, 0.25f, vector4()), vector4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(FXCurveValue(colours, 0.75f, vector4()), vector4(1, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(FXCurveValue(std::vector<FXTimeColour>{}, 0.5f, vector4(1, 2, 3, 4)), vector4(1, 2, 3, 4));
}

}  // namespace
