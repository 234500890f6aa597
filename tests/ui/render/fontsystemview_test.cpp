// The interface's font view over the font system: it answers what the font system answers,
// and does nothing while no font system runs.
#include "ui/render/fontsystemview.h"

#include <string>
#include <vector>

#include "model/text/text_fixture.h"

namespace {

// A font whose glyphs differ in width (a: 8, b: 16, c: 24 pixels, space: 8), so a view that
// measured the wrong characters, or lost the count, would answer differently.
class FontSystemViewTest : public TextTest {
 protected:
  // Loads one font under the name "ui" and makes it the current one, because the view's measuring
  // calls take no font argument. The base set-up has to run first, since the font system and the
  // file helpers come from there. The closing clear() lets a test start from an empty drawing
  // record.
  void SetUp() override {
    TextTest::SetUp();
    FontFileRecord file;
    // Each glyph's x starts where the one before it ends (0 + 8 = 8, 8 + 16 = 24, 24 + 24 = 48),
    // so the glyphs lie side by side without overlap.
    FontTypefaceRecord normal = face("Normal_800", {{L'a', 0, 0, 0, 8, 16},
                                                    {L'b', 0, 8, 0, 16, 16},
                                                    {L'c', 0, 24, 0, 24, 16},
                                                    {L' ', 0, 48, 0, 8, 16}});
    file.typefaces.push_back(normal);
    file.bold = false;
    BitmapFont* font = loadNamed("ui", write("ui.qcf", file));
    ASSERT_NE(font, nullptr);
    fonts->setFont("ui");
    ASSERT_EQ(fonts->currentFont(), font);
    clear();
  }

  // The view is given no font system when it is made. It finds the running one at each call, which
  // lets a test shut the font system down under the same object.
  UIFontSystemView view;
};

// Both sides get the same question and must agree exactly, so the comparisons allow no tolerance.
TEST_F(FontSystemViewTest, MeasuresEqualTheFontSystems) {
  EXPECT_EQ(view.getFontHeight(), fonts->getFontHeight());
  const std::vector<std::wstring> texts = {L"", L"abc", L"cab ba", L"a\nbc", L"<c=ff0000>ab</c>c", L"<b>c</b>"};
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    // The two sides start from different values, so a first call that wrote nothing on either side
    // compares -1 with -2 and fails instead of passing by accident.
    float w = -1, h = -1, ew = -2, eh = -2;
    view.getPrintSize(text, w, h);
    fonts->getPrintSize(text.c_str(), &ew, &eh);
    EXPECT_EQ(w, ew);
    EXPECT_EQ(h, eh);
    view.getPrintFancySize(text, w, h);
    fonts->getPrintFancySize(text.c_str(), &ew, &eh);
    EXPECT_EQ(w, ew);
    EXPECT_EQ(h, eh);
    // The last count is 2^40, whose low 32 bits are 0. Narrowed to an int it would measure no
    // characters, while the expected side limits it to the text's length.
    for (size_t count : {size_t(0), size_t(2), text.size(), size_t(1) << 40}) {
      view.getSubStringPrintSize(text, count, w, h);
      fonts->getSubStringPrintSize(text.c_str(), count > text.size() ? int(text.size()) : int(count), &ew, &eh);
      EXPECT_EQ(w, ew) << count;
      EXPECT_EQ(h, eh) << count;
    }
    // The index text.size() asks for the position behind the last character. For the empty text, 1
    // and 3 already lie past the end.
    for (long index : {0L, 1L, 3L, long(text.size())}) {
      float x = -1, y = -1, ex = -2, ey = -2;
      view.getPrintCharOffset(text, index, x);
      fonts->getPrintCharOffset(text.c_str(), int(index), &ex);
      EXPECT_EQ(x, ex) << index;
      view.getPrintFancyCharOffset(text, index, x, y);
      fonts->getPrintFancyCharOffset(text.c_str(), int(index), &ex, &ey);
      EXPECT_EQ(x, ex) << index;
      EXPECT_EQ(y, ey) << index;
    }
  }
}

TEST_F(FontSystemViewTest, WrapsAndStripsAsTheFontSystem) {
  const struct {
    std::wstring text;
    float width;
    unsigned long capacity;
  } cases[] = {
      {L"abc abc abc", 0.08f, 64},          // breaks at the spaces
      {L"cccccc", 0.05f, 64},               // a word wider than the line
      {L"<c=00ff00>ab ab</c> ab", 0.04f, 64},  // markup takes no room
      {L"abc abc abc", 1.0f, 5},            // cut to the capacity
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    // The '#' filling shows up in the comparison if a side leaves part of its result unwritten.
    // Both results are read up to their terminator, so it has to fall within the capacity, even
    // when that is 5 for an 11-character text.
    std::vector<wchar_t> got(c.capacity, L'#'), expected(c.capacity, L'#');
    view.wrapStringFancy(c.text, c.width, got.data(), c.capacity);
    fonts->wrapStringFancy(c.text.c_str(), c.width, expected.data(), int(c.capacity));
    EXPECT_EQ(std::wstring(got.data()), std::wstring(expected.data()));
    // The stripped text overwrites the wrapped one in the same buffers, but its source is the
    // original text, so this step does not depend on the wrapping.
    view.makeNotFancy(got.data(), static_cast<unsigned int>(c.capacity), c.text.c_str());
    fonts->makeNotFancy(expected.data(), int(c.capacity), c.text.c_str());
    EXPECT_EQ(std::wstring(got.data()), std::wstring(expected.data()));
  }
}

TEST_F(FontSystemViewTest, LabelsCompileAndPrintThroughTheFontSystem) {
  view.setColour(1.0f, 0.5f, 0.25f, 1.0f);
  view.setDropShadow(true);
  const unsigned long label = view.labelCreate();
  ASSERT_EQ(fonts->labelCount(), 1u);
  // The four clip numbers all differ, so two swapped edges would be noticed: x, y, z and w arrive
  // as left, top, right and bottom. The drop shadow set beforehand is stored in the label when it
  // is compiled.
  view.compile(label, 0.25f, 0.5f, vector4(0.1f, 0.9f, 0.8f, 0.2f), L"abc");
  const FontSystem::Label* compiled = fonts->label(static_cast<uint32_t>(label));
  ASSERT_NE(compiled, nullptr);
  EXPECT_TRUE(compiled->dropShadow);
  EXPECT_EQ(compiled->clip.left, 0.1f);
  EXPECT_EQ(compiled->clip.top, 0.9f);
  EXPECT_EQ(compiled->clip.right, 0.8f);
  EXPECT_EQ(compiled->clip.bottom, 0.2f);

  // Printing the label draws what the font system draws for the same label.
  view.print(label);
  // This has to be a copy, because clear() empties the recorded primitives before the second
  // print.
  const std::vector<std::vector<FatVertex>> byView = state.primitives;
  ASSERT_FALSE(byView.empty());
  clear();
  fonts->print(static_cast<uint32_t>(label));
  ASSERT_EQ(state.primitives.size(), byView.size());
  for (size_t i = 0; i < byView.size(); ++i) {
    ASSERT_EQ(state.primitives[i].size(), byView[i].size());
    for (size_t v = 0; v < byView[i].size(); ++v) {
      EXPECT_EQ(state.primitives[i][v].position[0], byView[i][v].position[0]);
      EXPECT_EQ(state.primitives[i][v].position[1], byView[i][v].position[1]);
    }
  }

  // A number beyond the font system's labels names none, rather than wrapping onto label 0.
  view.labelDestroy(label + (1ul << 32));
  // Cut to 32 bits, label + 4294967296 is the label itself, so its survival shows that the view
  // looks at the whole number before narrowing it.
  EXPECT_NE(fonts->label(static_cast<uint32_t>(label)), nullptr);
  view.labelDestroy(label);
  EXPECT_EQ(fonts->label(static_cast<uint32_t>(label)), nullptr);
}

TEST_F(FontSystemViewTest, SettingsReachTheFontSystem) {
  EXPECT_TRUE(view.loadBitmapFont("ui"));
  EXPECT_FALSE(view.loadBitmapFont("missing"));
  view.setJustification(2);
  EXPECT_EQ(fonts->justification(), 2);
  view.setColour(0.5f, 0.25f, 0.125f, 1.0f);
  EXPECT_EQ(fonts->colour(), vector4(0.5f, 0.25f, 0.125f, 1.0f));
  view.setStyle(7);  // no such style: the current one stays
  EXPECT_EQ(fonts->style(), FontSystem::Normal);
}

TEST_F(FontSystemViewTest, WithoutFontSystemDoesNothing) {
  // The shutdown comes before clear(), so that the record checked at the end holds only what the
  // view's own calls cause.
  FontSystem::Shutdown();
  ASSERT_EQ(FontSystem::instance(), nullptr);
  clear();
  float w = -1, h = -1, x = -1, y = -1;
  view.getPrintSize(L"abc", w, h);
  EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(h, 0.0f);
  view.getPrintFancyCharOffset(L"abc", 2, x, y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(view.getFontHeight(), 0.0f);
  EXPECT_FALSE(view.loadBitmapFont("ui"));
  // With room for four characters the text is copied unwrapped as three plus the terminator,
  // though the width of 0.01 would force breaks. Stripping without a font system leaves an empty
  // string, not "a".
  wchar_t out[4] = {L'#', L'#', L'#', L'#'};
  view.wrapStringFancy(L"abcdef", 0.01f, out, 4);
  EXPECT_EQ(std::wstring(out), L"abc");
  view.makeNotFancy(out, 4, L"<b>a</b>");
  EXPECT_EQ(std::wstring(out), L"");
  const unsigned long label = view.labelCreate();
  view.setAll(true);
  view.compile(label, 0.0f, 0.0f, vector4(0, 1, 1, 0), L"abc");
  view.print(label);
  view.print(0.0f, 0.0f, "abc");
  view.setAll(false);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST(FontSystemViewInstall, InstallsTheViewOnce) {
  // The previous instance is kept and put back at the end, since the instance is shared by the
  // whole process. Starting from null makes the first Install() create a view, and the second must
  // leave that same object in place.
  UIFontView* saved = UIFontView::setInstance(nullptr);
  UIFontSystemView::Install();
  UIFontView* first = UIFontView::instance();
  EXPECT_NE(dynamic_cast<UIFontSystemView*>(first), nullptr);
  UIFontSystemView::Install();
  EXPECT_EQ(UIFontView::instance(), first);
  UIFontView::setInstance(saved);
}

}  // namespace
