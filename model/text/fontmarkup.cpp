// Markup text: colour and style tags, and measuring, locating, wrapping and stripping text.
// Tags nest per string: each open tag remembers what it replaced, a closing tag returns to it,
// and nothing carries from one string to the next.
#include <algorithm>
#include <cwctype>
#include <vector>

#include "model/text/fontsystem.h"
#include "model/text/typeface.h"

namespace {

// Equal to the print limit in fontsystem.cpp, so plain text is measured over as many characters as
// are drawn.
constexpr int kMaxMeasure = 2048;
// Markup text is walked to its terminator.
constexpr int kMaxMarkup = 0x7FFFFFFF;

bool isHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// Expects a character that isHex accepts; anything else falls through to the last line and gives a
// meaningless number.
int hexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return c - L'A' + 10;
}

bool isC(wchar_t c) { return c == L'c' || c == L'C'; }

// A missing typeface or glyph has no width, which agrees with Typeface::compile: it skips such
// characters without moving on.
float glyphWidth(Typeface* typeface, wchar_t c) {
  const Glyph* glyph = typeface != nullptr ? typeface->getGlyph(c) : nullptr;
  return glyph != nullptr ? glyph->screenWidth : 0.0f;
}

}  // namespace

// makeNotFancy lower-cases the text before comparing, so entries here must be lower case. The
// opening colour tag is absent because its digits vary; it is matched separately.
const wchar_t* const FontSystem::fancySkipStrings[7] = {L"<b>", L"<i>", L"<u>", L"</b>", L"</i>", L"</u>", L"</c>"};

// Returns the number of characters the tag takes, or 0 if there is none at text. A closing tag
// gives 4 and leaves colour alone. An opening one gives 10: bracket, c, one separator, six digits,
// bracket. With the digits FF8000 the colour is 1.0, 128/255 and 0, and alpha comes from the
// current colour.
int FontSystem::parseColour(const wchar_t* text, vector4& colour, bool& closing) const {
  closing = false;
  if (text == nullptr || text[0] != L'<') return 0;
  if (text[1] == L'/' && isC(text[2]) && text[3] == L'>') {
    closing = true;
    return 4;
  }
  if (!isC(text[1])) return 0;
  // Stops at the first terminator, so index 9 is read only when the string reaches that far.
  for (int i = 2; i < 10; ++i)
    if (text[i] == L'\0') return 0;
  if (text[9] != L'>') return 0;
  unsigned value = 0;
  // Reading ends at the first character that is not a hex digit, and what was read stays in the
  // low bits: 12 followed by four other letters gives 18, a dark blue.
  for (int i = 3; i < 9 && isHex(text[i]); ++i) value = value * 16 + static_cast<unsigned>(hexValue(text[i]));
  colour = vector4(static_cast<float>((value >> 16) & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(value & 0xFF) / 255.0f, m_colour.w);
  return 10;
}

// Returns 3 for an opening tag and 4 for a closing one, 0 for neither. An opening tag whose style
// the font lacks still returns 3, with typeface null. Any single character but c is accepted in a
// closing tag, because applyTag pairs tags by order, not by letter.
int FontSystem::parseStyle(const wchar_t* text, Typeface*& typeface, bool& closing) const {
  typeface = nullptr;
  closing = false;
  if (text == nullptr || text[0] != L'<') return 0;
  if (text[1] == L'/' && text[2] != L'\0' && !isC(text[2]) && text[3] == L'>') {
    closing = true;
    return 4;
  }
  if (text[1] == L'\0' || text[2] != L'>') return 0;
  switch (std::towlower(static_cast<wint_t>(text[1]))) {
    case L'b':
      if (m_font != nullptr && m_font->hasBold()) typeface = m_font->getBoldTypeface();
      return 3;
    case L'i':
      if (m_font != nullptr && m_font->hasItalic()) typeface = m_font->getItalicTypeface();
      return 3;
    case L'u':
      if (m_font != nullptr && m_font->hasUnderline()) typeface = m_font->getUnderlineTypeface();
      return 3;
    default:
      return 0;
  }
}

// Handles one tag and returns its length, so the caller can step over it; 0 means the text is
// ordinary. Colours and typefaces have separate stacks, so the two kinds may overlap. The typeface
// stack ignores letters: after bold then italic, the first style closing tag returns to bold and
// the second to the starting typeface. A closing tag with nothing open is consumed without effect.
int FontSystem::applyTag(const wchar_t* text, MarkupState& state, Typeface*& typeface, vector4* colour) const {
  bool closing = false;
  vector4 tagColour;
  int length = parseColour(text, tagColour, closing);
  if (length != 0) {
    // Callers that only measure pass null: the colour tag is skipped and its stack stays
    // untouched.
    if (colour == nullptr) return length;
    if (!closing) {
      state.colours.push_back(*colour);
      *colour = tagColour;
    } else if (!state.colours.empty()) {
      *colour = state.colours.back();
      state.colours.pop_back();
    }
    return length;
  }
  Typeface* tagTypeface = nullptr;
  length = parseStyle(text, tagTypeface, closing);
  if (length == 0) return 0;
  if (!closing) {
    // A style the font lacks still opens a tag, so its closing tag stays paired.
    state.typefaces.push_back(typeface);
    if (tagTypeface != nullptr) typeface = tagTypeface;
  } else if (!state.typefaces.empty()) {
    typeface = state.typefaces.back();
    state.typefaces.pop_back();
  }
  return length;
}

// Cuts the text into runs at tags and line breaks and compiles each with one typeface and colour.
// The members m_typeface and m_colour serve as the current state during the walk, since compileRun
// and parseColour read them, and are put back at the end. The text starts at x whatever the
// justification.
void FontSystem::compileFancy(uint32_t index, float x, float y, const vector4& clip, const wchar_t* text) {
  if (!labelValid(index, "compileFancy")) return;
  Label& label = resetLabel(index, clip);
  if (m_typeface == nullptr || text == nullptr) return;
  Typeface* const keptTypeface = m_typeface;
  const vector4 keptColour = m_colour;
  // Taken once from the starting typeface, so tags do not alter the line spacing.
  const float lineHeight = m_typeface->getHeight();
  MarkupState state;
  float penX = x, penY = y;
  int runStart = 0;
  auto compileRun = [&](int end) {
    const int count = end - runStart;
    if (count <= 0) return;
    const wchar_t* run = text + runStart;
    if (m_dropShadow)
      m_typeface->compile(label.shadowText, penX + m_shadowDx, penY + m_shadowDy, shadowColourFor(m_colour), run, count);
    m_typeface->compile(label.text, penX, penY, m_colour, run, count);
    float width = 0.0f, height = 0.0f;
    m_typeface->getPrintSize(width, height, run, count);
    // The pen keeps the unrounded sum; Typeface::compile snaps its own copy of the start, so
    // rounding does not build up from run to run.
    penX += width;
  };
  int i = 0;
  while (text[i] != L'\0') {
    if (text[i] == L'<') {
      // The tag is tried on copies, because the text before it must still be compiled with the old
      // typeface and colour. The copies are taken over after compileRun.
      Typeface* typeface = m_typeface;
      vector4 colour = m_colour;
      MarkupState probe = state;
      const int length = applyTag(text + i, probe, typeface, &colour);
      if (length != 0) {
        compileRun(i);
        state = std::move(probe);
        m_typeface = typeface;
        m_colour = colour;
        i += length;
        runStart = i;
        continue;
      }
    } else if (text[i] == L'\n') {
      compileRun(i);
      runStart = i + 1;
      penX = x;
      // Screen y grows upwards, so the next line has a smaller y.
      penY -= lineHeight;
    }
    ++i;
  }
  compileRun(i);
  m_typeface = keptTypeface;
  m_colour = keptColour;
}

void FontSystem::getPrintSize(const wchar_t* text, float* width, float* height) {
  getSubStringPrintSize(text, kMaxMeasure, width, height);
}

void FontSystem::getPrintSize(const char* text, float* width, float* height) {
  std::vector<wchar_t> wide;
  // Bytes are read as unsigned so that those above 127 widen to 128 to 255 instead of turning
  // negative where char is signed.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : ""); *p != 0; ++p)
    wide.push_back(static_cast<wchar_t>(*p));
  wide.push_back(L'\0');
  getSubStringPrintSize(wide.data(), kMaxMeasure, width, height);
}

void FontSystem::getSubStringPrintSize(const wchar_t* text, int count, float* width, float* height) {
  float w = 0.0f, h = 0.0f;
  if (m_typeface != nullptr) m_typeface->getPrintSize(w, h, text, count);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

// Calls visit for each character outside tags, with the typeface in force there; line breaks are
// passed on too. The limit is an index into the raw text, tag characters included, and a tag that
// begins before it is stepped over whole.
template <class Visit>
void FontSystem::walkMarkup(const wchar_t* text, int limit, Visit&& visit) const {
  Typeface* typeface = m_typeface;
  MarkupState state;
  for (int i = 0; text != nullptr && i < limit && text[i] != L'\0';) {
    if (text[i] == L'<') {
      const int length = applyTag(text + i, state, typeface, nullptr);
      if (length != 0) {
        i += length;
        continue;
      }
    }
    visit(text[i], typeface);
    ++i;
  }
}

void FontSystem::getPrintFancySize(const wchar_t* text, float* width, float* height) {
  float widest = 0.0f, line = 0.0f;
  // Starts at one, so null or empty text still measures one line high.
  int lines = 1;
  walkMarkup(text, kMaxMarkup, [&](wchar_t c, Typeface* typeface) {
    if (c == L'\n') {
      widest = std::max(widest, line);
      line = 0.0f;
      ++lines;
    } else {
      line += glyphWidth(typeface, c);
    }
  });
  // The last line has no line break to close it and is counted here.
  widest = std::max(widest, line);
  if (width != nullptr) *width = widest;
  if (height != nullptr) *height = static_cast<float>(lines) * getFontHeight();
}

void FontSystem::getPrintCharOffset(const wchar_t* text, int index, float* x) {
  float offset = 0.0f;
  // An index past the end gives the width of the whole string.
  for (int i = 0; text != nullptr && i < index && text[i] != L'\0'; ++i) offset += glyphWidth(m_typeface, text[i]);
  if (x != nullptr) *x = offset;
}

// The index counts tag characters as well. y is zero on the first line and negative below it: two
// breaks at a height of 0.05 give -0.1.
void FontSystem::getPrintFancyCharOffset(const wchar_t* text, int index, float* x, float* y) {
  float px = 0.0f, py = 0.0f;
  walkMarkup(text, index, [&](wchar_t c, Typeface* typeface) {
    if (c == L'\n') {
      px = 0.0f;
      py -= typeface != nullptr ? typeface->getHeight() : 0.0f;
    } else {
      px += glyphWidth(typeface, c);
    }
  });
  if (x != nullptr) *x = px;
  if (y != nullptr) *y = py;
}

// Copies text lazily: pending is the first character not yet written, so a line break can still go
// in front of the current word. lineWidth covers the line and wordWidth the part since the last
// space. With width 5 and glyphs 1 wide, "abc def" reaches 5 at d; e would make 6, so the break is
// written before the pending "de", and the space stays on the first line.
void FontSystem::wrapStringFancy(const wchar_t* text, float width, wchar_t* out, int capacity) {
  if (out == nullptr || capacity <= 0) return;
  int written = 0;
  auto put = [&](wchar_t c) {
    // Drops what does not fit, so a place for the terminator remains.
    if (written < capacity - 1) out[written++] = c;
  };
  if (text == nullptr) {
    out[0] = L'\0';
    return;
  }
  Typeface* typeface = m_typeface;
  MarkupState state;
  float lineWidth = 0.0f, wordWidth = 0.0f;
  int pending = 0;
  auto copyPending = [&](int end) {
    for (; pending < end; ++pending) put(text[pending]);
  };
  int i = 0;
  while (text[i] != L'\0' && capacity - written >= 3) {
    const wchar_t c = text[i];
    if (c == L' ') {
      copyPending(i);
      // Without a glyph for the space, pending stays on it: it adds no width and is copied along
      // with the next word.
      const Glyph* space = typeface != nullptr ? typeface->getGlyph(L' ') : nullptr;
      if (space != nullptr) {
        put(L' ');
        lineWidth += space->screenWidth;
        pending = i + 1;
      }
      wordWidth = 0.0f;
      ++i;
      continue;
    }
    if (c == L'<') {
      const int length = applyTag(text + i, state, typeface, nullptr);
      if (length != 0) {
        // Tags add no width and stay pending, so they move to the new line together with their
        // word.
        i += length;
        continue;
      }
    }
    if (c == L'\n') {
      copyPending(i);
      put(L'\n');
      pending = i + 1;
      lineWidth = wordWidth = 0.0f;
      ++i;
      continue;
    }
    const Glyph* glyph = typeface != nullptr ? typeface->getGlyph(c) : nullptr;
    if (glyph != nullptr) {
      const float w = glyph->screenWidth;
      // The test for zero lets a glyph wider than the limit stand alone on a line instead of
      // adding an empty line before it.
      if (lineWidth != 0.0f && lineWidth + w > width) {
        // Both sums grow by the same amounts from the same start until a space resets wordWidth,
        // so exact equality means no space on this line. With width 3, "abcd" becomes "abc" and
        // "d".
        if (wordWidth == lineWidth) {
          // The word fills the whole line: it is broken here.
          copyPending(i);
          wordWidth = 0.0f;
        }
        put(L'\n');
        lineWidth = wordWidth;
      }
      lineWidth += w;
      wordWidth += w;
    }
    ++i;
  }
  copyPending(i);
  out[written] = L'\0';
}

// Copies text without its tags; capacity includes the terminator. An opening colour tag is known
// by c, an equals sign and one hex digit, and reaches to the next closing bracket. If that bracket
// is missing, the characters are kept as text.
void FontSystem::makeNotFancy(wchar_t* out, int capacity, const wchar_t* text) {
  if (out == nullptr || capacity <= 0) return;
  int written = 0;
  for (int i = 0; text != nullptr && text[i] != L'\0' && written < capacity - 1;) {
    if (text[i] == L'<') {
      if (isC(text[i + 1]) && text[i + 2] == L'=' && isHex(text[i + 3])) {
        int end = i + 4;
        while (text[end] != L'\0' && text[end] != L'>') ++end;
        if (text[end] == L'>') {
          i = end + 1;
          continue;
        }
      } else {
        bool skipped = false;
        for (const wchar_t* tag : fancySkipStrings) {
          int n = 0;
          while (tag[n] != L'\0' && text[i + n] != L'\0' &&
                 std::towlower(static_cast<wint_t>(text[i + n])) == static_cast<wint_t>(tag[n]))
            ++n;
          // The whole entry matched. If the text ends first, the loop stops at its terminator and
          // tag[n] is not yet zero.
          if (tag[n] == L'\0') {
            i += n;
            skipped = true;
            break;
          }
        }
        if (skipped) continue;
      }
    }
    out[written++] = text[i++];
  }
  out[written] = L'\0';
}
