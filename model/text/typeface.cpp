/*
 * Loads bitmap fonts from nested IFF chunks and serves glyphs with texture coordinates and screen
 * sizes. BitmapFont::load parses the file into typefaces, one per TYPE form, then keeps those
 * whose style and resolution suit the screen. Within a typeface the chunk handlers share a Reading
 * object, reached through m_reading, that collects image data and glyph rectangles until
 * placeGlyphs turns them into finished glyphs. A style that was not taken from the file is made on
 * request as a TypefaceExtended, which builds glyphs one at a time on pages it packs itself.
 */
#include "model/text/typeface.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/iff.h"
#include "platform/platinterface.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"

const int g_standardResolution[8] = {640, 800, 1024, 1280, 1600, 1920, 2048, 0};

// Answers the largest table entry not above width, so 1366 gives 1280. A width below 640 still
// gives 640, as best starts there.
int getStandardResolution(int width) {
  int best = g_standardResolution[0];
  for (int i = 0; g_standardResolution[i] != 0; ++i)
    if (g_standardResolution[i] <= width) best = g_standardResolution[i];
  return best;
}

// Static, so all typefaces share one screen size, the one given to the latest constructor call.
// Glyph screen sizes are fractions of it, so it must not be zero when glyphs are placed.
float Typeface::ms_screenWidth = 0.0f;
float Typeface::ms_screenHeight = 0.0f;

namespace {

constexpr uint32_t kNAME = IFFId("NAME");
constexpr uint32_t kATTR = IFFId("ATTR");
constexpr uint32_t kIMAG = IFFId("IMAG");
constexpr uint32_t kDATA = IFFId("DATA");
constexpr uint32_t kGLPH = IFFId("GLPH");
constexpr uint32_t kFONT = IFFId("FONT");
constexpr uint32_t kTYPE = IFFId("TYPE");
constexpr uint32_t kExtendedPage = 256;

int s_testWindowWidth = 0;
int s_testWindowHeight = 0;

// The largest page side the renderer takes; without an answer, a generous bound.
uint32_t textureLimit() {
  rndTable* gl = Core::getTable();
  int limit = 0;
  if (gl != nullptr && gl->getInteger != nullptr) gl->getInteger(maxTextureSize, limit);
  return limit > 0 ? static_cast<uint32_t>(limit) : 8192u;
}

Texture* newPage() {
  TextureRegistry* registry = TextureRegistry::instance();
  return registry->createBlank(registry->genTextureName().c_str(), texture2DTarget, true, "def");
}

void setPageSampling(Texture* page) {
  page->setFilter(nearestFilter, nearestFilter);
  page->setWrap(clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
}

}  // namespace

// ---- Typeface -----------------------------------------------------------------------------

Typeface::Typeface(float screenWidth, float screenHeight) {
  ms_screenWidth = screenWidth;
  ms_screenHeight = screenHeight;
}

Typeface::~Typeface() {
  for (Texture* page : m_pages)
    if (page != nullptr) page->release();
}

const Glyph* Typeface::buildGlyph(wchar_t, unsigned int, unsigned int) { return nullptr; }

// Known glyphs come from the map; a missing one is offered to buildGlyph, which files what it
// builds so that the next lookup finds it. If that fails, the glyph of '?' stands in, and a
// typeface without one answers null, so callers must check.
const Glyph* Typeface::getGlyph(wchar_t c) {
  auto it = m_glyphs.find(c);
  if (it != m_glyphs.end()) return &it->second;
  const Glyph* built = buildGlyph(c, static_cast<unsigned int>(ms_screenWidth), static_cast<unsigned int>(ms_screenHeight));
  if (built != nullptr) return built;
  it = m_glyphs.find(L'?');
  return it != m_glyphs.end() ? &it->second : nullptr;
}

// Sums the glyph widths of at most count characters, stopping early at the terminator. The height
// is that of the tallest glyph on file, whatever the text holds, so it does not vary with the
// letters; null text gives width 0 with that height.
void Typeface::getPrintSize(float& width, float& height, const wchar_t* text, int count) {
  width = 0.0f;
  height = m_height;
  if (text == nullptr) return;
  for (int i = 0; i < count && text[i] != L'\0'; ++i)
    if (const Glyph* glyph = getGlyph(text[i])) width += glyph->screenWidth;
}

const Glyph* Typeface::addGlyph(const Glyph& glyph) {
  Glyph& stored = m_glyphs[glyph.code];
  stored = glyph;
  m_height = std::max(m_height, glyph.screenHeight);
  return &stored;
}

void Typeface::addTexture(Texture* texture) { m_pages.push_back(texture); }

bool Typeface::load(IFF* iff, const std::string& fileName) {
  Reading reading;
  reading.fileName = fileName;
  // The Reading lives on this stack frame, so m_reading is valid only until load returns, and the
  // handlers that use it must run inside the parse below.
  m_reading = &reading;
  iff->addHandler(kNAME, handleTYPE_NAME, this, nullptr, 0);
  iff->addHandler(kATTR, handleTYPE_ATTR, this, nullptr, 0);
  iff->addHandler(kIMAG, IFF_FORM, handleTYPE_IMAG, this, nullptr, 0);
  iff->addHandler(kGLPH, handleTYPE_GLPH, this, nullptr, 0);
  iff->parse();
  // Glyphs take their texture coordinates from the page they name, whatever the chunk order.
  placeGlyphs(reading);
  m_reading = nullptr;
  return true;
}

void Typeface::placeGlyphs(Reading& reading) {
  for (Glyph& glyph : reading.glyphs) {
    if (glyph.page < 0 || static_cast<std::size_t>(glyph.page) >= m_pages.size()) {
      dbTracef("Font file '%s': typeface '%s': the glyph of character %u names page %d, which it lacks; dropped",
               reading.fileName.c_str(), m_name.c_str(), static_cast<unsigned>(glyph.code), static_cast<int>(glyph.page));
      continue;
    }
    const Texture* page = m_pages[static_cast<std::size_t>(glyph.page)];
    const float pageWidth = static_cast<float>(page->getWidth());
    const float pageHeight = static_cast<float>(page->getHeight());
    // Texture values are fractions of the page, screen values fractions of the window: a glyph at
    // x 64, 16 pixels wide, on a 256-pixel page in an 800-pixel window gets textureX 0.25,
    // textureWidth 0.0625 and screenWidth 0.02.
    glyph.textureX = static_cast<float>(glyph.x) / pageWidth;
    glyph.textureY = static_cast<float>(glyph.y) / pageHeight;
    glyph.textureWidth = static_cast<float>(glyph.width) / pageWidth;
    glyph.textureHeight = static_cast<float>(glyph.height) / pageHeight;
    glyph.screenWidth = static_cast<float>(glyph.width) / ms_screenWidth;
    glyph.screenHeight = static_cast<float>(glyph.height) / ms_screenHeight;
    addGlyph(glyph);
  }
  reading.glyphs.clear();
}

int Typeface::handleTYPE_NAME(IFF*, IFFChunk* chunk, void* context1, void*) {
  auto* self = static_cast<Typeface*>(context1);
  std::string name;
  if (!chunk->read(name)) return 1;
  self->m_name = name;
  return 0;
}

int Typeface::handleTYPE_ATTR(IFF*, IFFChunk* chunk, void*, void*) {
  std::string ignored;
  return chunk->read(ignored) ? 0 : 1;
}

// Handles one page per IMAG form. The blank page is made first; handleIMAG_DATA either moves it
// into m_pages or releases it and clears reading.page in both cases, so a page still set after the
// parse has no other owner.
int Typeface::handleTYPE_IMAG(IFF* iff, IFFChunk*, void* context1, void*) {
  auto* self = static_cast<Typeface*>(context1);
  Reading& reading = *self->m_reading;
  reading.page = newPage();
  if (reading.page == nullptr) return 0;  // the form is skipped
  iff->addHandler(kNAME, handleIMAG_NAME, self, nullptr, 0);
  iff->addHandler(kATTR, handleIMAG_ATTR, self, nullptr, 0);
  iff->addHandler(kDATA, handleIMAG_DATA, self, nullptr, 0);
  const int result = iff->parse();
  if (reading.page != nullptr) {
    // No pixels were taken: the page is not the typeface's.
    reading.page->release();
    reading.page = nullptr;
  }
  return result;
}

int Typeface::handleIMAG_NAME(IFF*, IFFChunk* chunk, void*, void*) {
  std::string ignored;
  return chunk->read(ignored) ? 0 : 1;
}

// The four values wait in the Reading for handleIMAG_DATA, which uses whatever is there, so in the
// file ATTR has to come before DATA. They are not reset between the images of one typeface.
int Typeface::handleIMAG_ATTR(IFF*, IFFChunk* chunk, void* context1, void*) {
  Reading& reading = *static_cast<Typeface*>(context1)->m_reading;
  uint32_t values[4];
  if (!chunk->read(values, 4, 4)) return 1;
  reading.imageType = values[0];
  reading.imageWidth = values[1];
  reading.imageHeight = values[2];
  reading.imageSize = values[3];
  return 0;
}

int Typeface::handleIMAG_DATA(IFF* iff, IFFChunk* chunk, void* context1, void*) {
  auto* self = static_cast<Typeface*>(context1);
  Reading& reading = *self->m_reading;
  const uint32_t bytesPerPixel = reading.imageType == 0 ? 4 : reading.imageType == 1 ? 1 : 0;
  const uint32_t limit = textureLimit();
  // Computed in 64 bits because the sides are not checked yet: 65536 by 65536 at 4 bytes would
  // wrap to 0 in 32 bits. A 256 by 128 page of type 0 needs 131072 bytes.
  const uint64_t needed = uint64_t(reading.imageWidth) * reading.imageHeight * bytesPerPixel;
  const int remain = iff->chunkRemain();
  // The declared size must cover the pixels that setData takes and must not exceed what is left in
  // the chunk. remain is tested for a negative value first, because the cast would turn it into a
  // huge one.
  bool ok = bytesPerPixel != 0 && reading.imageWidth != 0 && reading.imageHeight != 0 && reading.imageWidth <= limit &&
            reading.imageHeight <= limit && reading.imageSize >= needed && remain >= 0 &&
            reading.imageSize <= static_cast<uint32_t>(remain);
  std::vector<uint8_t> pixels;
  if (ok) {
    pixels.resize(reading.imageSize);
    ok = chunk->read(pixels.data(), reading.imageSize, 1);
  }
  if (!ok) {
    dbTracef("Font file '%s': typeface '%s': page %zu (type %u, %u x %u, %u bytes) refused; the typeface ends here",
             reading.fileName.c_str(), self->m_name.c_str(), self->m_pages.size(), reading.imageType,
             reading.imageWidth, reading.imageHeight, reading.imageSize);
    reading.page->release();
    reading.page = nullptr;
    return 1;
  }
  Texture* page = reading.page;
  page->bind();
  setPageSampling(page);
  page->setData(reading.imageType == 0 ? rgba32 : alpha, 0, static_cast<int>(reading.imageWidth),
                static_cast<int>(reading.imageHeight), 1, pixels.data());
  self->addTexture(page);  // the reference createBlank counted
  reading.page = nullptr;
  return 0;
}

// Keeps the glyph with its pixel rectangle only; its page may come later in the file, so the
// coordinates wait for placeGlyphs. The six reserved words and the flag are read but not used.
int Typeface::handleTYPE_GLPH(IFF*, IFFChunk* chunk, void* context1, void*) {
  Reading& reading = *static_cast<Typeface*>(context1)->m_reading;
  uint16_t code = 0;
  int32_t page = 0;
  uint32_t rect[4];
  uint32_t reserved[6];
  bool flag = false;
  if (!chunk->read(&code, 1, 2) || !chunk->read(&page, 1, 4) || !chunk->read(rect, 4, 4) ||
      !chunk->read(reserved, 6, 4) || !chunk->read(flag))
    return 1;
  Glyph glyph;
  glyph.code = static_cast<wchar_t>(code);
  glyph.page = page;
  glyph.x = rect[0];
  glyph.y = rect[1];
  glyph.width = rect[2];
  glyph.height = rect[3];
  reading.glyphs.push_back(glyph);
  return 0;
}

// ---- the glyph renderer of this platform ---------------------------------------------------

const char* const FontGlyphRenderer::CHARSET_DEFAULT = "DEFAULT";

FontGlyphRenderer* FontGlyphRenderer::i() {
  static FontGlyphRenderer s_renderer;
  return &s_renderer;
}

int FontGlyphRenderer::QueryCharSet(const char*) { return 0; }
int FontGlyphRenderer::NewFont(const char* face, int pointSize, bool bold, bool italic, int charSet) {
  m_lastRequest = {face != nullptr ? face : "", pointSize, bold, italic, charSet};
  return 0;
}
void FontGlyphRenderer::DeleteFont(int) {}
bool FontGlyphRenderer::BuildGlyphImage(int, wchar_t, uint8_t*) { return false; }

// ---- TypefaceExtended ----------------------------------------------------------------------

TypefaceExtended::TypefaceExtended(float screenWidth, float screenHeight) : Typeface(screenWidth, screenHeight) {}

TypefaceExtended::~TypefaceExtended() {
  if (m_systemFont != -1) FontGlyphRenderer::i()->DeleteFont(m_systemFont);
}

bool TypefaceExtended::queryLetterSize(wchar_t, unsigned int&, unsigned int&) { return false; }

bool TypefaceExtended::buildImage(wchar_t c, uint8_t* buffer) {
  return FontGlyphRenderer::i()->BuildGlyphImage(m_systemFont, c, buffer);
}

bool TypefaceExtended::SetSystemFont(const char* face, int pointSize, bool bold, bool italic, int charSet) {
  m_systemFont = FontGlyphRenderer::i()->NewFont(face, pointSize, bold, italic, charSet);
  return m_systemFont != -1;
}

// Finds room for the letter on a page, draws it into a byte buffer, copies that into the texture
// and files the glyph. One page index serves both m_packers and m_pages, so the two must grow
// together.
const Glyph* TypefaceExtended::buildGlyph(wchar_t c, unsigned int screenWidth, unsigned int screenHeight) {
  unsigned int w = 0, h = 0;
  if (!queryLetterSize(c, w, h)) return nullptr;
  uint32_t x = 0, y = 0;
  std::size_t page = 0;
  for (; page < m_packers.size(); ++page)
    if (m_packers[page]->AddRectangle(w, h, x, y)) break;
  if (page == m_packers.size()) {
    Texture* texture = newPage();
    if (texture == nullptr) return nullptr;
    setPageSampling(texture);
    texture->setData(alpha, 0, kExtendedPage, kExtendedPage, 1, nullptr);
    addTexture(texture);
    m_packers.push_back(std::make_unique<RectanglePacker>(kExtendedPage, kExtendedPage));
    if (!m_packers.back()->AddRectangle(w, h, x, y)) return nullptr;
  }
  std::vector<uint8_t> buffer(std::size_t(w) * h);
  if (!buildImage(c, buffer.data())) return nullptr;
  Texture* texture = m_pages[page];
  texture->bind();
  texture->setSubData(alpha, 0, static_cast<int>(x), static_cast<int>(y), 0, static_cast<int>(w),
                      static_cast<int>(h), 1, buffer.data());
  // A texture that reports no size is taken to be kExtendedPage on that side, which is how it was
  // allocated, so the divisions below never see zero.
  const float pageWidth = static_cast<float>(texture->getWidth() > 0 ? texture->getWidth() : int(kExtendedPage));
  const float pageHeight = static_cast<float>(texture->getHeight() > 0 ? texture->getHeight() : int(kExtendedPage));
  Glyph glyph;
  glyph.code = c;
  glyph.page = static_cast<int32_t>(page);
  glyph.x = x;
  glyph.y = y;
  glyph.width = w;
  glyph.height = h;
  glyph.textureX = static_cast<float>(x) / pageWidth;
  glyph.textureY = static_cast<float>(y) / pageHeight;
  glyph.textureWidth = static_cast<float>(w) / pageWidth;
  glyph.textureHeight = static_cast<float>(h) / pageHeight;
  glyph.screenWidth = static_cast<float>(w) / static_cast<float>(screenWidth);
  glyph.screenHeight = static_cast<float>(h) / static_cast<float>(screenHeight);
  return addGlyph(glyph);
}

// ---- BitmapFont ----------------------------------------------------------------------------

void BitmapFont::setWindowSizeForTests(int width, int height) {
  s_testWindowWidth = width;
  s_testWindowHeight = height;
}

// Style pointers such as m_bold may name the same typeface as m_normal, so nothing is deleted
// through them: typefaces read from the file go with m_typefaces, those made on request with
// m_extended.
BitmapFont::~BitmapFont() {
  for (auto& entry : m_typefaces) delete entry.second;
  m_typefaces.clear();
  m_extended.clear();
}

Typeface* BitmapFont::findTypeface(const std::string& name) const {
  auto it = m_typefaces.find(name);
  return it == m_typefaces.end() ? nullptr : it->second;
}

bool BitmapFont::load(const char* fileName, int screenWidth, int screenHeight) {
  // The width is limited to that of a 4:3 picture of the same height, so a wide screen does not
  // pick oversized glyphs: 1920 by 1080 gives the smaller of 1920 and 1440, and so 1280.
  m_resolution = getStandardResolution(std::min(screenWidth, 4 * screenHeight / 3));
  // Typefaces measure in the window's pixels; without a window size, in the given ones.
  int windowWidth = s_testWindowWidth, windowHeight = s_testWindowHeight;
  if (windowWidth == 0 && windowHeight == 0 && WindowInterface::i() != nullptr) {
    windowWidth = static_cast<int>(WindowInterface::i()->getWidth());
    windowHeight = static_cast<int>(WindowInterface::i()->getHeight());
  }
  if (windowWidth <= 0 || windowHeight <= 0) {
    windowWidth = screenWidth;
    windowHeight = screenHeight;
  }
  m_windowWidth = static_cast<float>(windowWidth);
  m_windowHeight = static_cast<float>(windowHeight);
  m_fileName = fileName != nullptr ? fileName : "";
  ByteStreamProxy stream = FilePath::OpenStream(m_fileName.c_str(), SM_Read);
  m_opened = static_cast<bool>(stream);
  if (!m_opened) return false;
  IFF iff;
  iff.attach(stream.get());
  iff.addHandler(kFONT, IFF_FORM, handleFONT, this, nullptr, 0);
  // The result of the parse is not used; whether a normal typeface came out of it decides success.
  // m_opened lets a file that could not be opened be told from one without usable content.
  iff.parse();

  m_normal = findBestTypeface("Normal");
  if (m_normal == nullptr && !m_typefaces.empty()) m_normal = m_typefaces.begin()->second;
  if (m_normal == nullptr) {
    dbWarningf(1, "Error: BitmapFont::load: Could not create normal font from (%s)", m_fileName.c_str());
    return false;
  }
  // The wanted flags come from the font's ATTR chunk. A style that is not wanted or not found
  // stays null here and is made by its getter at the first request.
  if (m_wantBold) m_bold = findBestTypeface("Bold");
  if (m_wantItalic) m_italic = findBestTypeface("Italic");
  if (m_wantUnderline) m_underline = findBestTypeface("Underline");
  // Only the chosen typefaces stay; the others are deleted together with their pages. erase
  // returns the next position, so the iterator is advanced by hand only when a typeface is kept.
  for (auto it = m_typefaces.begin(); it != m_typefaces.end();) {
    Typeface* face = it->second;
    if (face == m_normal || face == m_bold || face == m_italic || face == m_underline) {
      ++it;
      continue;
    }
    delete face;
    it = m_typefaces.erase(it);
  }
  return true;
}

// Steps down the standard widths until a name matches: at 1280 with the style "Bold" it tries
// Bold_1280, Bold_1024, Bold_800 and Bold_640, then answers null. Sizes above the starting one are
// never tried.
Typeface* BitmapFont::findBestTypeface(const char* style) {
  int resolution = getStandardResolution(m_resolution);
  for (;;) {
    if (Typeface* found = findTypeface(std::string(style) + "_" + std::to_string(resolution))) return found;
    if (resolution - 1 < g_standardResolution[0]) return nullptr;
    resolution = getStandardResolution(resolution - 1);
  }
}

// Reads the font request out of the file name from the back: trailing non-digits name the
// character set, the digits before them the point size, the rest the face. "sans18greek" gives the
// face "sans", size 18 and the set "greek"; "sans18" leaves the set at the default. A name without
// digits is used whole as the face, at size 12.
Typeface* BitmapFont::createExtended(bool bold, bool italic, bool) {
  const std::string& name = m_fileName;
  std::size_t end = name.size();
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  const std::string setName = name.substr(end);
  FontGlyphRenderer* renderer = FontGlyphRenderer::i();
  int charSet = renderer->QueryCharSet(FontGlyphRenderer::CHARSET_DEFAULT);
  if (!setName.empty()) {
    const int named = renderer->QueryCharSet(setName.c_str());
    if (named != -1) charSet = named;
  }
  std::size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
  int pointSize = 12;
  if (start > 0 && start < end) {
    const std::string digits = name.substr(start, end - start);
    char* stop = nullptr;
    const long value = std::strtol(digits.c_str(), &stop, 10);
    if (stop != digits.c_str() && *stop == '\0' && value > 0 && value < 10000) pointSize = static_cast<int>(value);
  }
  const std::string face = name.substr(0, start < end ? start : name.size());
  const float width = m_windowWidth > 0.0f ? m_windowWidth : 800.0f;
  const float height = m_windowHeight > 0.0f ? m_windowHeight : 600.0f;
  auto typeface = std::make_unique<TypefaceExtended>(width, height);
  if (!typeface->SetSystemFont(face.c_str(), pointSize, bold, italic, charSet)) return nullptr;
  m_extended.push_back(std::move(typeface));
  return m_extended.back().get();
}

Typeface* BitmapFont::getNormalTypeface() {
  if (m_normal == nullptr) m_normal = createExtended(false, false, false);
  return m_normal;
}

// The outcome is kept in m_bold, so later calls return it directly, and the normal typeface stands
// in when no bold one can be made. The italic and underline getters work alike.
Typeface* BitmapFont::getBoldTypeface() {
  if (m_bold == nullptr) m_bold = createExtended(true, false, false);
  if (m_bold == nullptr) m_bold = getNormalTypeface();
  return m_bold;
}

Typeface* BitmapFont::getItalicTypeface() {
  if (m_italic == nullptr) m_italic = createExtended(false, true, false);
  if (m_italic == nullptr) m_italic = getNormalTypeface();
  return m_italic;
}

Typeface* BitmapFont::getUnderlineTypeface() {
  if (m_underline == nullptr) m_underline = createExtended(false, false, true);
  if (m_underline == nullptr) m_underline = getNormalTypeface();
  return m_underline;
}

int BitmapFont::handleFONT(IFF* iff, IFFChunk*, void* context1, void*) {
  iff->addHandler(kNAME, handleFONT_NAME, context1, nullptr, 0);
  iff->addHandler(kATTR, handleFONT_ATTR, context1, nullptr, 0);
  iff->addHandler(kTYPE, IFF_FORM, handleFONT_TYPE, context1, nullptr, 0);
  return iff->parse();
}

int BitmapFont::handleFONT_NAME(IFF*, IFFChunk* chunk, void*, void*) {
  std::string ignored;
  return chunk->read(ignored) ? 0 : 1;
}

// The flags are stored only when all fields were read. load looks at them after the parse, so ATTR
// may stand before or after the TYPE forms.
int BitmapFont::handleFONT_ATTR(IFF*, IFFChunk* chunk, void* context1, void*) {
  auto* self = static_cast<BitmapFont*>(context1);
  uint16_t ignored = 0;
  bool bold = false, italic = false, underline = false;
  if (!chunk->read(&ignored, 1, 2) || !chunk->read(bold) || !chunk->read(italic) || !chunk->read(underline)) return 1;
  self->m_wantBold = bold;
  self->m_wantItalic = italic;
  self->m_wantUnderline = underline;
  return 0;
}

int BitmapFont::handleFONT_TYPE(IFF* iff, IFFChunk*, void* context1, void*) {
  auto* self = static_cast<BitmapFont*>(context1);
  auto typeface = std::make_unique<Typeface>(self->m_windowWidth, self->m_windowHeight);
  // The typeface learns its name from its own NAME chunk, so it has to be loaded before it can be
  // filed. release then hands it to m_typefaces, whose entries the destructor deletes.
  typeface->load(iff, self->m_fileName);
  Typeface*& slot = self->m_typefaces[typeface->getName()];
  delete slot;  // a later typeface of the same name replaces the earlier
  slot = typeface.release();
  return 0;
}
