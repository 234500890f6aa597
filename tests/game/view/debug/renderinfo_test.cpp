/*
 * Checks the on-screen debug text, which is built from a table of named sections. grdInfoEnable
 * switches sections on or off, and grdRenderInfo runs the enabled ones in table order, each
 * printing its lines and then its title. The fixture's line sink collects that output in s_lines,
 * and the figures come from functions handed over in RenderInfoUpCalls. Sections, sink and
 * functions are global, so they are reset around each test.
 */
#include "game/view/debug/renderinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/view/upcalls.h"
#include "render/rndtable.h"
#include "support/allocation_counters.h"
#include "support/render/rndrecorder.h"

namespace {

struct Line {
  std::string text;
  float colour[4];
};
std::vector<Line> s_lines;

// Copies the text and the four colour components, so a kept line does not depend on how long the
// sink's arguments live. The position is dropped.
void keepLine(float, float, const char* text, const float colour[4]) {
  s_lines.push_back({text, {colour[0], colour[1], colour[2], colour[3]}});
}

std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (const Line& line : s_lines) out.push_back(line.text);
  return out;
}

// The sections all off, lines captured, a recording table without strings.
class RenderInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = gl;
    gl = table;
    grdInfoEnable(nullptr, false);
    grdInfoSetLineSink(keepLine);
    s_lines.clear();
  }
  void TearDown() override {
    grdInfoEnable(nullptr, false);
    grdInfoSetLineSink(nullptr);
    setRenderInfoUpCalls({});
    gl = saved;
  }
  static std::vector<std::string> Enabled() {
    std::vector<std::string> names;
    // The table ends with an entry whose name is null, and this loop relies on it to stop.
    for (const InfoSection* s = g_infoFunctions; s->name != nullptr; ++s)
      if (s->enabled) names.push_back(s->name);
    return names;
  }

  rndTable table;
  RndRecorder recorder{table};
  rndTable saved;
};

TEST_F(RenderInfo, SectionsSwitchByNameInAnyCase) {
  // Fourteen sections and the closing entry.
  ASSERT_EQ(sizeof g_infoFunctions / sizeof g_infoFunctions[0], 15u);
  EXPECT_EQ(g_infoFunctions[14].print, nullptr);
  EXPECT_TRUE(grdInfoEnable(nullptr, true));
  // A null name with true switches on twelve of the fourteen sections; "extensions" and "help"
  // have to be asked for by name.
  EXPECT_EQ(Enabled(), (std::vector<std::string>{"render", "collision", "net", "particle", "trails", "physics",
                                                 "viewer", "selection", "ui", "nurbs", "fx", "autolod"}));
  EXPECT_TRUE(grdInfoEnable(nullptr, false));
  EXPECT_TRUE(Enabled().empty());
  EXPECT_TRUE(grdInfoEnable("ExTenSions", true));
  EXPECT_TRUE(grdInfoEnable("NET", true));
  // Unknown and empty names report false and leave the sections as they were.
  EXPECT_FALSE(grdInfoEnable("frames", true));
  EXPECT_FALSE(grdInfoEnable("", true));
  // The order is that of the table, not of the calls: "extensions" was enabled first but is listed
  // last.
  EXPECT_EQ(Enabled(), (std::vector<std::string>{"net", "extensions"}));
  EXPECT_TRUE(grdInfoEnable("net", false));
  EXPECT_EQ(Enabled(), (std::vector<std::string>{"extensions"}));
}

// With no upcalls set, a section still prints its title, so an enabled section can be seen to be
// empty. "selection" is enabled before "trails" here but printed after it, again by table order.
TEST_F(RenderInfo, EmptySectionsAndUnfilledSourcesPrintTheirTitlesOnly) {
  for (const char* name : {"collision", "net", "particle", "selection", "trails", "ui", "nurbs", "fx", "help"})
    ASSERT_TRUE(grdInfoEnable(name, true));
  grdRenderInfo();
  EXPECT_EQ(texts(), (std::vector<std::string>{"***collision***", "***net***", "***particle***", "***trails***",
                                               "***selection***", "***ui***", "***nurbs***", "***fx***",
                                               "***help***"}));
  for (const Line& line : s_lines) {
    EXPECT_EQ(line.colour[0], 0.0f);
    EXPECT_EQ(line.colour[1], 1.0f);
  }
}

TEST_F(RenderInfo, FilledSourcesPrintTheirFormats) {
  RenderInfoUpCalls calls;
  calls.engineTrailPoolStats = [](uint32_t& used, uint32_t& free) {
    used = 3;
    free = 61;
    return true;
  };
  calls.uiStatCount = [] { return 2; };
  calls.uiStat = [](int index, const char*& name, int& count, float& ms) {
    // The percent sign in the second name has to come out unchanged, which it would not if the
    // name were used as a format.
    name = index == 0 ? "TexQuad" : "100% text";
    count = 4 + index;
    ms = 0.25f + static_cast<float>(index);
    return true;
  };
  // The values 2.5 and 1 show that the cull figures print without trailing zeros, and 10 to 13
  // show that each count lands in its own place.
  calls.effectStats = [](float cull[2], int counts[4]) {
    cull[0] = 2.5f;
    cull[1] = 1.0f;
    for (int i = 0; i < 4; ++i) counts[i] = 10 + i;
    return true;
  };
  calls.curveStats = [](float stats[4]) {
    for (int i = 0; i < 4; ++i) stats[i] = static_cast<float>(i) + 0.5f;
    return true;
  };
  setRenderInfoUpCalls(calls);
  for (const char* name : {"trails", "ui", "nurbs", "fx"}) ASSERT_TRUE(grdInfoEnable(name, true));
  grdRenderInfo();
  // The total is the sum of the two times, 0.25 + 1.25 = 1.50.
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "(3 of 61)", "***trails***", "  TexQuad, count = 4, time = 0.25ms",
                         "  100% text, count = 5, time = 1.25ms", "  total UI time = 1.50ms", "***ui***",
                         "  evals = 0.5, lens = 1.5, derivs = 2.5, arclenIterations = 3.5", "***nurbs***",
                         "  cullPass(2.5), cullFail(1), objectCount(10), renderCount(11), distCull(12), shaderApply(13)",
                         "***fx***"}));
}

TEST_F(RenderInfo, LongLinesAreCutAndTextIsNeverAFormat) {
  grdInfoPrint("%s", std::string(600, 'x').c_str());
  ASSERT_EQ(s_lines.size(), 1u);
  // A line holds at most 511 characters, so the last 89 of the 600 are dropped.
  EXPECT_EQ(s_lines[0].text, std::string(511, 'x'));
  // The extension list is split at blanks and printed as text.
  table.getString = [](IdentifierString which) -> const char* {
    // The middle word would read and write through arguments that do not exist if it were ever
    // taken as a format.
    return which == extensionsString ? "GL_one %s%n GL_two" : "";
  };
  // gl holds a copy of the table, so the new slot has to be copied in again.
  gl = table;
  s_lines.clear();
  ASSERT_TRUE(grdInfoEnable("extensions", true));
  grdRenderInfo();
  EXPECT_EQ(texts(), (std::vector<std::string>{"GL_one", "%s%n", "GL_two", "***extensions***"}));
}

TEST_F(RenderInfo, TheRenderSectionShowsAThousandFramesASecondBeforeAnyAverage) {
  ASSERT_TRUE(grdInfoEnable("render", true));
  grdRenderInfo();
  const std::vector<std::string> lines = texts();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Batcher - shaders(0), passes(0), mats(0), trigroups(0), applies(0), appliesAvoided(0)");
  // Only the start of this line is compared; rfind with position 0 matches nowhere else.
  EXPECT_EQ(lines[1].rfind("texChanges=0;verts=", 0), 0u);
  // With no average yet the time is 0.00 ms, and the rate shown is 1000 instead of a division by
  // zero.
  EXPECT_EQ(lines[3].rfind("Rendering = 0.00ms/1000.00fps, Universe = ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "c0 d0 s0 a0");
  EXPECT_EQ(lines[5], "arrange");
  EXPECT_EQ(s_lines[6].colour[2], 0.0f);  // the renderer's strings in yellow
  EXPECT_EQ(s_lines[6].colour[0], 1.0f);
  EXPECT_EQ(lines[7], "***render***");
}

// Stands in for keepLine, whose strings would themselves be counted as allocations.
void dropLine(float, float, const char*, const float*) {}

TEST_F(RenderInfo, DrawingEverySectionAllocatesNothing) {
  // The null name leaves out "extensions" and "help", so those two are added to cover the whole
  // table.
  grdInfoEnable(nullptr, true);
  grdInfoEnable("extensions", true);
  grdInfoEnable("help", true);
  grdInfoSetLineSink(dropLine);
  grdRenderInfo();  // first use starts the stopwatches
  RndRecorder::current = nullptr;  // the fake's own record would allocate
  vr2test::g_allocations = 0;
  // Counting runs only around the second draw, so neither the first-use work nor the test
  // framework's own allocations are included.
  vr2test::g_countAllocations = true;
  grdRenderInfo();
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
}

}  // namespace
