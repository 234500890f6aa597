/*
 * Stands in for the interface's font, sound and rendering views, so that tests can work with exact
 * sizes and read back what was asked of them. The font and sound fakes put themselves in place
 * through setInstance when constructed and restore the previous instance when destroyed, so nested
 * fakes must end in reverse order. The font measures by counting characters, and TagLength holds
 * the one markup rule that its fancy measuring, wrapping and stripping share. RecordingProxy
 * copies the vertices it is given, so its calls can be checked after the caller's arrays are gone.
 */
#pragma once
// Fakes for the interface's drawing layer: a font system with a fixed advance per character
// and a fixed line height that records what it is asked, a sound manager that records what
// plays, a text with set fields, a renderer proxy that records the shapes it receives and one
// that only counts them.

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/rgltypes.h"
#include "ui/render/fontview.h"
#include "ui/render/soundview.h"
#include "ui/render/textstyle.h"
#include "ui/render/uifont.h"
#include "ui/render/uirenderproxy.h"

namespace vr2test {

/// Installs itself as the font system for its lifetime.
class FakeFont final : public UIFontView {
 public:
  static constexpr float kAdvance = 0.01f;      ///< 8 virtual pixels
  static constexpr float kLineHeight = 0.025f;  ///< 15 virtual pixels
  /// n advances, as the nearest float to n times 8 virtual pixels.
  static float Advances(size_t n) { return 8.0f * static_cast<float>(n) / 800.0f; }
  // One division rounds once, where adding kLineHeight n times could drift. Two lines give 30 /
  // 600 = 0.05.
  static float Lines(size_t n) { return 15.0f * static_cast<float>(n) / 600.0f; }

  struct Label {
    float x = 0.0f, y = 0.0f;
    vector4 clip;
    std::wstring text;
    bool fancy = false;
    // How often store has filled this label; labelDestroy sets it back to 0.
    int compiles = 0;
  };

  FakeFont() { m_previous = setInstance(this); }
  ~FakeFont() override { setInstance(m_previous); }
  FakeFont(const FakeFont&) = delete;
  FakeFont& operator=(const FakeFont&) = delete;

  /// The length of a markup tag starting at i, or 0.
  static size_t TagLength(const std::wstring& s, size_t i) {
    if (s[i] != L'<') return 0;
    size_t end = s.find(L'>', i);
    // The closing bracket may stand at most 10 characters after the opening one. "<b>" gives 3,
    // while a '<' whose '>' is missing or farther away gives 0 and so counts as ordinary text.
    return end == std::wstring::npos || end - i > 10 ? 0 : end - i + 1;
  }

  /// Where the laid-out text stands after its first count characters, markup taking no room.
  struct Position {
    // widest is the longest column reached on any line so far, so it survives the reset of column
    // at a newline.
    size_t column = 0, line = 0, widest = 0;
  };
  static Position Walk(const std::wstring& text, size_t count) {
    Position p;
    for (size_t i = 0; i < text.size() && i < count; ++i) {
      if (size_t tag = TagLength(text, i)) {
        // The loop's own ++i takes the last step past the tag.
        i += tag - 1;
      } else if (text[i] == L'\n') {
        ++p.line;
        p.column = 0;
      } else {
        p.widest = std::max(p.widest, ++p.column);
      }
    }
    return p;
  }

  unsigned long labelCreate() override {
    // A label's number is its position in labels. That is why labelDestroy blanks the entry
    // instead of erasing it: erasing would renumber the labels after it.
    labels.push_back({});
    return labels.size() - 1;
  }
  void labelDestroy(unsigned long label) override { labels.at(label) = {}; }
  void compile(unsigned long label, float x, float y, const vector4& clip, const std::wstring& text) override {
    store(label, x, y, clip, text, false);
  }
  void compileFancy(unsigned long label, float x, float y, const vector4& clip, const std::wstring& text) override {
    store(label, x, y, clip, text, true);
  }
  void print(unsigned long label) override { log.push_back("print label " + std::to_string(label)); }
  void print(float, float, const char* text) override { log.push_back(std::string("print ") + text); }

  float getFontHeight() override { return kLineHeight; }
  void getPrintSize(const std::wstring& text, float& w, float& h) override {
    // Plain measuring counts tag characters and newlines like any others and reports a single
    // line; only the fancy variants interpret them.
    w = Advances(text.size());
    h = kLineHeight;
  }
  void getSubStringPrintSize(const std::wstring& text, size_t count, float& w, float& h) override {
    w = Advances(std::min(count, text.size()));
    h = kLineHeight;
  }
  void getPrintFancySize(const std::wstring& text, float& w, float& h) override {
    Position end = Walk(text, text.size());
    w = Advances(end.widest);
    // line counts the newlines passed, so even an empty text is one line high.
    h = Lines(end.line + 1);
  }
  void getPrintCharOffset(const std::wstring&, long index, float& x) override {
    x = Advances(static_cast<size_t>(index));
  }
  void getPrintFancyCharOffset(const std::wstring& text, long index, float& x, float& y) override {
    // A negative index is taken as the start of the text. Without the clamp the cast would make it
    // a huge count and the answer would be the end of the text.
    Position at = Walk(text, static_cast<size_t>(std::max(0L, index)));
    x = Advances(at.column);
    y = Lines(at.line);
  }
  // Breaks greedily: a word that does not fit moves whole to a new line, and one wider than a line
  // is split between characters. The space before a moved word stays on the old line, so at a
  // width of 0.035 the text "ab cd" becomes "ab \ncd": after the space line is 0.03, and the
  // word's 0.02 would exceed the width.
  void wrapStringFancy(const std::wstring& source, float width, wchar_t* out, unsigned long capacity) override {
    wrapCapacities.push_back(capacity);
    size_t o = 0;
    float line = 0.0f;
    auto put = [&](wchar_t c) {
      // Stops while two places are still free, so the terminator written at the end has room. A
      // capacity of 5 takes three characters.
      if (capacity - o < 3) return false;
      out[o++] = c;
      return true;
    };
    for (size_t i = 0; i < source.size();) {
      wchar_t c = source[i];
      if (c == L'\n' || c == L' ') {
        if (!put(c)) break;
        line = c == L'\n' ? 0.0f : line + kAdvance;
        ++i;
        continue;
      }
      size_t end = i;
      float word = 0.0f;
      while (end < source.size() && source[end] != L' ' && source[end] != L'\n') {
        // Tags are stepped over without adding to word, so markup does not push a word onto the
        // next line.
        if (size_t tag = TagLength(source, end)) {
          end += tag;
        } else {
          word += kAdvance;
          ++end;
        }
      }
      // The test for line > 0 keeps a word that already starts a line from getting an empty line
      // before it, even when it is too wide.
      if (line > 0.0f && line + word > width) {
        if (!put(L'\n')) break;
        line = 0.0f;
      }
      bool full = false;
      for (; i < end && !full; ++i) {
        if (size_t tag = TagLength(source, i)) {
          // Tag characters are copied without advancing line, so no newline is ever put inside a
          // tag.
          for (size_t k = 0; k < tag && !full; ++k) full = !put(source[i + k]);
          i += tag - 1;
          continue;
        }
        // The small tolerance absorbs the rounding of the repeated additions, so that a word
        // filling the width exactly is not split before its last character.
        if (line > 0.0f && line + kAdvance > width + 1e-6f) {
          full = !put(L'\n');
          line = 0.0f;
        }
        if (!full) full = !put(source[i]);
        line += kAdvance;
      }
      if (full) break;
    }
    out[o] = L'\0';
  }
  void makeNotFancy(wchar_t* out, unsigned int size, const wchar_t* text) override {
    std::wstring s(text), r;
    for (size_t i = 0; i < s.size(); ++i) {
      if (size_t tag = TagLength(s, i))
        i += tag - 1;
      else
        r += s[i];
    }
    // size counts the terminator too, so a size of 4 keeps at most three characters. It must be at
    // least 1, as the subtraction is unsigned.
    size_t n = std::min<size_t>(r.size(), size - 1);
    std::copy_n(r.begin(), n, out);
    out[n] = L'\0';
  }

  void setAll(bool on) override { log.push_back(on ? "setAll 1" : "setAll 0"); }
  void stateSaver(bool save) override { log.push_back(save ? "stateSaver 1" : "stateSaver 0"); }
  void setColour(float r, float g, float b, float a) override { colour = {r, g, b, a}; }
  void setJustification(int j) override { justification = j; }
  void setStyle(int s) override { style = s; }
  void setDropShadow(bool on) override { dropShadow = on; }
  void setDropShadowOffset(float dx, float dy) override { shadowOffset = {dx, dy, 0.0f, 0.0f}; }
  void setShadowColour(float r, float g, float b, float a) override { shadowColour = {r, g, b, a}; }
  // A font loads unless the test has put its name into unloadable.
  bool loadBitmapFont(const std::string& name) override { return unloadable.count(name) == 0; }
  void setFont(const char* name) override {
    font = name;
    log.push_back(std::string("setFont ") + name);
  }

  std::vector<Label> labels;
  std::vector<std::string> log;
  std::vector<unsigned long> wrapCapacities;
  std::set<std::string> unloadable;
  // The -1 values lie outside the range of a colour, so a test can tell a colour that was never
  // set from one set to black.
  vector4 colour{-1.0f, -1.0f, -1.0f, -1.0f};
  vector4 shadowColour{-1.0f, -1.0f, -1.0f, -1.0f};
  vector4 shadowOffset{-1.0f, -1.0f, 0.0f, 0.0f};
  int style = -1, justification = -1;
  bool dropShadow = true;
  std::string font = "previous";

 private:
  void store(unsigned long label, float x, float y, const vector4& clip, const std::wstring& text, bool fancy) {
    Label& l = labels.at(label);
    // The new value is built in full before it is assigned, so l.compiles still reads the old
    // count here and compiling a label again raises it.
    l = {x, y, clip, text, fancy, l.compiles + 1};
  }
  UIFontView* m_previous = nullptr;
};

/// Installs itself as the sound manager for its lifetime; patches are numbered by load.
class FakeSound final : public UISoundView {
 public:
  FakeSound() { m_previous = setInstance(this); }
  ~FakeSound() override { setInstance(m_previous); }
  FakeSound(const FakeSound&) = delete;
  FakeSound& operator=(const FakeSound&) = delete;

  PatchID LoadPatch(const char* file) override {
    loaded.push_back(file);
    // The first load gets 0, and loading the same file again gives a new number.
    return static_cast<PatchID>(loaded.size() - 1);
  }
  long PlayPatch(PatchID patch) override {
    // Records the file name rather than the number. A patch number that was never handed out makes
    // at() throw.
    played.push_back(loaded.at(static_cast<size_t>(patch)));
    return nextHandle;
  }
  void SetSoundVolume(long handle, float volume) override { volumes.push_back({handle, volume}); }

  std::vector<std::string> loaded, played;
  std::vector<std::pair<long, float>> volumes;
  // Each play answers this same handle until the test changes it.
  long nextHandle = 7;

 private:
  UISoundView* m_previous = nullptr;
};

// GetWrappedText hands out whatever the test stored in wrapped, as no wrapping happens here. The
// text and font getters return references into this object, so it must outlive their use.
struct FakeText final : UI::TextStyleView {
  const std::wstring& GetWrappedText() const override { return wrapped; }
  const std::string& GetFont() const override { return font; }
  Color_4b GetColor() const override { return color; }
  bool GetDropShadow() const override { return dropShadow; }
  unsigned long GetHAlign() const override { return hAlign; }
  unsigned long GetVAlign() const override { return vAlign; }

  std::wstring wrapped;
  std::string font = "body";
  Color_4b color{255, 128, 0, 255};
  bool dropShadow = false;
  unsigned long hAlign = 0, vAlign = 0;
};

/// Records what reaches the renderer.
class RecordingProxy final : public UIRenderProxy {
 public:
  struct Call {
    std::string op;  ///< "quad", "tex quad", "shader quad", "line", "text", "clip", "noclip", ...
    // A line fills the first two, a quad all four.
    FatVertex v[4];
    Texture* texture = nullptr;
    vector4 clip;
  };
  void RenderBegin() override { add("begin"); }
  void RenderEnd() override { add("end"); }
  void RenderQuad(FatVertex* v) override { add("quad", v, 4); }
  void RenderQuad(FatVertex* v, Texture* t) override { add("tex quad", v, 4).texture = t; }
  void RenderQuad(FatVertex* v, Texture* t, ShaderType) override { add("shader quad", v, 4).texture = t; }
  void RenderText(const UI::TextStyleView&, unsigned long) override { add("text"); }
  void RenderText(float, float, const char*, UIText&) override { add("char text"); }
  void RenderLine(FatVertex* v) override { add("line", v, 2); }
  void RenderCustom(const UICustom*) override { add("custom"); }
  void EnableClipping(const vector4& r) override { add("clip").clip = r; }
  void DisableClipping() override { add("noclip"); }

  /// The calls of op only.
  std::vector<Call> Of(const std::string& op) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
  // The names alone, for comparing a whole sequence of calls at once.
  std::vector<std::string> Ops() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.op);
    return out;
  }

  std::vector<Call> calls;

 private:
  // The returned reference points into calls and holds only until the next add, which may move the
  // elements. The callers set the texture or clip through it at once.
  Call& add(const char* op, const FatVertex* v = nullptr, int n = 0) {
    calls.push_back({op, {}, nullptr, {}});
    for (int i = 0; i < n; ++i) calls.back().v[i] = v[i];
    return calls.back();
  }
};

/// Counts what it is given and keeps one vertex, so that nothing is optimised away.
class CountingProxy final : public UIRenderProxy {
 public:
  void RenderBegin() override {}
  void RenderEnd() override {}
  void RenderQuad(FatVertex* v) override { take(v); }
  void RenderQuad(FatVertex* v, Texture*) override { take(v); }
  void RenderQuad(FatVertex* v, Texture*, ShaderType) override { take(v); }
  void RenderText(const UI::TextStyleView&, unsigned long) override {}
  void RenderText(float, float, const char*, UIText&) override {}
  void RenderLine(FatVertex* v) override { take(v); }
  void RenderCustom(const UICustom*) override {}
  void EnableClipping(const vector4&) override { ++clips; }
  void DisableClipping() override {}

  // Quads and lines raise primitives, clips counts EnableClipping alone, and text and custom calls
  // change neither.
  long primitives = 0, clips = 0;
  float sum = 0.0f;

 private:
  void take(const FatVertex* v) {
    ++primitives;
    sum += v[2].position[0];
  }
};

}  // namespace vr2test
