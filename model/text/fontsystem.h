#pragma once
// FontSystem: the one text drawer. It keeps the loaded bitmap fonts by name, the current font,
// typeface, colour, justification and drop shadow, and puts text on the screen two ways:
// printing a string at once, or compiled labels, laid out once and drawn every frame inside a
// clip rectangle. Text with markup (colour and style tags), measuring, wrapping and stripping
// tags are here too (fontmarkup.cpp).
//
// Positions are screen units: x 0 at the left to 1 at the right, y 0 at the bottom to 1 at the
// top, under the projection `setAll(true)` sets (or the rectangle of an open `Draw::begin2D`).
// A string starts at the lower left corner of its first glyph; a further line lies one line
// height lower.
//
// Failures: a font file that cannot be loaded makes `loadBitmapFont` answer false with a
// message (once per file); bad label indices do nothing and trace once. Main thread only.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "model/text/compiledtext.h"
#include "render/core.h"
#include "render/rgltypes.h"

class BitmapFont;
class Typeface;

namespace ClipRectNamespace {

/// A screen rectangle that text is clipped to while it is drawn.
class ClipRect : public Core {
 public:
  ClipRect() = default;
  void Set(float left, float top, float right, float bottom);
  /// Sets the scissor box from the viewport (nearest pixels; empty when the rectangle is
  /// inverted) and turns the scissor test on, keeping its former state.
  void ClipBegin();
  /// Puts the scissor test back as ClipBegin found it.
  void ClipEnd();

  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  bool savedScissor = false;
};

}  // namespace ClipRectNamespace

class FontSystem : public Core {
 public:
  enum Style { Normal = 0, Bold = 1, Italic = 2, Underline = 3 };
  /// 0: x is the left end, 1: the right end, 2: the centre.
  using Justification = int;
  using FontNameMap = std::map<std::string, std::string>;

  struct Label {
    CompiledText text;
    bool dropShadow = false;
    CompiledText shadowText;
    ClipRectNamespace::ClipRect clip;
  };

  FontSystem() = default;
  ~FontSystem() override;

  /// Creates the instance through the render core's constructor; true when created.
  static bool Startup();
  /// Destroys the instance (its fonts and labels); true.
  static bool Shutdown();
  static FontSystem* instance() { return s_instance; }
  static const char* const s_defaultFilename;

  // ---- fonts ----
  /// True when the font is available afterwards. A file that cannot be loaded answers false
  /// with a message, and later calls for it answer false without trying again.
  bool loadBitmapFont(const char* name);
  /// Keeps a copy of the name-to-file map (null: none) and frees all fonts.
  void setFontNameMap(const FontNameMap* map);
  void freeBitmaps();
  void setResolution(int width, int height);
  bool setFont(const char* name);
  bool setFont(const std::string& name);
  bool setStyle(Style style);

  // ---- settings ----
  void setColour(const vector4& colour) { m_colour = colour; }
  void setColour(float r, float g, float b, float a) { m_colour = vector4(r, g, b, a); }
  void setShadowColour(const vector4& colour) { m_shadowColour = colour; }
  void setShadowColour(float r, float g, float b, float a) { m_shadowColour = vector4(r, g, b, a); }
  void setDropShadow(bool on) { m_dropShadow = on; }
  void setDropShadowOffset(float dx, float dy) {
    m_shadowDx = dx;
    m_shadowDy = dy;
  }
  void setJustification(Justification justification) { m_justification = justification; }
  /// true saves the settings, false restores them if they were ever saved.
  void stateSaver(bool save);
  void resetStatCount() { m_statCount = 0; }
  float getFontHeight() const;

  // ---- render state ----
  /// Sets up (true) or restores (false) the render state for text; nested calls count, so
  /// only the outermost pair changes anything.
  void setAll(bool on);
  void setProjection(bool on, float unused = 0.0f);

  // ---- printing ----
  void print(float x, float y, const wchar_t* text);
  void print(float x, float y, const char* text);

  // ---- labels ----
  uint32_t labelCreate();
  void labelDestroy(uint32_t index);
  /// clip: left, top, right, bottom.
  void compile(uint32_t index, float x, float y, const vector4& clip, const wchar_t* text);
  void print(uint32_t index);

  // ---- markup, measuring, wrapping ----
  void compileFancy(uint32_t index, float x, float y, const vector4& clip, const wchar_t* text);
  void getPrintSize(const wchar_t* text, float* width, float* height);
  void getPrintSize(const char* text, float* width, float* height);
  void getSubStringPrintSize(const wchar_t* text, int count, float* width, float* height);
  void getPrintFancySize(const wchar_t* text, float* width, float* height);
  void getPrintCharOffset(const wchar_t* text, int index, float* x);
  void getPrintFancyCharOffset(const wchar_t* text, int index, float* x, float* y);
  void wrapStringFancy(const wchar_t* text, float width, wchar_t* out, int capacity);
  void makeNotFancy(wchar_t* out, int capacity, const wchar_t* text);
  /// A colour tag at text ("<c=rrggbb>" or "</c>"): its length, or 0. colour gets the tag's
  /// colour (alpha from the font system's colour); closing is set for "</c>".
  int parseColour(const wchar_t* text, vector4& colour, bool& closing) const;
  /// A style tag at text: its length, or 0. typeface gets the font's typeface of an opening
  /// tag (null when the font lacks the style); closing is set for "</x>".
  int parseStyle(const wchar_t* text, Typeface*& typeface, bool& closing) const;

  static const wchar_t* const fancySkipStrings[7];

  // ---- state, for callers and tests ----
  BitmapFont* currentFont() const { return m_font; }
  Typeface* currentTypeface() const { return m_typeface; }
  const vector4& colour() const { return m_colour; }
  Style style() const { return m_style; }
  Justification justification() const { return m_justification; }
  int resolutionWidth() const { return m_resolutionWidth; }
  int resolutionHeight() const { return m_resolutionHeight; }
  /// The font filed under name, or null.
  BitmapFont* findFont(const std::string& name) const;
  std::size_t labelCount() const { return m_labels.size(); }
  const Label* label(uint32_t index) const;

 private:
  bool labelValid(uint32_t index, const char* operation);
  /// x moved by the justification for a string of up to 2048 characters.
  float justify(float x, const wchar_t* text);
  vector4 shadowColourFor(const vector4& colour) const;
  // The tags of one string: the typefaces and colours before each open tag.
  struct MarkupState {
    std::vector<Typeface*> typefaces;
    std::vector<vector4> colours;
  };
  /// A tag at text: its length (0: none); applies it to typeface and, when colour is given,
  /// to the colour.
  int applyTag(const wchar_t* text, MarkupState& state, Typeface*& typeface, vector4* colour) const;
  /// Calls visit(character, typeface) for each character of up to limit characters of text
  /// outside its tags (a tag counts its characters), the tags switching the typeface.
  template <class Visit>
  void walkMarkup(const wchar_t* text, int limit, Visit&& visit) const;
  /// Empties the label's texts and records the drop shadow and clip; the label.
  Label& resetLabel(uint32_t index, const vector4& clip);

  static FontSystem* s_instance;

  std::map<std::string, BitmapFont*> m_fonts;
  FontNameMap m_nameMap;
  bool m_hasNameMap = false;
  std::set<std::string> m_failedFiles;  // lower case
  uint32_t m_statCount = 0;
  int m_resolutionWidth = 800, m_resolutionHeight = 600;
  BitmapFont* m_font = nullptr;
  Typeface* m_typeface = nullptr;
  vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
  Style m_style = Normal;
  Justification m_justification = 0;
  bool m_dropShadow = false;
  vector4 m_shadowColour{0.0f, 0.0f, 0.0f, 1.0f};
  float m_shadowDx = 0.0f, m_shadowDy = 0.0f;

  struct Saved {
    BitmapFont* font = nullptr;
    Typeface* typeface = nullptr;
    vector4 colour;
    Style style = Normal;
    Justification justification = 0;
    bool dropShadow = false;
    vector4 shadowColour;
    float shadowDx = 0.0f, shadowDy = 0.0f;
  };
  bool m_saved = false;
  Saved m_savedState;

  matrix4 m_savedProjection;
  int m_setAllDepth = 0;
  bool m_savedBlend = false;
  TextureMode m_savedUnitMode = modulateMode;
  unsigned int m_savedSrcBlend = 0, m_savedDestBlend = 0;
  bool m_savedDepth = false, m_savedCull = false, m_savedLighting = false, m_savedTexture0 = false;

  std::string m_currentFontName;
  std::vector<Label> m_labels;
  std::vector<bool> m_labelLive;
  std::vector<uint32_t> m_freeLabels;
  bool m_badLabelTraced = false;
};
