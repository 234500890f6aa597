/*
 * Checks how UIFont::ApplyFontStyle turns a UIText into font settings. Each test creates a
 * FakeFont, which receives the settings, fills a UIText and compares what arrived. The flags
 * decide which fields count; a field without its flag is replaced by a default, whatever it holds.
 */
#include "ui/render/uifont.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/ui/fake_ui.h"

namespace {

using vr2test::FakeFont;

// The fields are filled with other values on purpose, to show that without flags none of them gets
// through.
TEST(FontStyle, FlagsZeroGiveTheDefaults) {
  FakeFont font;
  UIText text;
  text.style = 3, text.justification = 2, text.dropShadow = true;
  text.colour[0] = 0.5f;
  std::strcpy(text.font, "fancy");
  UIFont::ApplyFontStyle(text);
  EXPECT_EQ(font.style, 0);
  EXPECT_EQ(font.justification, 0);
  EXPECT_FLOAT_EQ(font.colour.x, 1.0f);
  EXPECT_FLOAT_EQ(font.colour.w, 1.0f);
  EXPECT_FALSE(font.dropShadow);
  EXPECT_FLOAT_EQ(font.shadowColour.x, 0.0f);
  EXPECT_FLOAT_EQ(font.shadowColour.w, 1.0f);
  EXPECT_FLOAT_EQ(font.shadowOffset.x, 0.0f);
  EXPECT_FLOAT_EQ(font.shadowOffset.y, 0.0f);
  EXPECT_EQ(font.font, "default");
}

TEST(FontStyle, GivenFieldsApply) {
  FakeFont font;
  UIText text;
  text.flags = kUITextStyle | kUITextJustification | kUITextColour | kUITextShadowColour | kUITextShadowOffset |
               kUITextFont | kUITextDropShadow;
  text.style = 2, text.justification = 1, text.dropShadow = true;
  text.colour[1] = 0.5f;
  text.shadowColour[0] = 0.25f;
  text.shadowOffset[0] = 8, text.shadowOffset[1] = 6;
  std::strcpy(text.font, "title");
  UIFont::ApplyFontStyle(text);
  EXPECT_EQ(font.style, 2);
  EXPECT_EQ(font.justification, 1);
  EXPECT_FLOAT_EQ(font.colour.y, 0.5f);
  EXPECT_TRUE(font.dropShadow);
  EXPECT_FLOAT_EQ(font.shadowColour.x, 0.25f);
  // Pixels become fractions of an 800 x 600 screen: 8 / 800 = 0.01 and 6 / 600 = 0.01, the latter
  // negated.
  EXPECT_FLOAT_EQ(font.shadowOffset.x, 0.01f);
  EXPECT_FLOAT_EQ(font.shadowOffset.y, -0.01f);  // y upwards on screen
  EXPECT_EQ(font.font, "title");
}

TEST(FontStyle, OutOfRangeValuesChangeNothing) {
  FakeFont font;
  UIText text;
  text.flags = kUITextStyle | kUITextJustification;
  text.style = 4, text.justification = -1;
  UIFont::ApplyFontStyle(text);
  // The fake still shows -1, so neither the bad value nor a default was applied.
  EXPECT_EQ(font.style, -1);
  EXPECT_EQ(font.justification, -1);
}

// A failed font load must not end the call early, since the colour and the default style still
// have to be set.
TEST(FontStyle, AnUnloadableFontKeepsThePreviousOneAndAppliesTheRest) {
  FakeFont font;
  font.unloadable.insert("broken");
  UIText text;
  text.flags = kUITextFont | kUITextColour;
  text.colour[2] = 0.0f;
  std::strcpy(text.font, "broken");
  UIFont::ApplyFontStyle(text);
  EXPECT_EQ(font.font, "previous");
  EXPECT_FLOAT_EQ(font.colour.z, 0.0f);
  EXPECT_EQ(font.style, 0);
}

TEST(FontStyle, AnUnterminatedFontNameIsReadToItsEnd) {
  FakeFont font;
  UIText text;
  text.flags = kUITextFont;
  // Fills the array to its last byte and leaves no terminator, so the reader has to stop at the
  // array size.
  std::memset(text.font, 'f', sizeof text.font);
  UIFont::ApplyFontStyle(text);
  EXPECT_EQ(font.font, std::string(sizeof text.font, 'f'));
}

}  // namespace
