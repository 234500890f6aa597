// Progress bars: values clamped to the range, ratios of the span, handlers on every set, and
// the fill measured from the minimum.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/progressbar.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::ProgressBar;

constexpr Rect_i kBarScreen{0, 0, 800, 600};

class ProgressTest : public WidgetsTest {
 protected:
  std::unique_ptr<ProgressBar> Bar(const std::string& keys) {
    return std::unique_ptr<ProgressBar>(Make<ProgressBar>("Root = { size = {200, 10}, " + keys + " }"));
  }
  /// The fill's width after a draw at the origin, or -1 when no fill quad was drawn.
  int Fill(ProgressBar& bar, const Rect_i& clip = kBarScreen) {
    Reset();
    bar.Draw2({0, 0}, clip);
    const auto quads = proxy.Of("quad");
    if (quads.empty()) return -1;
    return static_cast<int>(std::lround((quads.back().v[1].position[0] - quads.back().v[0].position[0]) * 800.0f));
  }
  static std::vector<int>& heard() {
    static std::vector<int> values;
    return values;
  }
};

TEST_F(ProgressTest, ValuesAreClampedAndEverySetIsHeard) {
  heard().clear();
  auto bar = Bar("");
  bar->m_progressSignal.push_back([](UI::InterfaceElement*, int value) { heard().push_back(value); });
  const struct {
    int set;
    int stored;
    int fill;
  } cases[] = {{50, 50, 100}, {150, 100, 200}, {-5, 0, -1}, {0, 0, -1}, {100, 100, 200}};
  for (const auto& c : cases) {
    bar->SetProgress(c.set);
    EXPECT_EQ(bar->m_progress, c.stored) << c.set;
    EXPECT_EQ(Fill(*bar), c.fill) << c.set;
    EXPECT_EQ(bar->m_fillRect.width, c.fill < 0 ? 0 : c.fill);
  }
  EXPECT_EQ(heard(), (std::vector<int>{50, 100, 0, 0, 100}));
}

TEST_F(ProgressTest, RatiosMeasureTheSpanFromTheMinimum) {
  const struct {
    const char* keys;
    float ratio;
    int stored;
    int fill;
  } cases[] = {
      {"", 0.999f, 99, 198},
      {"", 1.0f, 100, 200},
      {"", 2.5f, 100, 200},
      {"", -1.0f, 0, -1},
      {"min = 50, max = 150", 0.25f, 75, 50},
      {"min = 50, max = 150", 0.5f, 100, 100},
  };
  for (const auto& c : cases) {
    auto bar = Bar(c.keys);
    bar->SetProgressAsRatio(c.ratio);
    EXPECT_EQ(bar->m_progress, c.stored) << c.keys << " " << c.ratio;
    EXPECT_EQ(Fill(*bar), c.fill) << c.keys << " " << c.ratio;
  }
}

TEST_F(ProgressTest, DescriptionsAndRangesWithoutSpan) {
  heard().clear();
  auto bar = Bar("min = 10, max = 10, progress = 30, stepSize = 5");
  EXPECT_EQ(bar->m_progress, 10);
  EXPECT_EQ(bar->m_stepSize, 5);
  EXPECT_EQ(Fill(*bar), -1);
  // Without "progressColor" the fill is opaque white.
  auto white = Bar("progress = 50");
  Reset();
  white->Draw2({0, 0}, kBarScreen);
  const auto quads = proxy.Of("quad");
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_FLOAT_EQ(quads[0].v[0].colour[3], 1.0f);
  EXPECT_FLOAT_EQ(quads[0].v[0].colour[0], 1.0f);
  auto coloured = Bar("progress = 50, progressColor = {255, 0, 0, 128}");
  Reset();
  coloured->Draw2({0, 0}, kBarScreen);
  EXPECT_NEAR(proxy.Of("quad").at(0).v[0].colour[3], 128.0f / 255.0f, 1e-4);
  std::unique_ptr<UI::InterfaceElement> copy(coloured->clone());
  EXPECT_EQ(static_cast<ProgressBar*>(copy.get())->m_progress, 50);
}

TEST_F(ProgressTest, OnlyTheVisiblePartIsFilled) {
  auto bar = Bar("progress = 100, backgroundColor = {0, 0, 255, 255}");
  // Half the bar lies beyond the clip's right edge.
  EXPECT_EQ(Fill(*bar, Rect_i{0, 0, 100, 600}), 100);
  EXPECT_EQ(bar->m_fillRect.width, 200);
  // A bar whose edge only touches the clip still draws its background.
  Reset();
  bar->Draw2({100, 0}, Rect_i{0, 0, 100, 600});
  EXPECT_FALSE(proxy.Of("quad").empty());
  Reset();
  bar->Draw2({101, 0}, Rect_i{0, 0, 100, 600});
  EXPECT_TRUE(proxy.calls.empty());
}

}  // namespace
}  // namespace widgetstest
