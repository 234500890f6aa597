/*
 * Turns text into textured quads, glyph by glyph. Typeface either draws them at once or adds them
 * to a label's CompiledText, grouped by typeface, texture page and colour, for drawing later.
 * FontSystem owns the loaded fonts and the labels and applies its current typeface, colour,
 * justification and shadow when text is printed or compiled. Labels point at typefaces they do not
 * own, so freeing the fonts also empties the labels. Printing sets just texture, colour and a
 * label's clipping; blending and projection come from setAll, whose on and off calls must pair up.
 */
#include "model/text/fontsystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/debug.h"
#include "model/text/draw.h"
#include "model/text/typeface.h"
#include "render/rndtable.h"
#include "render/texture.h"

FontSystem* FontSystem::s_instance = nullptr;
// Used when the name map offers no default entry, or an empty file name.
const char* const FontSystem::s_defaultFilename = "data:UI\\Font\\default.qcf";

namespace {

// The renderer draws fewer than 2048 vertices at a time; longer lists go in whole quads.
constexpr int kMaxBatchVertices = 2044;
// Characters beyond this count are not drawn.
constexpr int kMaxPrint = 2048;
// Colour is not part of the vertices: it is set with setVertexColour before a list is drawn, which
// is why lists are kept per colour.
constexpr unsigned int kQuadMask = vcPosition2 | vcUV0;

// A batch of 2044 vertices is 511 quads, so no glyph is split. A list of 3000 goes as 2044 and
// then 956; an empty list makes no call.
void drawQuads(rndTable* gl, const FatVertex* vertices, std::size_t count) {
  while (count > 0) {
    const int batch = static_cast<int>(std::min<std::size_t>(count, kMaxBatchVertices));
    gl->renderPrimitive(quadList, batch, vertices, kQuadMask);
    vertices += batch;
    count -= static_cast<std::size_t>(batch);
  }
}

FatVertex vertex(float x, float y, float u, float v) {
  FatVertex out;
  out.position[0] = x;
  out.position[1] = y;
  out.position[2] = 0.0f;
  out.position[3] = 1.0f;
  out.uv[0][0] = u;
  out.uv[0][1] = v;
  return out;
}

// The four corners of a glyph at (x, y), counter-clockwise from the lower left.
void appendQuad(std::vector<FatVertex>& out, float x, float y, const Glyph& g) {
  const float w = g.screenWidth, h = g.screenHeight;
  // Texture rows run downwards while screen y runs upwards, so the lower corners take the larger
  // texture coordinate.
  out.push_back(vertex(x, y, g.textureX, g.textureY + g.textureHeight));
  out.push_back(vertex(x + w, y, g.textureX + g.textureWidth, g.textureY + g.textureHeight));
  out.push_back(vertex(x + w, y + h, g.textureX + g.textureWidth, g.textureY));
  out.push_back(vertex(x, y + h, g.textureX, g.textureY));
}

// Starts go down to whole pixels; a start a rounding error short of a pixel edge (a centred
// or right-aligned string's) stays on that edge.
constexpr float kSnapTolerance = 1.0f / 256.0f;

// Positions are fractions of the screen. At a width of 800, 0.5006 is pixel 400.48 and becomes
// 400, that is 0.5. A start at 399.999 also becomes 400, because the tolerance lifts it over the
// edge before rounding down. A size of zero leaves the position alone and avoids a division by
// zero.
void snap(float& x, float& y) {
  const float w = Typeface::ms_screenWidth, h = Typeface::ms_screenHeight;
  if (w > 0.0f) x = std::floor(x * w + kSnapTolerance) / w;
  if (h > 0.0f) y = std::floor(y * h + kSnapTolerance) / h;
}

// The result ends in a terminator even for null, so its data can be passed on as a string.
std::vector<wchar_t> widen(const char* text) {
  std::vector<wchar_t> wide;
  if (text == nullptr) {
    wide.push_back(L'\0');
    return wide;
  }
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    wide.push_back(static_cast<wchar_t>(*p));
  wide.push_back(L'\0');
  return wide;
}

std::string lower(std::string text) {
  // tolower is undefined for negative values, hence the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// ---- glyph quads ---------------------------------------------------------------------------

std::vector<FatVertex>& CompiledText::getVertices(Typeface* typeface, int32_t page, const vector4& colour) {
  // Finds the vertex list for one combination, making it if needed. A new typeface goes to the
  // end, so typefaces are drawn in order of first use.
  for (auto& entry : m_typefaces)
    if (entry.first == typeface) return entry.second[page][colour];
  m_typefaces.emplace_back(typeface, PageMap());
  return m_typefaces.back().second[page][colour];
}

void CompiledText::print(rndTable* gl) const {
  for (const auto& entry : m_typefaces) entry.first->print(gl, entry.second);
}

// Appends one quad per glyph to the list of its page. Characters without a glyph are skipped and
// do not move x. Just the start is snapped; later glyphs follow by their widths.
void Typeface::compile(CompiledText& out, float x, float y, const vector4& colour, const wchar_t* text, int count) {
  if (text == nullptr) return;
  snap(x, y);
  std::vector<FatVertex>* list = nullptr;
  int32_t listPage = 0;
  int length = -1;  // of the string up to count, once needed
  for (int i = 0; i < count && text[i] != L'\0'; ++i) {
    const Glyph* glyph = getGlyph(text[i]);
    if (glyph == nullptr) continue;
    // The list is looked up again only when the page changes, since typeface and colour are fixed
    // for the call.
    if (list == nullptr || glyph->page != listPage) {
      list = &out.getVertices(this, glyph->page, colour);
      listPage = glyph->page;
      // Room for the rest of the string at once: most strings lie on one page.
      if (length < 0) {
        // Counted once, from the first drawable character; the characters before it are known not
        // to be the terminator. Ten characters starting at index 0 reserve 40 vertices.
        length = i;
        while (length < count && text[length] != L'\0') ++length;
      }
      list->reserve(list->size() + 4 * static_cast<std::size_t>(length - i));
    }
    appendQuad(*list, x, y, *glyph);
    x += glyph->screenWidth;
  }
}

// Draws directly, without a label. The static scratch list keeps its memory between calls, so this
// must not run on two threads at once.
void Typeface::print(rndTable* gl, float x, float y, const vector4& colour, const wchar_t* text, int count) {
  if (gl == nullptr || text == nullptr) return;
  static std::vector<FatVertex> s_scratch;
  s_scratch.clear();
  snap(x, y);
  const vector4 kept = gl->getVertexColour();
  gl->setVertexColour(colour);
  gl->setTextureUnit(0);
  // No page is bound yet; a first glyph on page 0 or higher therefore takes the bind branch.
  int32_t page = -1;
  for (int i = 0; i < count && text[i] != L'\0'; ++i) {
    const Glyph* glyph = getGlyph(text[i]);
    if (glyph == nullptr) continue;
    if (glyph->page != page) {
      // The collected quads belong to the page still bound, so they must be drawn before the next
      // one is bound. On the first glyph the list is empty.
      drawQuads(gl, s_scratch.data(), s_scratch.size());
      s_scratch.clear();
      page = glyph->page;
      m_pages[static_cast<std::size_t>(page)]->bind(0);
    }
    appendQuad(s_scratch, x, y, *glyph);
    x += glyph->screenWidth;
  }
  drawQuads(gl, s_scratch.data(), s_scratch.size());
  s_scratch.clear();
  gl->setVertexColour(kept);
}

// Draws compiled quads with one bind per page and one colour change per list, then puts the
// caller's vertex colour back.
void Typeface::print(rndTable* gl, const CompiledText::PageMap& pages) {
  if (gl == nullptr) return;
  const vector4 kept = gl->getVertexColour();
  gl->setTextureUnit(0);
  for (const auto& [page, colours] : pages) {
    // The negative test comes first, because the cast would turn a negative page into a huge
    // number.
    if (page < 0 || static_cast<std::size_t>(page) >= m_pages.size()) continue;
    m_pages[static_cast<std::size_t>(page)]->bind(0);
    for (const auto& [colour, vertices] : colours) {
      gl->setVertexColour(colour);
      drawQuads(gl, vertices.data(), vertices.size());
    }
  }
  gl->setVertexColour(kept);
}

// ---- clip rectangles -----------------------------------------------------------------------

namespace ClipRectNamespace {

void ClipRect::Set(float l, float t, float r, float b) {
  left = l;
  top = t;
  right = r;
  bottom = b;
}

// The edges are fractions of the viewport measured from its lower left, so top is the larger of
// top and bottom. In a viewport of 800 by 600 at the origin, left 0.25, right 0.75, bottom 0.5 and
// top 1 give a scissor box at 200, 300 of 400 by 300.
void ClipRect::ClipBegin() {
  rndTable* gl = Core::getTable();
  if (gl == nullptr) return;
  int vx = 0, vy = 0, vw = 0, vh = 0;
  gl->getViewport(&vx, &vy, &vw, &vh);
  auto nearest = [](float v) { return static_cast<int>(v + 0.5f); };
  // Reversed edges give zero here; a negative size would become enormous when cast to unsigned.
  const int width = std::max(0, nearest(static_cast<float>(vw) * (right - left)));
  const int height = std::max(0, nearest(static_cast<float>(vh) * (top - bottom)));
  gl->scissor(nearest(static_cast<float>(vx) + left * static_cast<float>(vw)),
              nearest(static_cast<float>(vy) + bottom * static_cast<float>(vh)), static_cast<unsigned int>(width),
              static_cast<unsigned int>(height));
  // Saves whether scissoring was on, for ClipEnd. The box itself is not saved, so code that
  // scissors afterwards has to set its own.
  savedScissor = gl->setCap(scissorCap, true);
}

void ClipRect::ClipEnd() {
  rndTable* gl = Core::getTable();
  if (gl != nullptr) gl->setCap(scissorCap, savedScissor);
}

}  // namespace ClipRectNamespace

// ---- life ----------------------------------------------------------------------------------

FontSystem::~FontSystem() {
  freeBitmaps();
  if (s_instance == this) s_instance = nullptr;
}

bool FontSystem::Startup() {
  // A repeated call keeps the existing object.
  if (s_instance == nullptr) s_instance = Constructor::getInstance()->createFontSystem();
  return s_instance != nullptr;
}

bool FontSystem::Shutdown() {
  FontSystem* instance = s_instance;
  // Cleared before the release, so s_instance does not point at the object while it is being
  // destroyed.
  s_instance = nullptr;
  if (instance != nullptr) instance->release();
  return true;
}

// ---- fonts ---------------------------------------------------------------------------------

BitmapFont* FontSystem::findFont(const std::string& name) const {
  auto it = m_fonts.find(name);
  return it == m_fonts.end() ? nullptr : it->second;
}

// Finds the file for a font name, completes its path and loads it once. Returns true if the name
// is already loaded or its file is loaded under another name. The first font loaded becomes the
// current one.
bool FontSystem::loadBitmapFont(const char* name) {
  if (name == nullptr) return false;
  if (m_fonts.count(name) != 0) return true;
  std::string file;
  auto entry = m_hasNameMap ? m_nameMap.find(name) : m_nameMap.end();
  // Without a name map the entry is the end iterator, so the name takes the fallback branch.
  if (entry != m_nameMap.end()) {
    file = entry->second;
  } else {
    dbTracef("No mapping for font '%s' - using 'default'", name);
    auto fallback = m_hasNameMap ? m_nameMap.find("default") : m_nameMap.end();
    file = fallback != m_nameMap.end() ? fallback->second : s_defaultFilename;
  }
  if (file.empty()) file = s_defaultFilename;
  // A mapped name without an alias (and not a real absolute path) lies in the data tree, and
  // is a compiled font file.
  if (file.find(':') == std::string::npos && file.front() != '/') file = "data:" + file;
  // The dot is looked for after the last separator, so one in a directory name does not count as
  // an extension: "data:UI.a\title" still gets ".qcf" added.
  const std::size_t slash = file.find_last_of("\\/:");
  if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) file += ".qcf";

  // File names are compared without regard to case, both against loaded fonts and against earlier
  // failures.
  const std::string key = lower(file);
  for (const auto& [loadedName, font] : m_fonts)
    if (lower(font->getFilename()) == key) {
      // Two names now share one BitmapFont, which is why freeBitmaps has to gather distinct
      // pointers.
      m_fonts[name] = font;
      return true;
    }
  // A file that failed is not tried again until freeBitmaps clears this set.
  if (m_failedFiles.count(key) != 0) return false;

  auto font = std::make_unique<BitmapFont>();
  if (!font->load(file.c_str(), m_resolutionWidth, m_resolutionHeight)) {
    // Warns only when the file could not be opened; a file that opened but failed to load gets no
    // message here.
    if (!font->wasOpened())
      dbWarningf(1, "Font file '%s' for font '%s' could not be opened", file.c_str(), name);
    m_failedFiles.insert(key);
    return false;
  }
  font->setFontName(name);
  // Up to this point a failed load frees the font by itself. From here the raw pointers in m_fonts
  // own it, until freeBitmaps.
  BitmapFont* loaded = font.release();
  m_fonts[name] = loaded;
  if (m_font == nullptr) {
    m_font = loaded;
    m_typeface = loaded->getNormalTypeface();
  }
  return true;
}

// Copies the map, so the caller need not keep it. Loaded fonts are dropped because their names may
// now stand for other files; they have to be loaded again.
void FontSystem::setFontNameMap(const FontNameMap* map) {
  m_hasNameMap = map != nullptr;
  m_nameMap = map != nullptr ? *map : FontNameMap();
  freeBitmaps();
}

void FontSystem::freeBitmaps() {
  // A font can be listed under several names; the set makes sure it is deleted once.
  std::set<BitmapFont*> distinct;
  for (const auto& entry : m_fonts) distinct.insert(entry.second);
  m_fonts.clear();
  for (BitmapFont* font : distinct) delete font;
  m_failedFiles.clear();
  m_font = nullptr;
  m_typeface = nullptr;
  // The saved state holds font and typeface pointers that are now gone, so it must not be
  // restored.
  m_saved = false;
  // Compiled labels point at typefaces that are gone.
  for (Label& label : m_labels) {
    label.text.clear();
    label.shadowText.clear();
  }
}

void FontSystem::setResolution(int width, int height) {
  // Read when a font is loaded; fonts already loaded are not rebuilt.
  m_resolutionWidth = width;
  m_resolutionHeight = height;
}

bool FontSystem::setFont(const char* name) {
  if (name == nullptr) return false;
  // Recorded even if the font is not loaded or is already current.
  m_currentFontName = name;
  return setFont(std::string(name));
}

bool FontSystem::setFont(const std::string& name) {
  // False means nothing changed, either because the font is current or because it is not loaded. A
  // font that is already current keeps its present style.
  if (m_font != nullptr && m_font->getFontName() == name) return false;
  BitmapFont* font = findFont(name);
  if (font == nullptr) return false;
  m_font = font;
  m_typeface = font->getNormalTypeface();
  return true;
}

bool FontSystem::setStyle(Style style) {
  if (m_font == nullptr) return false;
  Typeface* typeface = nullptr;
  switch (style) {
    case Normal: typeface = m_font->hasNormal() ? m_font->getNormalTypeface() : nullptr; break;
    case Bold: typeface = m_font->hasBold() ? m_font->getBoldTypeface() : nullptr; break;
    case Italic: typeface = m_font->hasItalic() ? m_font->getItalicTypeface() : nullptr; break;
    case Underline: typeface = m_font->hasUnderline() ? m_font->getUnderlineTypeface() : nullptr; break;
  }
  // A style the font lacks leaves the current style and typeface as they were.
  if (typeface == nullptr) return false;
  m_style = style;
  m_typeface = typeface;
  return true;
}

// ---- settings ------------------------------------------------------------------------------

void FontSystem::stateSaver(bool save) {
  if (save) {
    // There is one slot, so a second save replaces the first. The values must stay in the order of
    // the fields of m_savedState.
    m_savedState = {m_font, m_typeface, m_colour, m_style, m_justification, m_dropShadow, m_shadowColour,
                    m_shadowDx, m_shadowDy};
    m_saved = true;
    return;
  }
  // The slot stays filled after a restore, so the same state can be restored again.
  if (!m_saved) return;
  m_font = m_savedState.font;
  m_typeface = m_savedState.typeface;
  m_colour = m_savedState.colour;
  m_style = m_savedState.style;
  m_justification = m_savedState.justification;
  m_dropShadow = m_savedState.dropShadow;
  m_shadowColour = m_savedState.shadowColour;
  m_shadowDx = m_savedState.shadowDx;
  m_shadowDy = m_savedState.shadowDy;
}

float FontSystem::getFontHeight() const { return m_typeface != nullptr ? m_typeface->getHeight() : 0.0f; }

// ---- render state --------------------------------------------------------------------------

void FontSystem::setAll(bool on) {
  rndTable* gl = Core::getTable();
  if (gl == nullptr) return;
  if (on) {
    // Only the outermost call changes state. On, on, off, off takes the depth through 1, 2, 1, 0:
    // the first call saves and sets, the last restores. Saving again at depth 2 would overwrite
    // the caller's values with the text settings.
    if (m_setAllDepth++ != 0) return;
    setProjection(true);
    m_savedBlend = gl->setCap(blendCap, true);
    m_savedSrcBlend = gl->getSrcBlend();
    m_savedDestBlend = gl->getDestBlend();
    gl->setSrcBlend(srcalphaBlend);
    gl->setDestBlend(invsrcalphaBlend);
    m_savedDepth = gl->setCap(depthbufferCap, false);
    m_savedCull = gl->setCap(cullCap, false);
    m_savedLighting = gl->setCap(lightingCap, false);
    m_savedTexture0 = gl->setCap(texture0Cap, true);
    m_savedUnitMode = gl->getTextureUnitMode();
    // Modulate multiplies the glyph texture by the vertex colour, which is how text gets its
    // colour.
    gl->setTextureUnitMode(modulateMode);
    return;
  }
  // An off call with nothing on is ignored, which keeps the depth from going below zero.
  if (m_setAllDepth == 0 || --m_setAllDepth != 0) return;
  setProjection(false);
  gl->setCap(blendCap, m_savedBlend);
  gl->setSrcBlend(m_savedSrcBlend);
  gl->setDestBlend(m_savedDestBlend);
  gl->setCap(depthbufferCap, m_savedDepth);
  gl->setCap(cullCap, m_savedCull);
  gl->setCap(lightingCap, m_savedLighting);
  gl->setCap(texture0Cap, m_savedTexture0);
  gl->setTextureUnitMode(m_savedUnitMode);
}

void FontSystem::setProjection(bool on, float) {
  rndTable* gl = Core::getTable();
  if (gl == nullptr) return;
  if (on) {
    gl->setMatrixMode(projectionMatrix);
    // One slot holds the projection, so on calls must not be nested; setAll ensures this for its
    // own calls by counting depth.
    gl->getMatrix(m_savedProjection);
    gl->setIdentity();
    const Draw* draw = Draw::existing();
    // Inside an open Draw bracket text uses the same rectangle as the drawing around it; otherwise
    // coordinates run from 0 to 1.
    const vector4* rect = draw != nullptr && draw->in2D() ? draw->rectangle() : nullptr;
    if (rect != nullptr)
      gl->multOrthographic2D(rect->x, rect->y, rect->z, rect->w);
    else
      gl->multOrthographic2D(0.0f, 1.0f, 0.0f, 1.0f);
    gl->setMatrixMode(modelviewMatrix);
    gl->pushMatrix();
    gl->setIdentity();
    return;
  }
  gl->setMatrixMode(projectionMatrix);
  gl->setMatrix(m_savedProjection);
  gl->setMatrixMode(modelviewMatrix);
  gl->popMatrix();
}

// ---- printing ------------------------------------------------------------------------------

float FontSystem::justify(float x, const wchar_t* text) {
  // Justification 0 starts the text at x, 1 ends it there, and any other value centres it. With x
  // 0.5 and a width of 0.2 the starts are 0.5, 0.3 and 0.4.
  if (m_justification == 0 || m_typeface == nullptr) return x;
  float width = 0.0f, height = 0.0f;
  m_typeface->getPrintSize(width, height, text, kMaxPrint);
  return m_justification == 1 ? x - width : x - 0.5f * width;
}

vector4 FontSystem::shadowColourFor(const vector4& colour) const {
  vector4 shadow = m_shadowColour;
  // Translucent text passes its alpha to the shadow, so both fade together; opaque text leaves the
  // shadow its own alpha.
  if (colour.w < 1.0f) shadow.w = colour.w;
  return shadow;
}

void FontSystem::print(float x, float y, const wchar_t* text) {
  rndTable* gl = Core::getTable();
  if (m_typeface == nullptr || text == nullptr || gl == nullptr) return;
  x = justify(x, text);
  // The shadow is drawn first so that the text lies over it. Both use the x already justified, so
  // their offset stays fixed.
  if (m_dropShadow)
    m_typeface->print(gl, x + m_shadowDx, y + m_shadowDy, shadowColourFor(m_colour), text, kMaxPrint);
  m_typeface->print(gl, x, y, m_colour, text, kMaxPrint);
}

void FontSystem::print(float x, float y, const char* text) {
  const std::vector<wchar_t> wide = widen(text);
  print(x, y, wide.data());
}

// ---- labels --------------------------------------------------------------------------------

uint32_t FontSystem::labelCreate() {
  // Destroyed slots are reused, the latest first, so an old index may later name a different
  // label. m_labels and m_labelLive grow together and share their indices.
  if (!m_freeLabels.empty()) {
    const uint32_t index = m_freeLabels.back();
    m_freeLabels.pop_back();
    m_labelLive[index] = true;
    return index;
  }
  m_labels.emplace_back();
  m_labelLive.push_back(true);
  return static_cast<uint32_t>(m_labels.size() - 1);
}

// Traces just the first bad use, so a bad label printed in each frame does not flood the log;
// later ones simply return false.
bool FontSystem::labelValid(uint32_t index, const char* operation) {
  if (index < m_labels.size() && m_labelLive[index]) return true;
  if (!m_badLabelTraced) {
    m_badLabelTraced = true;
    dbTracef("FontSystem::%s: label %u was never created or is destroyed; ignored", operation, index);
  }
  return false;
}

const FontSystem::Label* FontSystem::label(uint32_t index) const {
  return index < m_labels.size() && m_labelLive[index] ? &m_labels[index] : nullptr;
}

void FontSystem::labelDestroy(uint32_t index) {
  // This check also rejects a second destroy, which would otherwise put the index on the free list
  // twice and give one slot to two owners.
  if (!labelValid(index, "labelDestroy")) return;
  m_labelLive[index] = false;
  m_freeLabels.push_back(index);
  m_labels[index].text.clear();
  m_labels[index].shadowText.clear();
}

// Expects an index that labelValid has accepted. The clip vector holds left, top, right and bottom
// in that order.
FontSystem::Label& FontSystem::resetLabel(uint32_t index, const vector4& clip) {
  Label& label = m_labels[index];
  label.text.clear();
  label.shadowText.clear();
  // Remembered per label, so print follows the shadow setting at compile time and not the present
  // one.
  label.dropShadow = m_dropShadow;
  label.clip.Set(clip.x, clip.y, clip.z, clip.w);
  return label;
}

// Position, colour, justification and shadow are fixed here; changing them later needs a new
// compile.
void FontSystem::compile(uint32_t index, float x, float y, const vector4& clip, const wchar_t* text) {
  if (!labelValid(index, "compile")) return;
  Label& label = resetLabel(index, clip);
  // Tested after the reset, so null text or a missing typeface leaves an empty label instead of
  // the old text.
  if (m_typeface == nullptr || text == nullptr) return;
  x = justify(x, text);
  if (m_dropShadow)
    m_typeface->compile(label.shadowText, x + m_shadowDx, y + m_shadowDy, shadowColourFor(m_colour), text, kMaxPrint);
  m_typeface->compile(label.text, x, y, m_colour, text, kMaxPrint);
}

void FontSystem::print(uint32_t index) {
  if (!labelValid(index, "print")) return;
  Label& label = m_labels[index];
  rndTable* gl = Core::getTable();
  // The clip surrounds shadow and text alike. Without a renderer table the clip calls and the
  // typeface printing return early.
  label.clip.ClipBegin();
  if (label.dropShadow) label.shadowText.print(gl);
  label.text.print(gl);
  label.clip.ClipEnd();
}
