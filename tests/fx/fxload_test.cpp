/*
 * Checks how effect files written in Lua become effect types. FXLoad runs a file and gives back
 * its style and a list of named, typed values; LoadFromFile makes a type of that style and offers
 * it those values; the manager's TypeGet does the same by name but falls back to "badfx" when
 * loading fails. Tests write small files, load them at one of these three levels and compare the
 * outcome. A malformed file must yield no values at all, whereas a well-formed value that the type
 * does not accept is skipped by itself.
 */
#include "fx/fxload.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tests/fx/fx_fixture.h"

namespace {

using fxtest::FXTest;

// A value made by one of VarMulti's setters.
template <class Arg, class T>
VarMulti Value(void (VarMulti::*set)(Arg), const T& value) {
  // Arg and T are deduced separately so that the value may convert on the call: "abc" arrives as
  // an array of four characters and is passed on as the pointer that SetString takes.
  VarMulti made;
  (made.*set)(value);
  return made;
}

TEST_F(FXTest, EveryValueFormReadsAsItsType) {
  // The longest text that loads. The malformed files below hold one of 4096 characters, which is
  // refused.
  const std::string longest(4095, 's');
  // The rows fix the reading rules. A bool is true for any number but 0, as the 2 shows; an int is
  // cut toward zero, so -2.9 gives -2; colour components are clamped to 0 to 1. A list of entries
  // ends at the first missing number, so entry_02 is dropped when there is no entry_01. A time
  // list is read in pairs, and the seventh number, 9, has no partner and is left out.
  const struct {
    const char* type;
    std::string value;
    VarMulti expected;
  } cases[] = {
      {"VARTYPE_FLOAT", "2.5", Value(&VarMulti::SetFloat, 2.5f)},
      {"VARTYPE_BOOL", "0", Value(&VarMulti::SetBool, false)},
      {"VARTYPE_BOOL", "2", Value(&VarMulti::SetBool, true)},
      {"VARTYPE_INT", "2.9", Value(&VarMulti::SetInt, 2)},
      {"VARTYPE_INT", "-2.9", Value(&VarMulti::SetInt, -2)},
      {"VARTYPE_VECTOR3", "{1, 2, 3}", Value(&VarMulti::SetVector3, vector3(1, 2, 3))},
      {"VARTYPE_STRING", "\"abc\"", Value(&VarMulti::SetString, "abc")},
      {"VARTYPE_STRING", "\"" + longest + "\"", Value(&VarMulti::SetString, longest.c_str())},
      {"VARTYPE_COLOUR", "{1.5, -0.2, 0.5, 1}", Value(&VarMulti::SetColour, vector4(1, 0, 0.5f, 1))},
      {"VARTYPE_ARRAY_FLOAT", "{}", Value(&VarMulti::SetArrayFloat, std::vector<float>{})},
      {"VARTYPE_ARRAY_FLOAT", "{1, 2, 3}", Value(&VarMulti::SetArrayFloat, std::vector<float>{1, 2, 3})},
      {"VARTYPE_ARRAY_VECTOR3", "{ entry_00 = {1, 2, 3}, entry_02 = {7, 8, 9} }", Value(&VarMulti::SetArrayVector3, std::vector<vector3>{{1, 2, 3}})},
      {"VARTYPE_ARRAY_VECTOR3", "{}", Value(&VarMulti::SetArrayVector3, std::vector<vector3>{})},
      {"VARTYPE_ARRAY_COLOUR", "{ entry_00 = {2, 0.5, -1, 0}, entry_01 = {0, 0, 0, 1} }",
       Value(&VarMulti::SetArrayColour, std::vector<vector4>{{1, 0.5f, 0, 0}, {0, 0, 0, 1}})},
      {"VARTYPE_ARRAY_TIMEFLOAT", "{0, 1, 0.5, 2, 1, 3, 9}", Value(&VarMulti::SetArrayTimeFloat, std::vector<FXTimeFloat>{{0, 1}, {0.5f, 2}, {1, 3}})},
      {"VARTYPE_ARRAY_TIMEVECTOR3", "{ entry_00 = {0, 1, 2, 3}, entry_01 = {1, 4, 5, 6} }",
       Value(&VarMulti::SetArrayTimeVector3, std::vector<FXTimeVector3>{{0.0f, {1, 2, 3}}, {1.0f, {4, 5, 6}}})},
      {"VARTYPE_ARRAY_TIMECOLOUR", "{ entry_00 = {0.5, 3, 0.25, -3, 1} }", Value(&VarMulti::SetArrayTimeColour, std::vector<FXTimeColour>{{0.5f, {1, 0.25f, 0, 1}}})},
  };
  for (const auto& c : cases) {
    WriteEffect("value", "STYLE_SPRAY", "{ name = \"V\", type = \"" + std::string(c.type) + "\", value = " + c.value + " }");
    // Starts as a style the file does not name, so the check below proves that FXLoad wrote it.
    FXManager::Style style = FXManager::STYLE_LENSFLARE;
    FXLoadValues values;
    // The value is cut to 60 characters to keep the text of 4095 out of a failure message.
    ASSERT_TRUE(FXLoad("value", style, values)) << c.type << " " << c.value.substr(0, 60);
    EXPECT_EQ(style, FXManager::STYLE_SPRAY);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, "V");
    EXPECT_EQ(values[0].second, c.expected) << c.type << " " << c.value.substr(0, 60);
  }
}

// The names stand in the order of the style enumeration, because the loop compares the loaded
// style with its own index. A new style needs its name here at the same position, or the loop runs
// past the list.
TEST_F(FXTest, EveryStyleNameIsKnownExactly) {
  const char* names[] = {"STYLE_SPRAY",       "STYLE_RING",  "STYLE_BEAM",       "STYLE_TRAIL",    "STYLE_COMBO",
                         "STYLE_CONDITIONAL", "STYLE_LIGHT", "STYLE_HYPERSPACE", "STYLE_LENSFLARE"};
  for (int i = 0; i < FXManager::kStyleCount; ++i) {
    WriteEffect("style", names[i], "");
    FXManager::Style style = FXManager::STYLE_SPRAY;
    FXLoadValues values;
    ASSERT_TRUE(FXLoad("style", style, values)) << names[i];
    EXPECT_EQ(style, i);
  }
}

TEST_F(FXTest, AMalformedFileLoadsNothing) {
  // One character more than the longest text that is accepted.
  const std::string tooLongText(4096, 's');
  const std::string tooLongName(256, 'n');
  // Wraps the fields of one property in an otherwise correct file, so that a refusal can come only
  // from those fields.
  auto property = [](const std::string& fields) { return "fx = { style = \"STYLE_SPRAY\", properties = { { " + fields + " } } }"; };
  // The reason is a part of the expected message, not the whole of it. Properties are counted from
  // 1 as in Lua, so the first one is reported as fx.properties.1. The rows go from the file as a
  // whole, through its style, frames and property list, down to single values. A bad element
  // refuses the whole value: an array whose first entry is good still fails when its second is
  // short.
  const struct {
    std::string what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"no Lua", "fx = {", "does not run"},
      {"no table fx", "effect = {}", "has no table fx"},
      {"fx no table", "fx = 3", "has no table fx"},
      {"no style", "fx = { properties = {} }", "fx.style is missing"},
      {"a style in lower case", "fx = { style = \"style_combo\", properties = {} }", "'style_combo' is no style"},
      {"an unknown style", "fx = { style = \"STYLE_SMOKE\", properties = {} }", "is no style"},
      {"frames without timeStart", "fx = { style = \"STYLE_SPRAY\", frames = {}, properties = {} }",
       "fx.frames has no list timeStart"},
      {"timeStart with a word", "fx = { style = \"STYLE_SPRAY\", frames = { timeStart = {0, \"x\"} }, properties = {} }",
       "fx.frames has no list timeStart"},
      {"no properties", "fx = { style = \"STYLE_SPRAY\" }", "fx.properties is missing"},
      {"properties no table", "fx = { style = \"STYLE_SPRAY\", properties = 1 }", "fx.properties is missing"},
      {"an entry no table", "fx = { style = \"STYLE_SPRAY\", properties = { 5 } }", "fx.properties.1 is no table"},
      {"no name", property("type = \"VARTYPE_FLOAT\", value = 1"), "fx.properties.1 is no property"},
      {"a name too long", property("name = \"" + tooLongName + "\", type = \"VARTYPE_FLOAT\", value = 1"), "no property"},
      {"no type", property("name = \"a\", value = 1"), "no property"},
      {"an unknown type", property("name = \"a\", type = \"VARTYPE_DOUBLE\", value = 1"), "no property"},
      {"a type in lower case", property("name = \"a\", type = \"vartype_float\", value = 1"), "no property"},
      {"no value", property("name = \"a\", type = \"VARTYPE_FLOAT\""), "no property"},
      {"a float of a word", property("name = \"a\", type = \"VARTYPE_FLOAT\", value = \"many\""), "no property"},
      {"a float of a table", property("name = \"a\", type = \"VARTYPE_FLOAT\", value = {}"), "no property"},
      {"a vector of two", property("name = \"a\", type = \"VARTYPE_VECTOR3\", value = {1, 2}"), "no property"},
      {"a vector of four", property("name = \"a\", type = \"VARTYPE_VECTOR3\", value = {1, 2, 3, 4}"), "no property"},
      {"a vector of a number", property("name = \"a\", type = \"VARTYPE_VECTOR3\", value = 1"), "no property"},
      {"a vector with a word", property("name = \"a\", type = \"VARTYPE_VECTOR3\", value = {1, \"y\", 3}"), "no property"},
      {"a colour of three", property("name = \"a\", type = \"VARTYPE_COLOUR\", value = {1, 2, 3}"), "no property"},
      {"a text too long", property("name = \"a\", type = \"VARTYPE_STRING\", value = \"" + tooLongText + "\""),
       "no property"},
      {"an entry of two", property("name = \"a\", type = \"VARTYPE_ARRAY_VECTOR3\", value = { entry_00 = {1, 2} }"),
       "no property"},
      {"an entry no list", property("name = \"a\", type = \"VARTYPE_ARRAY_COLOUR\", value = { entry_00 = 5 }"),
       "no property"},
      {"a later entry bad", property("name = \"a\", type = \"VARTYPE_ARRAY_COLOUR\", value = { entry_00 = {1, 1, 1, 1}, entry_01 = {1} }"),
       "no property"},
      {"a timed vector of three", property("name = \"a\", type = \"VARTYPE_ARRAY_TIMEVECTOR3\", value = { entry_00 = {0, 1, 2} }"),
       "no property"},
      {"a timed colour of four", property("name = \"a\", type = \"VARTYPE_ARRAY_TIMECOLOUR\", value = { entry_00 = {0, 1, 1, 1} }"),
       "no property"},
      {"a time list no table", property("name = \"a\", type = \"VARTYPE_ARRAY_TIMEFLOAT\", value = 4"), "no property"},
  };
  // The fallback effect has to exist before the first TypeGet below asks for it.
  WriteBadFX();
  for (const auto& c : cases) {
    // The distance from the start of the table is the row's index, which gives each row a file of
    // its own.
    const std::string name = "bad" + std::to_string(&c - cases);
    WriteFile(name, c.text);
    FXManager::Style style = FXManager::STYLE_SPRAY;
    FXLoadValues values;
    std::string reason;
    EXPECT_FALSE(FXLoad(name.c_str(), style, values, &reason)) << c.what;
    // The list must be empty after a failure, so that a caller cannot pick up half a file.
    EXPECT_TRUE(values.empty()) << c.what;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    // The manager falls back to "badfx" with one trace naming the file and the reason.
    vr2test::ReportCapture capture;
    // The capture starts after the direct FXLoad above, so the count below covers the traces of
    // this call alone.
    FXManager::Type* type = m_fx->TypeGet(name.c_str());
    ASSERT_NE(type, nullptr) << c.what;
    // The style of the fallback file, not of the broken one, whose rows name STYLE_SPRAY where
    // they name a valid style.
    EXPECT_EQ(type->GetStyle(), FXManager::STYLE_COMBO) << c.what;
    int traces = 0;
    for (const std::string& line : capture.lines()) {
      // Comparing with 0 asks that the line begin with this text, and the colon and space after
      // the file name leave the reason to follow.
      if (line.find("FX -- DATA:ART/FX/" + name + ".lua: ") == 0) ++traces;
    }
    EXPECT_EQ(traces, 1) << c.what;
  }
}

TEST_F(FXTest, AMissingFileIsNoErrorAndTracesNothingOfItsOwn) {
  FXManager::Style style = FXManager::STYLE_SPRAY;
  // The list and the reason start with old contents to show that FXLoad clears both, even when
  // there is no file to read.
  FXLoadValues values = {{"left", VarMulti()}};
  std::string reason = "old";
  vr2test::ReportCapture capture;
  EXPECT_FALSE(FXLoad("nothing", style, values, &reason));
  EXPECT_TRUE(values.empty());
  // An empty reason together with a false result is how a caller tells a missing file from a
  // malformed one.
  EXPECT_EQ(reason, "");
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(GetFileName("nothing"), "DATA:ART/FX/nothing.lua");
  EXPECT_STREQ(FXManager::Type::Folder(), "DATA:ART/FX/");
}

TEST_F(FXTest, AStyleNotInThisBuildLoadsNothing) {
  WriteBadFX();
  WriteEffect("beam", "STYLE_BEAM", "");
  // The registry is shared by the whole test program, so the maker is kept here and registered
  // again at the end.
  const FXTypeMaker beams = FXStyleMaker(FXManager::STYLE_BEAM);
  // A null maker marks the style as absent. The file itself stays well formed, and FXLoad would
  // still know the style's name.
  FXRegisterStyle(FXManager::STYLE_BEAM, nullptr);
  vr2test::ReportCapture capture;
  // Loading directly gives null and a trace, without the fallback. It is TypeGet, further down,
  // that turns the failure into the "badfx" type.
  EXPECT_EQ(FXManager::Type::LoadFromFile("beam"), nullptr);
  EXPECT_TRUE(capture.contains("FX -- DATA:ART/FX/beam.lua: the style STYLE_BEAM is not in this build"));
  FXManager::Type* type = m_fx->TypeGet("beam");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetStyle(), FXManager::STYLE_COMBO);
  FXRegisterStyle(FXManager::STYLE_BEAM, beams);
}

TEST_F(FXTest, EffectFilesOfTheBeamTrailAndWindowStylesLoadTheirTypes) {
  const struct {
    const char* style;
    FXManager::Style expected;
  } cases[] = {
      {"STYLE_BEAM", FXManager::STYLE_BEAM},
      {"STYLE_TRAIL", FXManager::STYLE_TRAIL},
      {"STYLE_HYPERSPACE", FXManager::STYLE_HYPERSPACE},
  };
  for (const auto& c : cases) {
    // The style's name doubles as the file's name, which keeps the three files apart.
    WriteEffect(c.style, c.style, "{ name = \"Duration\", type = \"VARTYPE_FLOAT\", value = 2 }");
    // The type is handed to the caller and is not added to the manager, so it is gone at the end
    // of the round.
    const std::unique_ptr<FXManager::Type> type = FXManager::Type::LoadFromFile(c.style);
    ASSERT_NE(type, nullptr) << c.style;
    EXPECT_EQ(type->GetStyle(), c.expected);
    VarMulti duration;
    ASSERT_TRUE(type->PropertyGet("Duration", duration));
    // Starts at 0 so that the 2 compared below must have come from the property.
    float seconds = 0.0f;
    EXPECT_TRUE(duration.GetFloat(seconds));
    EXPECT_EQ(seconds, 2.0f) << c.style;
  }
}

// Values are offered to the type one after another in file order. One that is refused changes
// nothing and does not stop the rest, so a property ends with the last value that was accepted, or
// with its default if none was.
TEST_F(FXTest, PropertiesTakeTheFileValuesTheStyleAccepts) {
  struct Case {
    std::string what;
    std::string properties;
    // Takes a TimedType because that is what the maker for STYLE_SPRAY produces in these tests;
    // the cast at the end of the loop relies on it.
    std::function<void(const fxtest::TimedType&)> check;
  };
  // Duration accepts 0 to 10 with both ends included, so 10.5 is refused and the 3 before it
  // stays. One bad key refuses a whole curve: the 101 discards the good key before it too. An int
  // offered for a float property is refused, not converted. The four backslashes in the texture
  // row are two in the Lua file and one in the text it makes, which the type then stores as a
  // forward slash.
  const Case cases[] = {
      {"no properties: every default", "",
       [](const fxtest::TimedType& t) {
         // These are the values the refusal rows fall back on: a duration still at 1, or a curve
         // still empty, means that nothing was taken from the file.
         EXPECT_EQ(t.m_duration, 1.0f);
         EXPECT_EQ(t.m_count, 0);
         EXPECT_FALSE(t.m_loop);
         EXPECT_EQ(t.m_texture, "");
         EXPECT_EQ(t.m_colour, vector4(1, 1, 1, 1));
         EXPECT_TRUE(t.m_size.empty());
       }},
      {"a colour clamped", "{ name = \"Colour\", type = \"VARTYPE_COLOUR\", value = {1.5, -0.2, 0.5, 1} }",
       [](const fxtest::TimedType& t) { EXPECT_EQ(t.m_colour, vector4(1, 0, 0.5f, 1)); }},
      {"an int cut toward zero", "{ name = \"Count\", type = \"VARTYPE_INT\", value = -2.9 }",
       [](const fxtest::TimedType& t) { EXPECT_EQ(t.m_count, -2); }},
      {"seven numbers, three keys", "{ name = \"Size\", type = \"VARTYPE_ARRAY_TIMEFLOAT\", value = {0, 1, 0.5, 2, 1, 3, 7} }",
       [](const fxtest::TimedType& t) { EXPECT_EQ(t.m_size.size(), 3u); }},
      {"the lower limit", "{ name = \"Duration\", type = \"VARTYPE_FLOAT\", value = 0 }",
       [](const fxtest::TimedType& t) { EXPECT_EQ(t.m_duration, 0.0f); }},
      {"the upper limit", "{ name = \"Duration\", type = \"VARTYPE_FLOAT\", value = 10 }",
       [](const fxtest::TimedType& t) { EXPECT_EQ(t.m_duration, 10.0f); }},
      {"beyond the limit keeps the setting before",
       "{ name = \"Duration\", type = \"VARTYPE_FLOAT\", value = 3 }, "
       "{ name = \"Duration\", type = \"VARTYPE_FLOAT\", value = 10.5 }",
       [](const fxtest::TimedType& t) { EXPECT_EQ(t.m_duration, 3.0f); }},
      {"the later of two accepted", "{ name = \"Duration\", type = \"VARTYPE_FLOAT\", value = 3 }, "
                                    "{ name = \"Duration\", type = \"VARTYPE_FLOAT\", value = 4 }",
       [](const fxtest::TimedType& t) { EXPECT_EQ(t.m_duration, 4.0f); }},
      {"a key beyond its limit refuses the curve", "{ name = \"Size\", type = \"VARTYPE_ARRAY_TIMEFLOAT\", value = {0, 1, 1, 101} }",
       [](const fxtest::TimedType& t) { EXPECT_TRUE(t.m_size.empty()); }},
      {"a negative extent refuses the curve",
       "{ name = \"Extent\", type = \"VARTYPE_ARRAY_TIMEVECTOR3\", value = { entry_00 = {0, 1, -1, 1} } }",
       [](const fxtest::TimedType& t) { EXPECT_TRUE(t.m_extent.empty()); }},
      {"a wrong type, an unknown name",
       "{ name = \"Duration\", type = \"VARTYPE_INT\", value = 3 }, { name = \"Nothing\", type = \"VARTYPE_FLOAT\", value = 3 }",
       [](const fxtest::TimedType& t) { EXPECT_EQ(t.m_duration, 1.0f); }},
      {"a text of a file name", "{ name = \"Texture\", type = \"VARTYPE_STRING\", value = \"Data:art\\\\fx\\\\point.tga\" }",
       [](const fxtest::TimedType& t) { EXPECT_EQ(t.m_texture, "Data:art/fx/point.tga"); }},
  };
  for (const Case& c : cases) {
    const std::string name = "props" + std::to_string(&c - cases);
    WriteEffect(name, "STYLE_SPRAY", c.properties);
    std::unique_ptr<FXManager::Type> type = FXManager::Type::LoadFromFile(name.c_str());
    // Even the rows with refused values must give a type, since a refused property is no failure
    // of the file.
    ASSERT_NE(type, nullptr) << c.what;
    // The type takes its name from the name it was loaded by; the file has no field for it.
    EXPECT_EQ(type->GetName(), name);
    SCOPED_TRACE(c.what);
    c.check(static_cast<const fxtest::TimedType&>(*type));
  }
}

// The malformed files above show that a frames table without a list of numbers in timeStart is
// refused. With such a list the file loads, and the times appear nowhere in the result.
TEST_F(FXTest, FramesWithAListOfTimesAreReadAndNotUsed) {
  WriteFile("framed", "fx = { style = \"STYLE_SPRAY\", frames = { timeStart = {0, 0.5} }, properties = {} }");
  // Again a style other than the file's, so that STYLE_SPRAY afterwards must have been read.
  FXManager::Style style = FXManager::STYLE_RING;
  FXLoadValues values;
  EXPECT_TRUE(FXLoad("framed", style, values));
  EXPECT_EQ(style, FXManager::STYLE_SPRAY);
}

}  // namespace
