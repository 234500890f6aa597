// Scroll bars: steps, pages and the wheel through the screen manager, the thumb's length and
// place, dragging under the mouse lock, the slider label, and the handlers connected once.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "support/report_capture.h"
#include "ui/render/graphic.h"
#include "ui/widgets/scrollbar.h"
#include "ui/widgets/text.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::NewScrollBar;

/// A vertical bar 16 x 200 with 16 x 16 step buttons (a track of 168), range and step as given.
std::string Bar(const char* range = "0, 100", const char* step = "5") {
  // The text leaves the Root table open, so a caller appends any extra keys, which start with a
  // comma, and then the closing brace.
  return std::string("Root = { name = 'bar', size = {16, 200}, resizeToParent = 0, range = {") + range +
         "}, stepSize = " + step +
         ", pageSize = 20, UpButton = { size = {16, 16} }, DownButton = { size = {16, 16} }, "
         "TrackVertButton = { size = {16, 10} }";
}

class ScrollBarTest : public WidgetsTest {
 protected:
  /// Bar (range, step) plus extra keys, placed at the top left of an active screen.
  NewScrollBar* Place(const std::string& extra = "", const char* range = "0, 100", const char* step = "5") {
    // The returned pointer is not the test's to delete, because the bar joins the screen's root
    // element. Bars built without a screen are held in a unique_ptr instead.
    screen = Add("A");
    manager->ActivateScreen(screen, UI::ePopup);
    manager->Flush();
    NewScrollBar* bar = Make<NewScrollBar>(Bar(range, step) + extra + " }");
    screen->m_rootElement->AddChildR(bar);
    return bar;
  }
  // Events go through the manager, so the position decides which part is hit, unless a part holds
  // the mouse lock. A buttons value of 1 means held and 0 means a plain move.
  void Mouse(UI::EventType type, int x, int y, uint32_t buttons = 1) {
    UI::EventInfo info;
    info.m_position = {x, y};
    info.m_button.m_buttons = buttons;
    manager->HandleEvent(type, info);
  }
  void Click(int x, int y) {
    Mouse(UI::eMousePressed, x, y);
    Mouse(UI::eMouseReleased, x, y);
  }
  // The static handlers cannot reach the fixture object, so their counts are static too and carry
  // over between tests; a test zeroes its count before connecting the handler.
  static int moves;
  static void CountMove(UI::InterfaceElement*, int) { ++moves; }
  static int releases;
  static void CountRelease(UI::InterfaceElement*) { ++releases; }

  // Null until Place runs, and replaced by each further call to Place.
  screenstest::RecordingScreen* screen = nullptr;
};

int ScrollBarTest::moves = 0;
int ScrollBarTest::releases = 0;

enum class Act { Click, WheelUp, WheelDown };

struct MoveCase {
  const char* name;
  int start;
  Act act;
  int y;  ///< where a click lands, x is 8
  int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class ScrollBarMove : public ScrollBarTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ScrollBarMove, MovesOnceAndStaysInTheRange) {
  const MoveCase& c = GetParam();
  NewScrollBar* bar = Place();
  // The start value is set before the handler is connected, so it does not count as a move.
  bar->SetScrollPosition(c.start);
  moves = 0;
  bar->m_scrollSignal.push_back(CountMove);
  if (c.act == Act::Click) {
    Click(8, c.y);
  } else {
    // The wheel event is handed straight to the bar and carries no position, so the case's y plays
    // no part.
    bar->HandleEvent(c.act == Act::WheelUp ? UI::eMouseWheelUp : UI::eMouseWheelDown, UI::EventInfo{});
  }
  EXPECT_EQ(bar->GetScrollPosition(), c.expected);
  // A move cut short by the limit is still reported once: from 98 a step of 5 would give 103, is
  // stored as 100, and the handler runs a single time.
  EXPECT_EQ(moves, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollBarMove,
    ::testing::Values(MoveCase{"StepUpStopsAtTheMaximum", 98, Act::Click, 190, 100},
                      MoveCase{"StepDown", 98, Act::Click, 8, 93}, MoveCase{"WheelUp", 98, Act::WheelUp, 0, 93},
                      MoveCase{"WheelDownStopsAtTheMaximum", 98, Act::WheelDown, 0, 100},
                      MoveCase{"WheelUpStopsAtTheMinimum", 3, Act::WheelUp, 0, 0},
                      // The thumb is at 35..183 for 98: a press above it pages back.
                      MoveCase{"PageBeforeTheThumb", 98, Act::Click, 20, 78},
                      // At 0 the thumb is at 16..164.
                      MoveCase{"PageAfterTheThumb", 0, Act::Click, 170, 20},
                      MoveCase{"PageStopsAtTheMinimum", 10, Act::Click, 170, 30}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// Half a second of updates and a small movement pass while the button is held. An auto-repeat
// would push the position beyond 55, and later beyond 75.
TEST_F(ScrollBarTest, AHeldButtonOrTrackMovesOncePerClick) {
  NewScrollBar* bar = Place();
  bar->SetScrollPosition(50);
  Mouse(UI::eMousePressed, 8, 190);
  for (int i = 0; i < 5; ++i) manager->UpdateFunction(0.1f);
  Mouse(UI::eMouseMoved, 8, 191);
  Mouse(UI::eMouseReleased, 8, 190);
  EXPECT_EQ(bar->GetScrollPosition(), 55);
  // At 55 the thumb starts at 16 + 55 * 20 / 100 = 27 and ends at 175, so this press lands on the
  // first track pixel after it and pages by 20.
  Mouse(UI::eMousePressed, 8, 175);
  for (int i = 0; i < 5; ++i) manager->UpdateFunction(0.1f);
  Mouse(UI::eMouseReleased, 8, 175);
  EXPECT_EQ(bar->GetScrollPosition(), 75);
}

TEST_F(ScrollBarTest, ThumbLengthAndPlaceFollowTheRange) {
  NewScrollBar* bar = Place();
  EXPECT_EQ(bar->m_frmTrack->GetHeight(), 168);
  bar->SetScrollPosition(50);
  // The thumb gives up one pixel for each step in the range: 168 - 100 / 5 = 148. That leaves 20
  // pixels to slide, so position 50 puts it 10 below the track's top at 16.
  EXPECT_EQ(bar->m_btnTrack->GetHeight(), 148);
  EXPECT_EQ(bar->m_btnTrack->GetPosition().y, 26);
  bar->SetRange(0, 1000);
  // 168 - 1000 / 5 would be negative, so the length is held at one pixel.
  EXPECT_EQ(bar->m_btnTrack->GetHeight(), 1);
  EXPECT_EQ(bar->GetMinScrollBarSize(), 1 + 32 + 2);

  bar->SetRange(0, 0);
  // With an empty range any position becomes the minimum. The thumb is hidden, the step buttons
  // are disabled, and the scalar position is 0 instead of a division by the zero span.
  bar->SetScrollPosition(10);
  EXPECT_EQ(bar->GetScrollPosition(), 0);
  EXPECT_FALSE(bar->m_btnTrack->m_visible);
  EXPECT_FALSE(bar->m_btnIncrease->m_enabled);
  EXPECT_FALSE(bar->m_btnDecrease->m_enabled);
  EXPECT_EQ(bar->m_btnTrack->GetPosition().y, 16);
  EXPECT_EQ(bar->GetScalarPosition(), 0.0f);
  // A range with a span again brings back the parts that the empty one switched off.
  bar->SetRange(0, 10);
  EXPECT_TRUE(bar->m_btnTrack->m_visible);
  EXPECT_TRUE(bar->m_btnIncrease->m_enabled);
}

TEST_F(ScrollBarTest, AStepOfZeroOrLessNeverDivides) {
  for (const char* step : {"0", "-5"}) {
    NewScrollBar* bar = Place("", "0, 100", step);
    bar->SetScrollPosition(50);
    // The thumb fills the whole track, as no pixels can be derived from a step that is not
    // positive.
    EXPECT_EQ(bar->m_btnTrack->GetHeight(), 168) << step;
    // No room to slide: dragging anywhere gives the minimum.
    bar->SetScrollButtonPosition({0, 100});
    EXPECT_EQ(bar->GetScrollPosition(), 0) << step;
  }
}

TEST_F(ScrollBarTest, DraggingPastEitherEndGivesTheLimits) {
  NewScrollBar* bar = Place("", "0, 2000000000", "100000000");
  releases = 0;
  bar->m_releaseSignal.push_back(CountRelease);
  const int top = bar->m_btnTrack->GetPosition().y;
  // The grab point is 2 pixels into the thumb, and later positions are measured from there. The
  // thumb takes the mouse lock, so moves far outside the bar still reach it.
  Mouse(UI::eMousePressed, 8, top + 2);
  EXPECT_EQ(UI::NewUIScreenManager::GetMouseInputLock(), bar->m_btnTrack);
  Mouse(UI::eMouseMoved, 8, 590);
  EXPECT_EQ(bar->GetScrollPosition(), 2000000000);
  Mouse(UI::eMouseMoved, 8, -300);
  EXPECT_EQ(bar->GetScrollPosition(), 0);
  // Half way along the free length: half the range, computed without overflow.
  const int freeLength = 168 - bar->m_btnTrack->GetHeight();
  // The range holds 20 steps, so the thumb is 148 long and 20 pixels are free. Taking off the
  // track's top at 16 and the grab offset of 2 leaves 10, which gives 1000000000. The product 10 *
  // 2000000000 does not fit in 32 bits, hence the 64-bit cast.
  Mouse(UI::eMouseMoved, 8, 16 + freeLength / 2 + 2);
  EXPECT_EQ(bar->GetScrollPosition(), static_cast<int>(static_cast<int64_t>(freeLength / 2) * 2000000000 / freeLength));
  // Moving without the button held does not drag.
  const int held = bar->GetScrollPosition();
  Mouse(UI::eMouseMoved, 8, 590, 0);
  EXPECT_EQ(bar->GetScrollPosition(), held);
  // The release lands outside the bar, yet it must still end the drag: one release signal, no lock
  // and a cleared grab point.
  Mouse(UI::eMouseReleased, 8, 590);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(UI::NewUIScreenManager::GetMouseInputLock(), nullptr);
  EXPECT_EQ(bar->m_btnTrackVer->m_grabPoint.y, 0);
}

TEST_F(ScrollBarTest, ScalarPositionAndSliderLabel) {
  NewScrollBar* bar = Place(", sliderTextLabel = 'Value'");
  // The label is made after the bar and its name differs in case from the description's 'Value',
  // so the bar has to look it up after loading and without regard to case.
  auto* label = new UI::NewTextLabel(screen->m_rootElement, "value");
  bar->SetRange(0, 99);
  // 0.5 * 99 is 49.5, which is rounded to 50, not cut to 49.
  bar->SetScalarScrollPosition(0.5f);
  EXPECT_EQ(bar->GetScrollPosition(), 50);
  EXPECT_EQ(label->m_text.m_string, L"50");
  bar->SetRange(0, 100);
  bar->SetScrollPosition(25);
  EXPECT_FLOAT_EQ(bar->GetScalarPosition(), 0.25f);
  // Shrinking the range pulls the position from 25 down to 10, and the label must follow even
  // though no position was set directly.
  bar->SetRange(0, 10);
  EXPECT_EQ(bar->GetScrollPosition(), 10);
  EXPECT_EQ(label->m_text.m_string, L"10");
}

TEST_F(ScrollBarTest, RangesAreCorrectedAndMeasuredFromTheirMinimum) {
  // A maximum below the minimum is raised to it, so 50, 10 becomes 50, 50 and the position starts
  // at 50.
  NewScrollBar* bar = Place("", "50, 10");
  int low = 0, high = 0;
  bar->GetRange(low, high);
  EXPECT_EQ(low, 50);
  EXPECT_EQ(high, 50);
  EXPECT_EQ(bar->GetScrollPosition(), 50);
  bar->SetRange(100, 200);
  // The scalar covers the span and not the raw value: 100 + 0.5 * (200 - 100) = 150, and reading
  // it back gives 0.5.
  bar->SetScalarScrollPosition(0.5f);
  EXPECT_EQ(bar->GetScrollPosition(), 150);
  EXPECT_FLOAT_EQ(bar->GetScalarPosition(), 0.5f);
  bar->SetRange(20, 10);
  bar->GetRange(low, high);
  EXPECT_EQ(high, 20);
}

TEST_F(ScrollBarTest, ABadOrientationWarnsAndKeepsTheOldOne) {
  vr2test::ReportCapture reports;
  std::unique_ptr<NewScrollBar> bar(Make<NewScrollBar>("Root = { name = 'odd', orientation = 'Diagonal' }"));
  // The report names the element, so the description has to carry the name 'odd'.
  EXPECT_TRUE(reports.contains("Invalid orientation in odd style, must be Vertical or Horizontal"));
  EXPECT_EQ(bar->GetOrientation(), UI::eVertical);
  std::unique_ptr<NewScrollBar> across(Make<NewScrollBar>("Root = { orientation = 'Horizontal' }"));
  EXPECT_EQ(across->GetOrientation(), UI::eHorizontal);
  // The bar has parts for both orientations; the general pointers refer to the set in use.
  EXPECT_EQ(across->m_btnTrack, across->m_btnTrackHorz);
  EXPECT_EQ(across->m_btnIncrease, across->m_btnRight);
  // Only the current parts are children, after the track.
  ASSERT_EQ(across->m_children.size(), 4u);
  EXPECT_EQ(across->m_children[0], across->m_frmTrack);
  EXPECT_EQ(across->m_children[1], across->m_btnLeft);
  EXPECT_EQ(across->m_children[2], across->m_btnRight);
  EXPECT_EQ(across->m_children[3], across->m_btnTrackHorz);
}

TEST_F(ScrollBarTest, EachStepButtonMovesOneStepHoweverOftenSettingsAreAssigned) {
  NewScrollBar* bar = Place();
  std::unique_ptr<NewScrollBar> style(Make<NewScrollBar>(Bar() + " }"));
  // Assigning settings must not connect the step handlers again. Each extra connection would add
  // another step of 5 to a click and another entry to the part's click signal.
  for (int i = 0; i < 3; ++i) *bar = *style;
  bar->SetScrollPosition(50);
  Click(8, 190);
  EXPECT_EQ(bar->GetScrollPosition(), 55);
  Click(8, 8);
  EXPECT_EQ(bar->GetScrollPosition(), 50);
  // Parts built from the bar's own tables know it: the thumb of the description drags it.
  EXPECT_EQ(bar->m_btnTrackVer->m_scrollBar, bar);
  EXPECT_EQ(bar->m_btnTrackHorz->m_scrollBar, bar);
  for (UI::NewButton* part : {bar->m_btnUp, bar->m_btnDown, bar->m_btnLeft, bar->m_btnRight})
    EXPECT_EQ(part->m_clickSignal.size(), 1u) << part->m_name;
}

TEST_F(ScrollBarTest, TheThumbCentresItsGraphicWithoutMovingASharedOne) {
  NewScrollBar* bar = Place();
  auto graphic = std::make_shared<UI::Graphic>(static_cast<Texture*>(nullptr), "thumb");
  // Centred on the 16 x 148 thumb, an 8 x 8 graphic would sit at (4, 70). Storing that in the
  // graphic would also move it for the other element that shares it, so (1, 2) must survive the
  // draw.
  graphic->m_size = {8, 8};
  graphic->m_position = {1, 2};
  bar->m_btnTrack->SetBackgroundGraphic(graphic);
  UI::InterfaceElement other(nullptr, "other");
  other.SetBackgroundGraphic(graphic);
  bar->m_btnTrack->Draw2({0, 16}, Rect_i{0, 0, 800, 600});
  EXPECT_EQ(graphic->m_position.x, 1);
  EXPECT_EQ(graphic->m_position.y, 2);
}

}  // namespace
}  // namespace widgetstest
