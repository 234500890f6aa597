#pragma once
// Bitmap fonts: a compiled font file (".qcf") holds typefaces, each one style drawn for one
// design screen width, with its page textures and the rectangle of every glyph on them.
// `BitmapFont` loads a file and keeps, per style, the typeface of the largest standard width
// not above the screen's; `Typeface` answers glyphs and sizes and lays out glyph quads (the
// drawing itself is in fontsystem.cpp); `TypefaceExtended` builds glyphs from a system font
// through `FontGlyphRenderer`, which is empty here, so it serves as the stand-by typeface of
// a font whose file holds no usable style.
//
// Sizes are in pixels of the page and in screen units (fractions of the screen). Bad files are
// outside input: what cannot be read ends the reading of its form, keeping what was read;
// `BitmapFont::load` answers false (with a message) for a file that cannot be opened or holds
// no typeface. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/math/vector.h"
#include "model/text/compiledtext.h"
#include "render/rectanglepacker.h"

class IFF;
class IFFChunk;
class Texture;
struct rndTable;

/// The standard design screen widths, ended by 0.
extern const int g_standardResolution[8];
/// The largest standard width not above width; 640 below them all.
int getStandardResolution(int width);

/// One glyph of a typeface.
struct Glyph {
  wchar_t code = 0;
  int32_t page = 0;
  uint32_t x = 0, y = 0, width = 0, height = 0;  ///< pixels of the page
  float textureX = 0.0f, textureY = 0.0f, textureWidth = 0.0f, textureHeight = 0.0f;
  float screenWidth = 0.0f, screenHeight = 0.0f;  ///< screen units
};

class Typeface {
 public:
  /// An empty typeface; every constructor sets the class-wide screen size.
  Typeface(float screenWidth, float screenHeight);
  /// Releases the page textures.
  virtual ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  /// A glyph the table lacks, for a screen of width x height pixels; none here.
  virtual const Glyph* buildGlyph(wchar_t c, unsigned int width, unsigned int height);

  /// Reads the FORM "TYPE" the reader is in; fileName names the file in traces. True.
  bool load(IFF* iff, const std::string& fileName = std::string());

  /// The stored glyph, a built one, or the "?" glyph (not stored under c); null without any.
  const Glyph* getGlyph(wchar_t c);
  /// The summed glyph widths of up to count characters (the terminator ends earlier), and
  /// the typeface height.
  void getPrintSize(float& width, float& height, const wchar_t* text, int count);
  float getHeight() const { return m_height; }
  /// Stores a copy under its code (replacing one), raises the height; the stored glyph.
  const Glyph* addGlyph(const Glyph& glyph);
  /// Appends a page; the typeface holds one reference.
  void addTexture(Texture* texture);

  const std::string& getName() const { return m_name; }
  void setName(const std::string& name) { m_name = name; }
  const std::vector<Texture*>& getPages() const { return m_pages; }
  std::size_t glyphCount() const { return m_glyphs.size(); }

  /// Appends the glyph quads of up to count characters at (x, y) in colour to text.
  void compile(CompiledText& out, float x, float y, const vector4& colour, const wchar_t* text, int count);
  /// Draws up to count characters at (x, y) in colour at once.
  void print(rndTable* gl, float x, float y, const vector4& colour, const wchar_t* text, int count);
  /// Draws this typeface's part of a compiled text: a bind per page, a colour per list.
  void print(rndTable* gl, const CompiledText::PageMap& pages);

  static float ms_screenWidth;
  static float ms_screenHeight;

  // Chunk handlers of the FORM "TYPE" and its FORM "IMAG"; context 1 is the typeface.
  static int handleTYPE_NAME(IFF* iff, IFFChunk* chunk, void* context1, void* context2);
  static int handleTYPE_ATTR(IFF* iff, IFFChunk* chunk, void* context1, void* context2);
  static int handleTYPE_IMAG(IFF* iff, IFFChunk* chunk, void* context1, void* context2);
  static int handleTYPE_GLPH(IFF* iff, IFFChunk* chunk, void* context1, void* context2);
  static int handleIMAG_NAME(IFF* iff, IFFChunk* chunk, void* context1, void* context2);
  static int handleIMAG_ATTR(IFF* iff, IFFChunk* chunk, void* context1, void* context2);
  static int handleIMAG_DATA(IFF* iff, IFFChunk* chunk, void* context1, void* context2);

 protected:
  std::string m_name;
  std::vector<Texture*> m_pages;
  std::unordered_map<wchar_t, Glyph> m_glyphs;
  float m_height = 0.0f;

 private:
  // What the reading of one FORM "TYPE" keeps between its chunks: the page image being read
  // and the glyph records, placed on their pages once the form is read.
  struct Reading {
    std::string fileName;
    uint32_t imageType = 0, imageWidth = 0, imageHeight = 0, imageSize = 0;
    Texture* page = nullptr;  // the page of the FORM "IMAG" being read, until added
    std::vector<Glyph> glyphs;
  };
  void placeGlyphs(Reading& reading);
  Reading* m_reading = nullptr;
};

/// The platform glyph renderer: empty on this platform (no system fonts).
class FontGlyphRenderer {
 public:
  static FontGlyphRenderer* i();
  static const char* const CHARSET_DEFAULT;
  /// 0.
  int QueryCharSet(const char* name);
  /// 0, a valid handle; the request is kept (lastRequest).
  int NewFont(const char* face, int pointSize, bool bold, bool italic, int charSet);
  struct Request {
    std::string face;
    int pointSize = 0;
    bool bold = false, italic = false;
    int charSet = 0;
  };
  /// The last font asked of NewFont.
  const Request& lastRequest() const { return m_lastRequest; }
  void DeleteFont(int handle);
  /// False: nothing is rendered.
  bool BuildGlyphImage(int handle, wchar_t c, uint8_t* buffer);

 private:
  Request m_lastRequest;
};

/// A typeface whose glyphs a system font renders on first use into 256 x 256 alpha pages.
class TypefaceExtended : public Typeface {
 public:
  TypefaceExtended(float screenWidth, float screenHeight);
  ~TypefaceExtended() override;

  const Glyph* buildGlyph(wchar_t c, unsigned int width, unsigned int height) override;
  /// The pixel size the system font needs for c; false when it cannot say (always here).
  virtual bool queryLetterSize(wchar_t c, unsigned int& width, unsigned int& height);
  /// Asks the glyph renderer for the font; true unless it answers -1.
  bool SetSystemFont(const char* face, int pointSize, bool bold, bool italic, int charSet);

 protected:
  /// Renders c into buffer (width x height bytes); the glyph renderer's answer.
  virtual bool buildImage(wchar_t c, uint8_t* buffer);

 private:
  std::vector<std::unique_ptr<RectanglePacker>> m_packers;
  int m_systemFont = -1;
};

class BitmapFont {
 public:
  BitmapFont() = default;
  /// Deletes every typeface it holds, once.
  ~BitmapFont();
  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  /// Reads the file for a screen of screenWidth x screenHeight pixels. False, with a message
  /// naming the file, when the file cannot be opened or holds no typeface: the font then has
  /// no typefaces of the file.
  bool load(const char* fileName, int screenWidth, int screenHeight);

  Typeface* getNormalTypeface();
  Typeface* getBoldTypeface();
  Typeface* getItalicTypeface();
  Typeface* getUnderlineTypeface();
  bool hasNormal() const { return m_normal != nullptr; }
  bool hasBold() const { return m_bold != nullptr; }
  bool hasItalic() const { return m_italic != nullptr; }
  bool hasUnderline() const { return m_underline != nullptr; }
  const std::string& getFilename() const { return m_fileName; }
  const std::string& getFontName() const { return m_fontName; }
  void setFontName(const std::string& name) { m_fontName = name; }
  int getResolution() const { return m_resolution; }
  /// The typeface of that name kept after loading, or null.
  Typeface* findTypeface(const std::string& name) const;
  std::size_t typefaceCount() const { return m_typefaces.size(); }
  /// Whether the last load found its file.
  bool wasOpened() const { return m_opened; }

  /// The typeface "<style>_<R>" for the chosen resolution or the nearest lower standard one.
  Typeface* findBestTypeface(const char* style);
  /// A system-font typeface from the file name's face, size and character set; null on failure.
  Typeface* createExtended(bool bold, bool italic, bool underline);

  static int handleFONT(IFF* iff, IFFChunk* chunk, void* context1, void* context2);
  static int handleFONT_NAME(IFF* iff, IFFChunk* chunk, void* context1, void* context2);
  static int handleFONT_ATTR(IFF* iff, IFFChunk* chunk, void* context1, void* context2);
  static int handleFONT_TYPE(IFF* iff, IFFChunk* chunk, void* context1, void* context2);

  /// The window size new typefaces take; a test seam (0 x 0: the window's own size).
  static void setWindowSizeForTests(int width, int height);

 private:
  std::map<std::string, Typeface*> m_typefaces;
  std::vector<std::unique_ptr<Typeface>> m_extended;  // system-font typefaces, owned
  std::string m_fileName;
  std::string m_fontName;
  int m_resolution = 640;
  bool m_opened = false;
  Typeface* m_normal = nullptr;
  Typeface* m_bold = nullptr;
  Typeface* m_italic = nullptr;
  Typeface* m_underline = nullptr;
  // Reading state of load.
  bool m_wantBold = false, m_wantItalic = false, m_wantUnderline = false;
  float m_windowWidth = 0.0f, m_windowHeight = 0.0f;
};
