/*
 * Loads one texture and hotspot for each cursor type and draws the current type's image as a
 * blended quad whose hotspot sits on the mouse position. cursorStartup() creates the global cursor
 * and fills its image map from the name table; after that the installed calls only choose a type
 * and draw. Drawing also hides the system pointer again each time, and cursorShutdown() brings it
 * back. Everything that needs the cursor through the installed calls tests the global pointer
 * first, so those calls do nothing before startup or after shutdown.
 */
#include "game/view/cursor/cursor.h"

#include <cstdio>
#include <string>

#include "app/appsystems.h"
#include "core/debug.h"
#include "core/filepath_stream.h"
#include "game/view/drawstate.h"
#include "platform/platinterface.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"

CursorNamespace::Cursor* g_pCursor = nullptr;

namespace CursorNamespace {
namespace {

// Types 0 and 12 share an image, and so do 2 and 18; each type keeps its own entry.
const char* const kImageNames[kCursorTypes] = {
    "data:UI/Cursors/normal",       "data:UI/Cursors/attack",       "data:UI/Cursors/forceattack",
    "data:UI/Cursors/add",          "data:UI/Cursors/eye",          "data:UI/Cursors/shield",
    "data:UI/Cursors/support",      "data:UI/Cursors/dock",         "data:UI/Cursors/cloak",
    "data:UI/Cursors/mine",         "data:UI/Cursors/Waypoint",     "data:UI/Cursors/Resource",
    "data:UI/Cursors/normal",       "data:UI/Cursors/RelativeMove", "data:UI/Cursors/Hand",
    "data:UI/Cursors/Capture",      "data:UI/Cursors/Hyperspace",   "data:UI/Cursors/FormHyperspaceGate",
    "data:UI/Cursors/forceattack",  "data:UI/Cursors/rallypoint",   "data:UI/Cursors/defenseField",
    "data:UI/Cursors/MoveAttack",   "data:UI/Cursors/Military",     "data:UI/Cursors/Salvage",
    "data:UI/Cursors/CursorLeft",   "data:UI/Cursors/CursorRight",  "data:UI/Cursors/CursorUp",
    "data:UI/Cursors/CursorDown",
};

// Hotspot lines longer than this are cut.
constexpr std::size_t kMaxHotspotLine = 1000;
// Longer base names would not leave room for the hotspot file's extension.
constexpr std::size_t kMaxHotspotBase = 1013;

void (*s_showMouseForTests)(bool) = nullptr;

// A test hook, when set, replaces the window entirely; with neither a hook nor a window the
// request is dropped.
void showSystemPointer(bool show) {
  if (s_showMouseForTests != nullptr) s_showMouseForTests(show);
  else if (WindowInterface* window = WindowInterface::i()) window->showMouse(show);
}

// Applies one hotspot line; C's scanf rules, so leading blanks are optional.
void hotspotLine(const std::string& line, int& x, int& y) {
  int value = 0;
  // A blank in the format matches any run of blanks, even none, so "X=12" and "  X = 12" both set
  // x to 12. Letter case counts: "x = 12" matches neither pattern and changes nothing.
  if (std::sscanf(line.c_str(), " X = %d", &value) == 1) x = value;
  else if (std::sscanf(line.c_str(), " Y = %d", &value) == 1) y = value;
}

}  // namespace

const char* cursorImageName(int type) { return type >= 0 && type < kCursorTypes ? kImageNames[type] : nullptr; }

Cursor::Cursor() {
  WindowInterface* window = WindowInterface::i();
  m_rectangle.width = 0.02f;
  // The aspect is read once, at construction: 1.5 gives a height of 0.06. Drawing and the mouse
  // rectangle both use this size.
  m_rectangle.height = 0.04f * (window != nullptr ? window->getWindowAspect() : 1.0f);
}

Cursor::~Cursor() {
  // Types that share an image each made their own registry lookup in addImage(), so each entry
  // gives back its own reference.
  for (auto& [type, image] : m_images)
    if (image.texture != nullptr) image.texture->release();
}

bool Cursor::readHotspot(const char* path, int& x, int& y) {
  FileStream file;
  if (path == nullptr || !file.Open(path, SM_Read)) return false;
  // Read whole: an empty line must not end the walk.
  std::string text(file.GetLen(), '\0');
  // Cut to the number of bytes actually read, so no padding zeros are parsed after a short read.
  text.resize(file.Read(text.data(), static_cast<unsigned long>(text.size())));
  std::size_t start = 0;
  while (start < text.size()) {
    // Either character ends a line, so a CR LF pair yields an extra empty line, which matches no
    // hotspot pattern.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    hotspotLine(text.substr(start, std::min(end - start, kMaxHotspotLine)), x, y);
    start = end + 1;
  }
  return true;
}

bool Cursor::addImage(const char* baseName, int type) {
  if (baseName == nullptr) return false;
  const std::string image = std::string(baseName) + ".tga";
  TextureRegistry* registry = TextureRegistry::instance();
  // The lookup comes before the map is touched, so a failed load keeps the image the type already
  // had.
  Texture* texture = registry != nullptr ? registry->find(image.c_str(), true, true, false, "def") : nullptr;
  if (texture == nullptr) {
    dbTracef("Cursor image '%s' not found: its cursor type %d draws nothing", image.c_str(), type);
    return false;
  }
  // Clamping keeps filtering at the quad's border from blending in texels of the opposite edge.
  texture->setWrap(clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
  CursorImage entry;
  entry.texture = texture;
  // Without a readable hotspot file the entry keeps (0, 0), the image's top left corner.
  if (std::string(baseName).size() <= kMaxHotspotBase)
    readHotspot((std::string(baseName) + ".hotspot").c_str(), entry.hotspotX, entry.hotspotY);
  auto found = m_images.find(type);
  if (found != m_images.end()) {
    // The new reference is already held here, so reloading the same texture never drops its last
    // reference in between.
    if (found->second.texture != nullptr) found->second.texture->release();
    found->second = entry;
  } else {
    m_images.emplace(type, entry);
  }
  return true;
}

const Cursor::CursorImage* Cursor::getImage(int type) const {
  auto found = m_images.find(type);
  // The address stays valid while other types are added, since map nodes don't move; replacing
  // this type's image overwrites the entry in place.
  return found != m_images.end() ? &found->second : nullptr;
}

void Cursor::draw() {
  // Done before the visibility test: hiding the game's cursor does not bring the system pointer
  // back.
  showSystemPointer(false);
  if (!m_visible) return;
  float x = 0.0f, y = 0.0f;
  if (InputInterface* input = InputInterface::i()) input->getCursorPosition(x, y);
  draw(x, y);
}

void Cursor::draw(float x, float y) {
  showSystemPointer(false);
  if (!m_visible) return;
  const CursorImage* image = getImage(m_type);
  if (image == nullptr || image->texture == nullptr) return;
  const Texture& texture = *image->texture;
  // A size of 0 is replaced by 1 because drawQuad() divides the hotspot by it.
  const float tw = texture.getWidth() > 0 ? static_cast<float>(texture.getWidth()) : 1.0f;
  const float th = texture.getHeight() > 0 ? static_cast<float>(texture.getHeight()) : 1.0f;

  static const BooleanCap kCaps[] = {blendCap, texture0Cap, allCaps};
  CapRecord caps;
  // The record must span the whole draw: restore() below hands the capabilities back to whatever
  // is rendered next.
  caps.ensure(kCaps);
  drawQuad(*image, x, y, tw, th);
  caps.restore();
}

void Cursor::drawQuad(const CursorImage& image, float x, float y, float tw, float th) {
  const BlendFactors blend(srcalphaBlend, invsrcalphaBlend);
  gl.setTextureUnitMode(modulateMode);
  gl.setTextureUnit(0);
  image.texture->bind();
  const vector4 colour = gl.getVertexColour();
  // Modulating multiplies the texture by the vertex colour, so white shows the image unchanged.
  // The previous colour is put back after the draw.
  gl.setVertexColour(vector4(1.0f, 1.0f, 1.0f, 1.0f));

  const float w = m_rectangle.width, h = m_rectangle.height;
  // Moves the quad so that the hotspot texel lands on (x, y). With a width of 0.02 and hotspotX 16
  // in a 32 texel image, left is x - 0.01. As y points upwards, the top edge is raised by its
  // share of the height instead.
  const float left = x - w * static_cast<float>(image.hotspotX) / tw;
  const float top = y + h * static_cast<float>(image.hotspotY) / th;
  // Each row holds the fraction to the right, the fraction down, then u and v, going from the top
  // left corner through top right and bottom right to bottom left. v is 1 along the top edge.
  static const float kCorners[4][4] = {{0, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 0}, {0, 1, 0, 0}};
  FatVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    quad[i].position[0] = left + w * kCorners[i][0];
    quad[i].position[1] = top - h * kCorners[i][1];
    quad[i].position[2] = 0.0f;
    quad[i].position[3] = 1.0f;
    quad[i].uv[0][0] = kCorners[i][2];
    quad[i].uv[0][1] = kCorners[i][3];
  }
  gl.renderPrimitive(quadList, 4, quad, vcPosition2 | vcUV0);

  gl.setVertexColour(colour);
}

PrimRectangle* Cursor::getMouseRectangle() {
  if (!m_visible) return nullptr;
  // Only the position is refreshed; without a system input the last one stays. The result points
  // at the cursor's own member, so the next call overwrites what it shows.
  if (SysInputInterface* input = SysInputInterface::i()) input->GetCursorPos(m_rectangle.x, m_rectangle.y);
  return &m_rectangle;
}

bool Cursor::setVisible(bool visible) {
  const bool previous = m_visible;
  m_visible = visible;
  return previous;
}

}  // namespace CursorNamespace

int cursorStartup() {
  // Deleting first lets startup run again without leaking the earlier cursor and its textures.
  delete g_pCursor;
  g_pCursor = new CursorNamespace::Cursor();
  // Results are ignored on purpose of the loop: a type whose image fails simply has no entry, and
  // draw() skips it.
  for (int type = 0; type < CursorNamespace::kCursorTypes; ++type)
    g_pCursor->addImage(CursorNamespace::cursorImageName(type), type);
  g_pCursor->setType(0);
  CursorNamespace::showSystemPointer(false);
  return 1;
}

int cursorShutdown() {
  delete g_pCursor;
  // Cleared so that the installed calls see no cursor and a second shutdown deletes null, which
  // does nothing.
  g_pCursor = nullptr;
  CursorNamespace::showSystemPointer(true);
  return 1;
}

void cursorInstall() {
  AppSystemInstall<bool()>(CallName::cursorStartup, [] { return cursorStartup() != 0; });
  AppSystemInstall<bool()>(CallName::cursorShutdown, [] { return cursorShutdown() != 0; });
  AppSystemInstall<void()>(CallName::CursorNamespace_Cursor_draw, [] {
    if (g_pCursor != nullptr) g_pCursor->draw();
  });
  AppSystemInstall<void(int)>(CallName::Cursor_SetType, [](int type) {
    if (g_pCursor != nullptr) g_pCursor->setType(type);
  });
}

void cursorSetShowMouseForTests(void (*showMouse)(bool show)) { CursorNamespace::s_showMouseForTests = showMouse; }
