// Text buttons and radio buttons: the text colour of each state with the alpha-0 rules, and
// radio groups per parent element.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "ui/elements/stylesheet.h"
#include "ui/widgets/textbutton.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::RadioButton;
using UI::TextButton;

// The clip is the whole screen, so every button here is fully visible and its text is drawn.
constexpr Rect_i kButtonScreen{0, 0, 800, 600};

// The flags are set independently of each other, so a case can combine states and show which one
// takes precedence.
struct TextColourCase {
  const char* name;
  const char* keys;
  bool enabled, over, held, toggled, flashOn;
  int red;  ///< the red byte the text is compiled with
};

// Failures then name the case instead of printing the struct's bytes.
void PrintTo(const TextColourCase& c, std::ostream* out) { *out << c.name; }

class TextButtonColour : public WidgetsTest, public ::testing::WithParamInterface<TextColourCase> {};

TEST_P(TextButtonColour, FirstRuleDecidesAndAlphaZeroKeepsTheTextsOwn) {
  const TextColourCase& c = GetParam();
  // The text's own red is 1 and each state colour has a different red, so the one byte compared
  // below identifies the rule that was applied.
  std::unique_ptr<TextButton> button(Make<TextButton>(
      std::string("Root = { size = {80, 20}, text = 'Go', textColor = {1, 0, 0, 255}, ") + c.keys + " }"));
  // The states are written straight into the button rather than reached through mouse events,
  // which allows any combination to be drawn.
  button->SetEnabled(c.enabled);
  button->m_mouseOver = c.over;
  button->m_mouseDown = c.held ? 1 : 0;
  button->m_pressed = c.toggled;
  button->m_flashOn = c.flashOn;
  button->Draw2({0, 0}, kButtonScreen);
  // The font takes colour parts from 0 to 1, so the expected byte is divided by 255.
  EXPECT_FLOAT_EQ(font.colour.x, static_cast<float>(c.red) / 255.0f);
  // The text's own colour is back after the draw; the state's colour stays compiled while
  // the state lasts.
  EXPECT_EQ(button->m_text.m_color.r, 1);
  // The member colour was put back after the first draw, so comparing against it alone would
  // compile the text at every draw. An unchanged count shows that the colour last compiled is what
  // matters.
  const int compiles = font.labels.at(button->m_text.m_label).compiles;
  button->Draw2({0, 0}, kButtonScreen);
  EXPECT_EQ(font.labels.at(button->m_text.m_label).compiles, compiles);
  EXPECT_FLOAT_EQ(font.colour.x, static_cast<float>(c.red) / 255.0f);
}

// The red bytes run from 2 to 6, one for each state, and every colour is opaque, so none of the
// fallbacks applies.
constexpr const char* kColours =
    "overTextColor = {2, 0, 0, 255}, clickedTextColor = {3, 0, 0, 255}, pressedTextColor = {4, 0, 0, 255}, "
    "flashTextColor = {5, 0, 0, 255}, disabledTextColor = {6, 0, 0, 255}";
// The reds are the same but the alpha is 0. Should one of these colours be used after all, its red
// from 2 to 6 would show up in place of 1.
constexpr const char* kTransparent =
    "overTextColor = {2, 0, 0, 0}, clickedTextColor = {3, 0, 0, 0}, pressedTextColor = {4, 0, 0, 0}, "
    "flashTextColor = {5, 0, 0, 0}, disabledTextColor = {6, 0, 0, 0}";

// Disabled comes before flashing, and flashing before held: the "Disabled" case sets every other
// flag and still gives 6, "Flash" is also held and toggled and gives 5, and "Held" is also toggled
// and gives 3. The last two cases show that a fallback colour is used even when its own state is
// not set: the button is neither toggled nor under the mouse.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextButtonColour,
    ::testing::Values(
        TextColourCase{"Plain", kColours, true, false, false, false, false, 1},
        TextColourCase{"Over", kColours, true, true, false, false, false, 2},
        TextColourCase{"Held", kColours, true, true, true, true, false, 3},
        TextColourCase{"Toggled", kColours, true, false, false, true, false, 4},
        TextColourCase{"Flash", kColours, true, true, true, true, true, 5},
        TextColourCase{"Disabled", kColours, false, true, true, true, true, 6},
        TextColourCase{"AllTransparentOver", kTransparent, true, true, false, false, false, 1},
        TextColourCase{"AllTransparentHeld", kTransparent, true, true, true, true, false, 1},
        TextColourCase{"AllTransparentDisabled", kTransparent, false, true, false, false, false, 1},
        // Held with no clicked colour of its own: the pressed colour.
        TextColourCase{"HeldFallsBackToPressed", "clickedTextColor = {3, 0, 0, 0}, pressedTextColor = {4, 0, 0, 255}",
                       true, true, true, false, false, 4},
        // A flash without its own colour takes the over colour.
        TextColourCase{"FlashFallsBackToOver", "overTextColor = {2, 0, 0, 255}, flashTextColor = {5, 0, 0, 0}", true,
                       false, false, false, true, 2}),
    [](const ::testing::TestParamInfo<TextColourCase>& info) { return std::string(info.param.name); });

// Each change of state should cost one compile, both on entering and on leaving, however many
// draws follow.
TEST_F(WidgetsTest, LeavingAStateCompilesTheTextsOwnColourOnce) {
  std::unique_ptr<TextButton> button(
      Make<TextButton>("Root = { size = {80, 20}, text = 'Go', textColor = {1, 0, 0, 255}, overTextColor = {2, 0, 0, 255} }"));
  button->Draw2({0, 0}, kButtonScreen);
  // This is a reference, so the label number read through it below is the button's current one.
  const UI::NewText& text = button->m_text;
  EXPECT_EQ(font.labels.at(text.m_label).compiles, 1);
  button->m_mouseOver = true;
  button->Draw2({0, 0}, kButtonScreen);
  button->Draw2({0, 0}, kButtonScreen);
  // Two draws under the mouse add one compile: the first switches to the over colour and the
  // second reuses it.
  EXPECT_EQ(font.labels.at(text.m_label).compiles, 2);
  button->m_mouseOver = false;
  button->Draw2({0, 0}, kButtonScreen);
  button->Draw2({0, 0}, kButtonScreen);
  // Leaving adds one more in the same way, bringing the total to 3, and the text's own colour is
  // the one now compiled.
  EXPECT_EQ(font.labels.at(text.m_label).compiles, 3);
  EXPECT_FLOAT_EQ(font.colour.x, 1.0f / 255.0f);
}

// A button made in code has no description to give it state colours, so it must look the same in
// every state until they are set.
TEST_F(WidgetsTest, TextButtonsMadeByCodeStartWithTheirTextsColour) {
  UI::NewFrame parent(nullptr, "p");
  auto* button = new TextButton(&parent, "b");
  EXPECT_EQ(button->m_name, "b");
  for (const Color_4b& c : {button->m_overTextColor, button->m_clickedTextColor, button->m_pressedTextColor,
                            button->m_flashTextColor, button->m_disabledTextColor})
    EXPECT_EQ(c, button->m_text.m_color);
  // The copy is owned through the base class, and the cast back holds because clone() is called on
  // a TextButton.
  std::unique_ptr<UI::InterfaceElement> copy(button->clone());
  EXPECT_EQ(static_cast<TextButton*>(copy.get())->m_text.m_string, button->m_text.m_string);
}

// The styles build on each other, so the values checked at the end have passed through up to three
// of them.
TEST_F(WidgetsTest, StyleSheetsBuildTextAndButtonStyles) {
  dir.write("UI/NewUI/UISettings.lua", "StyleSheets = { Sheet = { filename = 'data:ui\\\\sheet.lua' } }\n");
  // Title starts from Body and changes only the font, so it keeps Body's colour. Menu is a button
  // whose inner text starts from Title and adds the words.
  dir.write("ui/sheet.lua",
            "Sheet = { defaultTextStyle = 'Body',\n"
            "  Body = { type = 'Text', font = 'body', color = {10, 20, 30, 255} },\n"
            "  Title = { type = 'Text', textStyle = 'Body', font = 'title' },\n"
            "  Menu = { type = 'Button', size = {90, 30}, overTextColor = {1, 2, 3, 255},\n"
            "           Text = { textStyle = 'Title', text = 'Menu' } } }\n");
  ASSERT_TRUE(UI::StyleSheet::Create());
  UI::StyleSheet* sheet = UI::StyleSheet::Current();
  // Body and Title are the two text styles. The text inside Menu belongs to the button style and
  // is not counted as one of its own.
  EXPECT_EQ(sheet->StyleCount(UI::StyleSheet::kText), 2u);
  EXPECT_EQ(sheet->StyleCount(UI::StyleSheet::kButton), 1u);
  // Texts made anywhere start from the default text style.
  UI::NewText text(L"x");
  // The text was made in code with no style named, yet it takes the default style's font and
  // colour and keeps the string it was given.
  EXPECT_EQ(text.m_font, "body");
  EXPECT_EQ(text.m_color, (Color_4b{10, 20, 30, 255}));
  EXPECT_EQ(text.m_string, L"x");
  // Only the name is given here; size, over colour and text all come from the style.
  std::unique_ptr<TextButton> button(Make<TextButton>("Root = { buttonStyle = 'Menu', name = 'mine' }"));
  EXPECT_EQ(button->m_name, "mine");
  EXPECT_EQ(button->GetWidth(), 90);
  EXPECT_EQ(button->m_text.m_font, "title");
  // The colour comes from Menu's text by way of Title, which sets none, down to Body's {10, 20,
  // 30, 255}.
  EXPECT_EQ(button->m_text.m_color, (Color_4b{10, 20, 30, 255}));
  EXPECT_EQ(button->m_text.m_string, L"Menu");
  EXPECT_EQ(button->m_overTextColor, (Color_4b{1, 2, 3, 255}));
}

TEST_F(WidgetsTest, OneRadioButtonOfAGroupStaysSelected) {
  UI::NewFrame frame(nullptr, "frame");
  UI::NewFrame other(nullptr, "other");
  // Being constructed with a parent is enough to join that parent's group; no separate call is
  // needed.
  auto* a = new RadioButton(&frame, "a");
  auto* b = new RadioButton(&frame, "b");
  auto* c = new RadioButton(&frame, "c");
  auto* d = new RadioButton(&other, "d");
  // The fourth button has another parent and so is not counted here.
  EXPECT_EQ(frame.m_radioItems.size(), 3u);
  // This button is selected first, so the later selections in the other group would reveal any
  // effect across groups.
  d->SetSelected(true);
  b->SetSelected(true);
  // Selecting a has to clear b, which was selected just before. The pressed flag follows the
  // selected one, so the button also looks pressed.
  a->SetSelected(true);
  EXPECT_TRUE(a->m_selected && a->m_pressed);
  EXPECT_FALSE(b->m_selected || b->m_pressed);
  EXPECT_FALSE(c->m_selected || c->m_pressed);
  EXPECT_TRUE(d->m_selected);
  // Unselecting leaves the group without a selection.
  a->SetSelected(false);
  // No other button takes over when the selected one is cleared, so a group may have no selection
  // at all.
  EXPECT_FALSE(a->m_selected || b->m_selected || c->m_selected);
}

TEST_F(WidgetsTest, RadioButtonsFromDescriptionsJoinTheirParentsGroupAndStayToggles) {
  LuaConfig state("");
  // The first button asks not to be a toggle, and the third sits in a frame of its own, which
  // makes it part of a different group.
  std::unique_ptr<UI::NewFrame> frame(elementstest::Describe<UI::NewFrame>(
      state,
      "Root = { [1] = { type = 'RadioButton', name = 'x', toggleButton = 0 }, [2] = { type = 'RadioButton', name = 'y' },"
      " [3] = { type = 'Frame', [1] = { type = 'RadioButton', name = 'z' } } }"));
  // Only the direct children count: x and y are in this group, while z is in the inner frame's.
  ASSERT_EQ(frame->m_radioItems.size(), 2u);
  auto* x = dynamic_cast<RadioButton*>(frame->FindNamedElement("x"));
  auto* y = dynamic_cast<RadioButton*>(frame->FindNamedElement("y"));
  auto* z = dynamic_cast<RadioButton*>(frame->FindNamedElement("z"));
  ASSERT_TRUE(x && y && z);
  // The toggleButton = 0 in the description has no effect, since a radio button has to stay down
  // once it is selected.
  EXPECT_TRUE(x->m_toggleButton);
  y->m_selectSignal.push_back(&WidgetsTest::Record);
  // With z selected beforehand, the clicks on y can be seen to leave the inner group alone.
  z->SetSelected(true);
  y->Click({1, 1}, UI::MouseButton{1, 0});
  y->Click({1, 1}, UI::MouseButton{1, 0});
  // Clicking a selected one keeps it down and calls its handlers again.
  EXPECT_TRUE(y->m_selected && y->m_pressed);
  // Both clicks are recorded, although the second one found the button already selected.
  EXPECT_EQ(clicks(), (std::vector<std::string>{"y", "y"}));
  EXPECT_TRUE(z->m_selected);
  x->Click({1, 1}, UI::MouseButton{1, 0});
  EXPECT_FALSE(y->m_selected || y->m_pressed);
}

// A button and its group point at each other, so either may go away first only if the other side
// is updated.
TEST_F(WidgetsTest, RadioButtonsOutliveOrLeaveTheirGroupSafely) {
  auto* group = new UI::NewFrame(nullptr, "group");
  auto* kept = new RadioButton(group, "kept");
  auto* moved = new RadioButton(group, "moved");
  // Taken out of the tree, it stays in the group until added elsewhere.
  group->RemoveChildR(kept);
  // Both buttons still count, because leaving the tree alone does not end membership.
  EXPECT_EQ(group->m_radioItems.size(), 2u);
  UI::NewFrame elsewhere(nullptr, "elsewhere");
  group->RemoveChildR(moved);
  elsewhere.AddChildR(moved);
  // Being added to a new parent is what moved the second button from one group to the other, so
  // only the first is left here.
  EXPECT_EQ(group->m_radioItems.size(), 1u);
  EXPECT_EQ(moved->m_group, &elsewhere);
  // The first button is no longer a child, so it outlives the frame. Its group pointer must be
  // cleared on the way, or the next call would follow it into freed memory.
  delete group;
  EXPECT_EQ(kept->m_group, nullptr);
  // Selecting has to work with no group at all, when there are no other buttons to clear.
  kept->SetSelected(true);
  delete kept;
  // A copy joins a group only when it is added.
  std::unique_ptr<RadioButton> copy(static_cast<RadioButton*>(moved->clone()));
  // The copy has no parent yet, so it belongs to no group, and the original's group still counts a
  // single button.
  EXPECT_EQ(copy->m_group, nullptr);
  EXPECT_EQ(elsewhere.m_radioItems.size(), 1u);
}

}  // namespace
}  // namespace widgetstest
