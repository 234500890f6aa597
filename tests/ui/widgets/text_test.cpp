// Texts and text labels over the fake font (8 virtual pixels a character, 15 a line): when a
// text compiles again, how labels wrap and size themselves, where the drop shadow comes from,
// localised texts, and labels with no room for their text.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <cwchar>
#include <string>

#include "core/localizer.h"
#include "ui/widgets/text.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::NewText;
using UI::NewTextLabel;

// The box is 200 pixels wide, enough for 25 of the fake font's characters, so the short texts here
// fit on one line.
constexpr Rect_i kBox{10, 10, 200, 50};
constexpr Rect_i kTextScreen{0, 0, 800, 600};

class TextTest : public WidgetsTest {
 protected:
  // A text that was never drawn has no label, and looking that up with at() would throw, so it
  // counts as 0 compiles.
  int Compiles(const NewText& text) const {
    return text.m_label == NewText::kNoLabel ? 0 : font.labels.at(text.m_label).compiles;
  }
  // This needs a text that has been drawn, because at() throws for a label the fake font does not
  // know.
  std::wstring Compiled(const NewText& text) const { return font.labels.at(text.m_label).text; }
};

// Each case changes one thing that a draw depends on: the text object, its box or the clip. The
// change is a plain function pointer, so the lambdas given for it cannot capture.
struct RecompileCase {
  const char* name;
  void (*change)(NewText& text, Rect_i& box, Rect_i& clip);
  int compiles;  ///< after the first draw and the draw after the change
};

// GoogleTest finds this function by argument type and prints the case's name in failures instead
// of the struct's bytes.
void PrintTo(const RecompileCase& c, std::ostream* out) { *out << c.name; }

class TextRecompile : public TextTest, public ::testing::WithParamInterface<RecompileCase> {};

TEST_P(TextRecompile, CompilesAgainOnlyOnChange) {
  const RecompileCase& c = GetParam();
  NewText text(L"Hello");
  Rect_i box = kBox, clip = kTextScreen;
  text.Draw(box, clip);
  // The label starts from exactly one compile, so a total of 1 later means it was reused and 2
  // means it was compiled again.
  ASSERT_EQ(Compiles(text), 1);
  c.change(text, box, clip);
  // This clears the recorded draw calls, so the count at the end covers only the second draw. The
  // labels' compile counts are left alone.
  Reset();
  text.Draw(box, clip);
  EXPECT_EQ(Compiles(text), c.compiles);
  // Every draw prints, compiled again or not.
  EXPECT_EQ(Count("text"), 1u);
}

// The flag passed with a text counts as a change even when the characters are the same. "Assigned"
// expects 1 for another reason than "Nothing": assignment drops the label, and the new one made at
// the next draw starts its own count.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextRecompile,
    ::testing::Values(RecompileCase{"Nothing", [](NewText&, Rect_i&, Rect_i&) {}, 1},
                      RecompileCase{"SameTextSameFlag", [](NewText& t, Rect_i&, Rect_i&) { t.SetText(L"Hello", true); }, 1},
                      RecompileCase{"SameTextOtherFlag", [](NewText& t, Rect_i&, Rect_i&) { t.SetText(L"Hello", false); }, 2},
                      RecompileCase{"OtherText", [](NewText& t, Rect_i&, Rect_i&) { t.SetText(L"Bye", true); }, 2},
                      RecompileCase{"BoxMoved", [](NewText&, Rect_i& b, Rect_i&) { b.x += 1; }, 2},
                      RecompileCase{"ClipNarrowed", [](NewText&, Rect_i&, Rect_i& c) { c.height -= 1; }, 2},
                      RecompileCase{"Assigned", [](NewText& t, Rect_i&, Rect_i&) { t = NewText(L"Hello"); }, 1},
                      RecompileCase{"Recoloured", [](NewText& t, Rect_i&, Rect_i&) { t.SetColor({1, 2, 3, 4}); }, 2}),
    [](const ::testing::TestParamInfo<RecompileCase>& info) { return std::string(info.param.name); });

// Two texts sharing one label would overwrite or release each other's compiled text, so an
// assignment copies the content but not the label.
TEST_F(TextTest, AssignedTextGetsALabelOfItsOwn) {
  NewText first(L"One");
  first.Draw(kBox, kTextScreen);
  NewText second(L"Two");
  second.Draw(kBox, kTextScreen);
  // The number is saved first, because the assignment resets the member and the released label
  // could not be looked up afterwards.
  const uint32_t label = second.m_label;
  second = first;
  // Its own label is given back and a new one made at the next draw.
  EXPECT_EQ(second.m_label, NewText::kNoLabel);
  // The fake font keeps a released label's entry and empties its text, which is why at() still
  // works here.
  EXPECT_TRUE(font.labels.at(label).text.empty());
  second.Draw(kBox, kTextScreen);
  EXPECT_NE(second.m_label, first.m_label);
  EXPECT_EQ(Compiled(second), L"One");
}

TEST_F(TextTest, NullTextEmptiesOnlyAFullText) {
  NewText text;
  text.Draw(kBox, kTextScreen);
  // The draw before left the text unmarked. Null on an already empty text changes nothing, so it
  // must not ask for another compile.
  text.SetText(nullptr, false);
  EXPECT_FALSE(text.m_dirty);
  text.SetText(L"x", false);
  text.Draw(kBox, kTextScreen);
  text.SetText(nullptr, false);
  // The same call on a text that held "x" is a real change: the string is emptied and marked for
  // compiling.
  EXPECT_TRUE(text.m_dirty);
  EXPECT_TRUE(text.m_string.empty());
  // Starting from -1 proves that GetSize writes both values even when there is nothing to measure.
  long w = -1, h = -1;
  text.GetSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(TextTest, DefaultColoursAndStringSizes) {
  // Texts made in code start white, while those read from a description start black and fancy, so
  // the two ways of making one are checked separately.
  EXPECT_EQ(NewText(L"a").m_color, (Color_4b{255, 255, 255, 255}));
  LuaConfig state("");
  std::unique_ptr<NewText> described(elementstest::Describe<NewText>(state, "Root = { text = 'abc' }"));
  EXPECT_EQ(described->m_color, (Color_4b{0, 0, 0, 255}));
  EXPECT_TRUE(described->m_fancy);
  EXPECT_EQ(described->m_string, L"abc");
  NewText text(L"abc");
  text.Draw(kBox, kTextScreen);
  long w = 0, h = 0;
  // This measures a string other than the one held: 6 characters * 8 = 48 wide and one line of 15.
  // The text's own string and its compiled state must come through untouched.
  text.GetStringSize(L"abcdef", w, h);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 15);
  EXPECT_EQ(text.m_string, L"abc");
  EXPECT_FALSE(text.m_dirty);
  // Character positions start from the box moved by the offset.
  text.m_offset = {5, 0};
  long x = 0, y = 0;
  text.GetTextCharOffset(Rect_i{0, 0, 200, 30}, 2, x, y);
  EXPECT_EQ(x, 16);
}

TEST_F(TextTest, SubstringsBecomeLineFeeds) {
  // The four dashes in the middle are two matches side by side, so they become two line feeds and
  // not one.
  NewText text(L"a--b----c");
  text.Draw(kBox, kTextScreen);
  text.ConvertSubstringToNewline(L"--");
  EXPECT_EQ(text.m_string, L"a\nb\n\nc");
  EXPECT_TRUE(text.m_dirty);
  // An empty substring is found at every position of a string, so it has to be treated as nothing
  // to replace.
  text.ConvertSubstringToNewline(L"");
  EXPECT_EQ(text.m_string, L"a\nb\n\nc");
}

// The keys are appended to a common description, so each case states only how it differs from the
// label that just fits.
struct WrapCase {
  const char* name;
  const char* keys;
  bool breaks;  ///< the 22 characters (176 pixels) go onto a second line
};

void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class LabelWrap : public TextTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(LabelWrap, WrapsAtTheWidthLessMarginsAndOffset) {
  const WrapCase& c = GetParam();
  // The text needs 22 * 8 = 176 pixels. A width of 200 less two margins of 10 leaves 180, so it
  // fits; an offset of 5 leaves 175 and it breaks; a width of 190 leaves 170 and it breaks. Empty
  // keys leave a trailing comma, which Lua allows.
  std::unique_ptr<NewTextLabel> label(Make<NewTextLabel>(
      std::string("Root = { size = {200, 60}, marginWidth = 10, wrapping = 1, text = 'AAAAAAAAAAAAAAAAAAAAAA', ") +
      c.keys + " }"));
  // The text has no spaces, so a line feed here also shows that a single word too long for the
  // line is split.
  EXPECT_EQ(label->m_text.GetWrappedText().find(L'\n') != std::wstring::npos, c.breaks);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelWrap,
                         ::testing::Values(WrapCase{"At180", "", false},
                                           WrapCase{"At175WithOffset", "Text = { offset = {5, 0} }", true},
                                           WrapCase{"NarrowerLabel", "width = 190", true}),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST_F(TextTest, BackslashNBreaksOnlyAWrappingLabel) {
  // After C++ and Lua have both unescaped it, the text holds a backslash followed by the letter n,
  // not a line feed. Turning that pair into a line feed is the label's work.
  std::unique_ptr<NewTextLabel> wrapping(
      Make<NewTextLabel>("Root = { size = {200, 60}, wrapping = 1, Text = { text = 'A\\\\nB' } }"));
  std::unique_ptr<NewTextLabel> plain(Make<NewTextLabel>("Root = { size = {200, 60}, Text = { text = 'A\\\\nB' } }"));
  // The strings compared below are the ones handed to the font, and those exist only after a draw.
  wrapping->Draw2({0, 0}, kTextScreen);
  plain->Draw2({0, 0}, kTextScreen);
  EXPECT_EQ(Compiled(wrapping->m_text), L"A\nB");
  EXPECT_EQ(Compiled(plain->m_text), L"A\\nB");
  // SetText converts too while wrapping.
  wrapping->SetText(L"C\\nD", true);
  EXPECT_EQ(wrapping->m_text.m_string, L"C\nD");
}

TEST_F(TextTest, AutoSizeKeepsTheWidthOnlyWhileWrapping) {
  // The width of 100 less two margins of 4 leaves 92. "aaaa bbbb" takes 9 * 8 = 72, and a third
  // word would bring it to 112, so each line holds two words.
  std::unique_ptr<NewTextLabel> wrapping(Make<NewTextLabel>(
      "Root = { size = {100, 10}, autosize = 1, marginWidth = 4, marginHeight = 2, wrapping = 1, "
      "text = 'aaaa bbbb cccc dddd' }"));
  // 92 pixels hold two words a line: two lines.
  EXPECT_EQ(wrapping->GetWidth(), 100);
  // The height grows from the described 10 to two lines of 15 plus two margins of 2, which is 34.
  EXPECT_EQ(wrapping->GetHeight(), 2 * 15 + 4);
  std::unique_ptr<NewTextLabel> plain(Make<NewTextLabel>(
      "Root = { size = {100, 10}, autosize = 1, marginWidth = 4, marginHeight = 2, text = 'abcde' }"));
  // Without wrapping the width follows the text as well, shrinking from 100 to 40 of text plus 8
  // of margins.
  EXPECT_EQ(plain->GetWidth(), 5 * 8 + 8);
  EXPECT_EQ(plain->GetHeight(), 15 + 4);
  // New text resizes the label at once, without a draw in between: 16 + 8 = 24.
  plain->SetText(L"ab", true);
  EXPECT_EQ(plain->GetWidth(), 2 * 8 + 8);
}

TEST_F(TextTest, OnlyTheLabelsOwnKeyGivesADropShadow) {
  // Both labels ask for a shadow, one inside the nested Text table and one on the label itself.
  // The label's own setting decides, so the nested one has no effect.
  std::unique_ptr<NewTextLabel> none(Make<NewTextLabel>("Root = { size = {100, 20}, Text = { dropShadow = 1, text = 'x' } }"));
  std::unique_ptr<NewTextLabel> own(Make<NewTextLabel>("Root = { size = {100, 20}, dropShadow = 1, text = 'x' }"));
  EXPECT_FALSE(none->m_text.m_dropShadow);
  EXPECT_TRUE(own->m_text.m_dropShadow);
  none->Draw2({0, 0}, kTextScreen);
  // The font's flag reflects the latest draw, so it is checked between the two draws.
  EXPECT_FALSE(font.dropShadow);
  own->Draw2({0, 0}, kTextScreen);
  EXPECT_TRUE(font.dropShadow);
}

TEST_F(TextTest, TextColourOfTheLabelReplacesTheTextsOwn) {
  // Both colours are given with different values, so the result shows which one is applied last.
  std::unique_ptr<NewTextLabel> label(
      Make<NewTextLabel>("Root = { size = {100, 20}, Text = { color = {1, 2, 3, 255} }, textColor = {9, 8, 7, 255} }"));
  EXPECT_EQ(label->m_text.m_color, (Color_4b{9, 8, 7, 255}));
}

// The text as written in a description, and what the label must hold once it has been made.
struct LocalisedCase {
  const char* text;
  const wchar_t* shown;
};

TEST_F(TextTest, DescriptionTextsAreLocalised) {
  Localizer::Initialize();
  // The file covers 100 to 199 but gives a text only for 123, so 124 is a number inside the range
  // with nothing behind it.
  dir.write("ui.dat", "filerange 100 199\r\nrangestart 100 199\r\n123 Hello\r\nrangeend\r\n");
  const char* dat = "data:ui.dat";
  ASSERT_TRUE(Localizer::TxtLoad(dat));
  // A number with no text is shown as written, a dollar sign without a number gives an empty text,
  // and a dollar sign anywhere but at the start is an ordinary character.
  const LocalisedCase cases[] = {
      {"$123", L"Hello"}, {"$124", L"$124"}, {"$x", L""}, {"plain", L"plain"}, {"a$1", L"a$1"}};
  // Each text is tried both as the label's own key and inside a nested Text table, because either
  // place must be localised.
  for (const LocalisedCase& c : cases) {
    std::unique_ptr<NewTextLabel> label(Make<NewTextLabel>(std::string("Root = { text = '") + c.text + "' }"));
    EXPECT_EQ(label->m_text.m_string, c.shown) << c.text;
    std::unique_ptr<NewTextLabel> table(Make<NewTextLabel>(std::string("Root = { Text = { text = '") + c.text + "' } }"));
    EXPECT_EQ(table->m_text.m_string, c.shown) << c.text;
  }
  // The labels made in the loop are gone by now, and the texts are unloaded before the localizer
  // itself is shut down.
  Localizer::ResUnload(dat);
  Localizer::Shutdown();
}

TEST_F(TextTest, ALabelWithoutRoomForItsTextDrawsOnlyItsBackground) {
  // Two margins of 10 use up the whole 20, leaving a text box of zero width in the first label and
  // zero height in the second.
  const char* const labels[] = {
      // margins as wide as the label
      "Root = { size = {20, 20}, marginWidth = 10, backgroundColor = {1, 1, 1, 255}, text = 'x' }",
      "Root = { size = {20, 20}, marginHeight = 10, backgroundColor = {1, 1, 1, 255}, text = 'x' }",
  };
  for (const char* description : labels) {
    std::unique_ptr<NewTextLabel> label(Make<NewTextLabel>(description));
    // Clearing the recorded calls after the label is made leaves only those of its draw to be
    // counted.
    Reset();
    label->Draw2({0, 0}, kTextScreen);
    EXPECT_EQ(Count("quad"), 1u) << description;
    EXPECT_EQ(Count("text"), 0u) << description;
  }
  // The text box lies outside the clip while the label's edge touches it.
  std::unique_ptr<NewTextLabel> label(
      Make<NewTextLabel>("Root = { size = {40, 40}, marginWidth = 5, marginHeight = 5, backgroundColor = {1, 1, 1, 255}, "
                         "text = 'x' }"));
  Reset();
  // The clip covers x from 0 to 2 and the text box starts at the margin, 5, so no text is visible,
  // yet part of the background still is.
  label->Draw2({0, 0}, Rect_i{0, 0, 2, 40});
  EXPECT_EQ(Count("quad"), 1u);
  EXPECT_EQ(Count("text"), 0u);
  Reset();
  label->Draw2({0, 0}, kTextScreen);
  EXPECT_EQ(Count("text"), 1u);
  // The text is clipped to its box.
  const vector4 clip = font.labels.at(label->m_text.m_label).clip;
  // The font receives its clip as fractions of the 800-pixel screen width, so a left edge at 5
  // arrives as 5 / 800.
  EXPECT_FLOAT_EQ(clip.x, 5.0f / 800.0f);
  // A hidden label draws neither.
  label->m_visible = false;
  Reset();
  label->Draw2({0, 0}, kTextScreen);
  EXPECT_TRUE(proxy.calls.empty());
}

TEST_F(TextTest, HelpTipsShowInTextLabels) {
  auto* screen = Add("Tips");
  // The label is found by its name "tip" within the same screen, so this name must match the one
  // the source is given below.
  auto* label = new NewTextLabel(screen->m_rootElement, "tip");
  label->m_helpTip = L"idle";
  UI::NewFrame* source = new UI::NewFrame(screen->m_rootElement, "source");
  source->m_helpTip = L"Press %s";
  source->m_helpTipTextLabel = "tip";
  // This stands in for the game's key lookup: it ignores the id and puts "F1" in place of "%s".
  // The replace throws when there is no placeholder, so it can serve only tips that contain one.
  UI::InterfaceElement::ms_keybinder = [](int, const wchar_t* format, wchar_t* out, unsigned long capacity) {
    std::wstring text = format;
    text.replace(text.find(L"%s"), 2, L"F1");
    std::wcsncpy(out, text.c_str(), capacity);
  };
  source->m_hotKeyID = 3;
  // Entering writes the source's tip, with its key filled in, to the label. Leaving puts back the
  // label's own tip, "idle", so the label needs one of its own.
  source->HandleEvent(UI::eMouseEnter, UI::EventInfo{});
  EXPECT_EQ(label->m_text.m_string, L"Press F1");
  source->HandleEvent(UI::eMouseExit, UI::EventInfo{});
  EXPECT_EQ(label->m_text.m_string, L"idle");
}

}  // namespace
}  // namespace widgetstest
