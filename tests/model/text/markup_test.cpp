// Markup text: tags, measuring, locating characters, wrapping and stripping.
#include "text_fixture.h"

namespace {

// A font whose glyphs are all one unit (8 pixels of 800) wide; the bold, italic and normal
// typefaces are told apart by glyph height (16, 17, 18 pixels).
class MarkupTest : public TextTest {
 protected:
  // This is 0.01 of the window width. Widths and x offsets are compared in these units, heights in
  // pixels of 600.
  static constexpr float kUnit = 8.0f / 800;

  void SetUp() override {
    TextTest::SetUp();
    // The characters of the tags are in the font too, because a tag that is not recognised is
    // drawn as text and needs glyphs. The 48 characters at 8 pixels take 384 pixels, which fit the
    // 512-pixel page.
    const std::wstring all = L"abcdefghijklmnopqrstuvwxyz <>/=0123456789ABCDEF?";
    FontFileRecord file;
    file.bold = true;
    file.italic = true;
    file.typefaces.push_back(face("Normal_800", row(all, 8, 16), 1, 512));
    file.typefaces.push_back(face("Bold_800", row(all, 8, 17), 1, 512));
    file.typefaces.push_back(face("Italic_800", row(all, 8, 18), 1, 512));
    loadNamed("f", write("f.qcf", file));
    FontFileRecord plain;
    plain.bold = false;
    plain.typefaces.push_back(face("Normal_800", row(all, 8, 16), 1, 512));
    names["f"] = write("f.qcf", file);
    names["plain"] = write("plain.qcf", plain);
    fonts->setFontNameMap(&names);
    // Setting the map frees the font that loadNamed loaded, so "f" is loaded again along with
    // "plain".
    ASSERT_TRUE(fonts->loadBitmapFont("f"));
    ASSERT_TRUE(fonts->loadBitmapFont("plain"));
    label = fonts->labelCreate();
    clear();
  }

  /// Each glyph quad of the label's text: its character's height in pixels and its colour.
  struct Drawn {
    int height;
    vector4 colour;
    float x;
  };
  // Reads the label's glyphs back from its vertices, which are grouped by typeface, page and
  // colour with four vertices a quad. Vertices 0 and 2 are opposite in height, so their y
  // difference times 600 gives pixels: 17/600 becomes 17, the bold typeface.
  std::vector<Drawn> drawn() {
    std::vector<Drawn> out;
    for (const auto& [typeface, pages] : fonts->label(label)->text.typefaces())
      for (const auto& [page, colours] : pages)
        for (const auto& [colour, vertices] : colours)
          for (std::size_t i = 0; i < vertices.size(); i += 4)
            out.push_back({static_cast<int>(std::lround((vertices[i + 2].position[1] - vertices[i].position[1]) * 600)),
                           colour, vertices[i].position[0]});
    // The grouping loses the reading order. Sorting by x restores it, but only for text on a
    // single line.
    std::sort(out.begin(), out.end(), [](const Drawn& a, const Drawn& b) { return a.x < b.x; });
    return out;
  }

  uint32_t label = 0;
};

TEST_F(MarkupTest, TagsSetColourAndStyleAndNestPerString) {
  const struct {
    const char* what;
    const wchar_t* text;
    // The length is also the expected number of glyphs: "<c=f00>x" prints all eight characters. In
    // "<b>a<i>b</i>c</b>d" each closing tag returns to the enclosing style, which gives 17, 18,
    // 17, 16.
    std::vector<int> heights;  // per drawn glyph, left to right
    // May be shorter than heights; glyphs without an entry have no colour check.
    std::vector<vector4> colours;
  } cases[] = {
      {"a colour tag, alpha from the text colour", L"<c=ff0000>a", {16}, {vector4(1, 0, 0, 0.5f)}},
      {"the capital C", L"<C=00ff00>a", {16}, {vector4(0, 1, 0, 0.5f)}},
      {"three digits are no tag", L"<c=f00>x", std::vector<int>(8, 16), {}},
      {"an unknown tag prints", L"<x>", std::vector<int>(3, 16), {}},
      {"a closing style tag of any letter", L"<b>a</q>b", {17, 16}, {}},
      {"nested styles return in order", L"<b>a<i>b</i>c</b>d", {17, 18, 17, 16}, {}},
      {"a closing tag with nothing open", L"</b>a", {16}, {}},
      {"a closing colour tag", L"<c=ff0000>a</c>b", {16, 16}, {vector4(1, 0, 0, 0.5f), vector4(1, 1, 1, 0.5f)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The tags give only red, green and blue, so the alpha of 0.5 set here shows up in the
    // expected tag colours.
    fonts->setColour(1, 1, 1, 0.5f);
    // Every string starts from the font's normal typeface, whatever the one before left.
    fonts->compileFancy(label, 0.1f, 0.5f, vector4(0, 1, 1, 0), L"<b>a<i>b");
    fonts->compileFancy(label, 0.1f, 0.5f, vector4(0, 1, 1, 0), c.text);
    const std::vector<Drawn> glyphs = drawn();
    ASSERT_EQ(glyphs.size(), c.heights.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i].height, c.heights[i]) << i;
      if (i < c.colours.size()) {
        EXPECT_EQ(glyphs[i].colour, c.colours[i]) << i;
      }
    }
    // The typeface and colour the string started with are back.
    EXPECT_EQ(fonts->currentTypeface(), fonts->currentFont()->getNormalTypeface());
    EXPECT_EQ(fonts->colour(), vector4(1, 1, 1, 0.5f));
  }
}

TEST_F(MarkupTest, AStyleTheFontLacksIsConsumedWithoutEffect) {
  ASSERT_TRUE(fonts->setFont("plain"));
  fonts->compileFancy(label, 0.1f, 0.5f, vector4(0, 1, 1, 0), L"<b>ab</b>c");
  const std::vector<Drawn> glyphs = drawn();
  // Three glyphs show that the tags were not printed, and the height of 16 that the normal
  // typeface stayed in use.
  ASSERT_EQ(glyphs.size(), 3u);
  for (const Drawn& g : glyphs) EXPECT_EQ(g.height, 16);
}

TEST_F(MarkupTest, RunsAdvanceThePenAndLinesDropByTheStartingHeight) {
  fonts->compileFancy(label, 0.1f, 0.5f, vector4(0, 1, 1, 0), L"ab<b>c\nd");
  std::vector<float> xs, ys;
  for (const auto& [typeface, pages] : fonts->label(label)->text.typefaces())
    for (const auto& [page, colours] : pages)
      for (const auto& [colour, vertices] : colours)
        for (std::size_t i = 0; i < vertices.size(); i += 4) {
          xs.push_back(vertices[i].position[0]);
          ys.push_back(vertices[i].position[1]);
        }
  std::vector<std::pair<float, float>> starts;
  // With y first, the sort puts the lower line ahead and then goes left to right: "d", "a", "b",
  // "c".
  for (std::size_t i = 0; i < xs.size(); ++i) starts.push_back({ys[i], xs[i]});
  std::sort(starts.begin(), starts.end());
  ASSERT_EQ(starts.size(), 4u);
  // The drop is 16 pixels, the height of the normal typeface, although the line above ends with a
  // 17-pixel bold glyph.
  EXPECT_NEAR(starts[0].first, 0.5f - 16.0f / 600, 1e-5);  // "d", one normal line lower
  EXPECT_NEAR(starts[0].second, 0.1f, 1e-3);
  EXPECT_NEAR(starts[3].second - starts[1].second, 2 * kUnit, 1e-5);  // "c" after "ab"
}

TEST_F(MarkupTest, MeasuresAndLocatesCharacters) {
  float w = 0, h = 0;
  const float line = 16.0f / 600;
  fonts->getPrintFancySize(L"ab\nabcd", &w, &h);
  // The width is that of the longest line, "abcd", and the height counts both lines.
  EXPECT_FLOAT_EQ(w, 4 * kUnit);
  EXPECT_FLOAT_EQ(h, 2 * line);
  // The height pointer may be null when only the width is wanted.
  fonts->getPrintFancySize(L"<b>ab</b>", &w, nullptr);
  EXPECT_FLOAT_EQ(w, 2 * kUnit);
  fonts->getPrintSize(L"<b>", &w, &h);  // plain measuring counts tags as characters
  EXPECT_FLOAT_EQ(w, 3 * kUnit);
  fonts->getPrintSize("abc", &w, nullptr);
  EXPECT_FLOAT_EQ(w, 3 * kUnit);
  fonts->getSubStringPrintSize(L"abcdef", 2, &w, nullptr);
  EXPECT_FLOAT_EQ(w, 2 * kUnit);

  // The index counts every character of the string, tags and line breaks included. In "<b>ab" the
  // tag takes 0 to 2 and "a" is 3, so index 4 is "b", one unit in. In "ab\ncd" index 3 is "c", at
  // the start of the second line.
  const struct {
    const wchar_t* text;
    int index;
    float x, y;
  } fancy[] = {{L"ab\ncd", 3, 0, -line}, {L"ab\ncd", 4, kUnit, -line}, {L"<b>ab", 4, kUnit, 0},
               {L"ab", 10, 2 * kUnit, 0}};  // beyond the terminator: stops there
  for (const auto& c : fancy) {
    // No case expects -1, so an output left unwritten fails the comparison.
    float x = -1, y = -1;
    fonts->getPrintFancyCharOffset(c.text, c.index, &x, &y);
    EXPECT_FLOAT_EQ(x, c.x) << c.index;
    EXPECT_FLOAT_EQ(y, c.y) << c.index;
  }
  float x = -1;
  fonts->getPrintCharOffset(L"abc", 2, &x);
  EXPECT_FLOAT_EQ(x, 2 * kUnit);
  fonts->getPrintCharOffset(L"abc", 50, &x);
  EXPECT_FLOAT_EQ(x, 3 * kUnit);
}

TEST_F(MarkupTest, WrapsAtTheWidth) {
  const struct {
    const wchar_t* text;
    // At 6.5 units "abcd e" still fits with six characters and the seventh does not, so the break
    // goes back to the space, which stays on the first line. A word without spaces is cut where
    // the width ends: four units split ten letters into 4, 4 and 2.
    float units;
    // The capacity includes the terminator, so 10 places hold at most nine characters.
    int capacity;
    std::wstring expected;
  } cases[] = {
      {L"abcd efgh", 6.5f, 64, L"abcd \nefgh"},
      {L"abcdefghij", 4, 64, L"abcd\nefgh\nij"},
      {L"ab\ncd", 10, 64, L"ab\ncd"},
      {L"<b>abcd</b> efgh", 6.5f, 64, L"<b>abcd</b> \nefgh"},
      // Nothing is copied before the end, so the walk goes on; the copy fills the capacity.
      {L"abcdefghijklmnop", 100, 10, L"abcdefghi"},
      {L"ab cd ef gh ij", 100, 10, L"ab cd ef "},  // stops with fewer than three places left
  };
  for (const auto& c : cases) {
    // The buffer has exactly the given capacity and no zero in it, so the comparison depends on
    // the call writing the terminator itself.
    std::vector<wchar_t> out(static_cast<std::size_t>(c.capacity), L'#');
    fonts->wrapStringFancy(c.text, c.units * kUnit, out.data(), c.capacity);
    EXPECT_EQ(std::wstring(out.data()), c.expected) << c.units;
  }
  wchar_t untouched = L'#';
  // With no capacity not even a terminator is written.
  fonts->wrapStringFancy(L"abc", 1, &untouched, 0);
  EXPECT_EQ(untouched, L'#');
}

TEST_F(MarkupTest, MakeNotFancyStripsTags) {
  // Stripping accepts more than drawing does: "<c=f00>" is removed here, while compileFancy prints
  // it as text. A colour tag without its closing bracket stays, as does an unknown letter. Capital
  // letters and closing tags with no matching opening tag are removed too.
  const struct {
    const wchar_t* text;
    int capacity;
    std::wstring expected;
  } cases[] = {
      {L"<c=ff0000>red</c>", 64, L"red"},
      {L"<c=f00>x", 64, L"x"},
      {L"<B>a</I>b<U>", 64, L"ab"},
      {L"<x>a", 64, L"<x>a"},
      {L"<c=ff", 64, L"<c=ff"},
      {L"abcdef", 4, L"abc"},
  };
  for (const auto& c : cases) {
    std::vector<wchar_t> out(static_cast<std::size_t>(c.capacity), L'#');
    fonts->makeNotFancy(out.data(), c.capacity, c.text);
    EXPECT_EQ(std::wstring(out.data()), c.expected);
  }
  wchar_t untouched = L'#';
  fonts->makeNotFancy(&untouched, 0, L"abc");
  EXPECT_EQ(untouched, L'#');
}

}  // namespace
