/*
 * Turns the current view into numbered TGA or JPEG pictures, driven by static options that script
 * functions and command-line switches change. Capture hides the listed menus, picks one file
 * number and calls captureToFile for each picture wanted, colour before black and white. There the
 * view is rendered as n × n tiles, each shrunk into a band of packed pixels, and finished bands go
 * either straight to the file or into a whole picture for the JPEG writer. Tiles come through
 * s_tiles, which SetTiles can exchange: begin must succeed before renderTile is called, and end
 * follows on every later way out.
 */
#include "render/screenshot.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/appsystems.h"
#include "core/byteio.h"
#include "core/filepath.h"
#include "core/platfile.h"
#include "core/streams/replacementfile.h"
#include "lua/luabinding.h"
#include "lua/lualibrary.h"
#include "base/cmdline.h"
#include "platform/platinterface.h"
#include "render/core.h"
#include "render/image.h"
#include "render/jpegwrite.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"

bool ScreenShot::g_useCompression = true;
int ScreenShot::g_superSample = 1;
int ScreenShot::g_posterRes = 1;
bool ScreenShot::s_bColour = true;
bool ScreenShot::s_bBlackAndWhite = false;
bool ScreenShot::s_bRenderUI = true;
bool ScreenShot::s_bRenderLogo = true;
std::vector<ScreenShot::HiddenMenu> ScreenShot::s_menusToHide = {{"PauseScreen", false}};

namespace {

// Systems of higher layers, by the names of their functions.
namespace Call {
AppSystem<bool()> cameraExists{CallName::g_pCameraCommand, false};
AppSystem<void(float, float, float, float)> cameraSetWindow{CallName::Camera_setWindow};
AppSystem<void(float, float, float, float)> begin2D{CallName::Draw_begin2D};
AppSystem<void()> end2D{CallName::Draw_end2D};
AppSystem<void()> drawMainScreen{CallName::MainUI_drawMainScreen};
AppSystem<bool(const char*, bool*)> findScreen{CallName::UI_NewUIScreenManager_FindScreen, false};
AppSystem<void(const char*)> activateScreen{CallName::UI_NewUIScreenManager_ActivateScreen};
AppSystem<void(const char*)> deactivateScreen{CallName::UI_NewUIScreenManager_DeactivateScreen};
AppSystem<void()> flushScreens{CallName::UI_NewUIScreenManager_Flush};
AppSystem<void()> drawScreens{CallName::UI_NewUIScreenManager_DrawFunction};
AppSystem<float()> uiXOffset{CallName::UICoord_s_xOffset, 0.0f};
AppSystem<float()> uiYOffset{CallName::UICoord_s_yOffset, 0.0f};
}  // namespace Call

constexpr unsigned int kClearAll = 1 | 2 | 4;  // colour, depth and stencil
constexpr const char* kLogoTexture = "Data:UI/logo.tga";
constexpr const char* kLogoGroup = "def";
// Both picture sides are 16-bit fields of a TGA file, and libjpeg takes at most 65500.
constexpr long kMaxPictureSide = 65500;
// A TGA header without an image id or a colour map takes 18 bytes. The figure serves the
// free-space estimate only; writeTargaHeader produces the header itself.
constexpr uint64_t kTargaHeaderBytes = 18;

// The game's tiles: the rendering table draws the view into the window, which is read back.
class GameTiles : public ScreenShotTiles {
 public:
  // Fetches the table and the window size afresh for each capture. renderTile uses the members set
  // here without testing them, so it may run only after this has returned true.
  bool begin(int& width, int& height) override {
    WindowInterface* window = WindowInterface::i();
    m_table = Core::getTable();
    if (!Call::cameraExists() || m_table == nullptr || window == nullptr) return false;
    // The caller sizes its tile buffer from the returned numbers while renderTile reads m_width ×
    // m_height pixels into it, so both must come from the same reading.
    width = m_width = static_cast<int>(window->getWidth());
    height = m_height = static_cast<int>(window->getHeight());
    return m_width > 0 && m_height > 0;
  }
  // The camera and the 2-D drawing get the same four fractions, so the scene and everything drawn
  // over it are cut at the same tile edges. The logo comes after the screens and therefore lies on
  // top of them.
  void renderTile(const float window[4], bool ui, bool logo, unsigned char* rgb) override {
    m_table->beginFrame();
    m_table->clearBuffers(kClearAll);
    Call::cameraSetWindow(window[0], window[1], window[2], window[3]);
    Call::begin2D(window[0], window[1], window[2], window[3]);
    Call::drawMainScreen();
    if (ui) Call::drawScreens();
    if (logo) ScreenShot::renderLogo(1.0f);
    m_table->endFrame();
    // Read after the frame is finished but before displayFrame, since a back buffer's contents
    // cannot be relied on once it has been presented.
    m_table->getPixels(0, 0, m_width, m_height, rgbPixels, 8, rgb);
    m_table->displayFrame();
    Call::end2D();
  }
  void end() override { Call::cameraSetWindow(0.0f, 1.0f, 0.0f, 1.0f); }

 private:
  rndTable* m_table = nullptr;
  int m_width = 0;
  int m_height = 0;
};

GameTiles s_gameTiles;
// Never null: it starts at the game's tiles and SetTiles replaces null by them, so captureToFile
// calls through it untested.
ScreenShotTiles* s_tiles = &s_gameTiles;

// Used by the script setters and again in captureToFile, because the factors are public and can be
// assigned directly. A factor of 0 becomes 1, which keeps the divisions by s and n valid.
int clampFactor(int factor) { return std::clamp(factor, ScreenShot::kMinFactor, ScreenShot::kMaxFactor); }

// The folder part of a real path, for measuring its volume.
std::string folderOf(const char* realPath) {
  // Accepts both kinds of slash and keeps the last one: "shots/ss00001.jpg" gives "shots/", and a
  // bare file name gives ".", the current folder.
  std::string folder = realPath;
  const size_t slash = folder.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
}

// Gives null instead of throwing when memory runs out, so captureToFile can simply return false.
// The elements are left uninitialised.
template <class T>
std::unique_ptr<T[]> allocate(uint64_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// ---- script functions --------------------------------------------------------------------

void screenshot() { ScreenShot::Capture(); }
void ssSetSuperSample(int factor) { ScreenShot::g_superSample = clampFactor(factor); }
void ssSetPosterRes(int factor) { ScreenShot::g_posterRes = clampFactor(factor); }
void ssSetCompression(bool on) { ScreenShot::g_useCompression = on; }
// Each known mode sets both flags, so nothing of the previous mode lingers. Null or unknown text
// leaves the mode as it was.
void ssSetMode(const char* mode) {
  std::string text = mode != nullptr ? mode : "";
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a signed char can hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text == "colour" || text == "color") {
    ScreenShot::s_bColour = true;
    ScreenShot::s_bBlackAndWhite = false;
  } else if (text == "bw") {
    ScreenShot::s_bColour = false;
    ScreenShot::s_bBlackAndWhite = true;
  } else if (text == "both") {
    ScreenShot::s_bColour = true;
    ScreenShot::s_bBlackAndWhite = true;
  }
}
void ssTGA() { ScreenShot::g_useCompression = false; }
void ssJPG() { ScreenShot::g_useCompression = true; }
void ssLogo() { ScreenShot::s_bRenderLogo = !ScreenShot::s_bRenderLogo; }
void ssUI() { ScreenShot::s_bRenderUI = !ScreenShot::s_bRenderUI; }

// ---- stand-in scene ------------------------------------------------------------------------

constexpr int kPatternCells = 8;
// Depth test at 0 and lighting at 1, as they were before standInBegin2D. There is room for one
// pair only, so begin and end must alternate and cannot be nested.
bool s_standInCaps[2];

// Maps the tile's part of the 0 to 1 view onto the whole window. With left 0.5 and right 1, a
// point at x = 0.75 lands in the middle of the window. Both matrices are pushed first so that
// standInEnd2D can bring the old ones back.
void standInBegin2D(float left, float right, float bottom, float top) {
  rndTable* table = Core::getTable();
  if (table == nullptr) return;
  table->setMatrixMode(projectionMatrix);
  table->pushMatrix();
  table->setIdentity();
  table->multOrthographic2D(left, right, bottom, top);
  table->setMatrixMode(modelviewMatrix);
  table->pushMatrix();
  table->setIdentity();
  s_standInCaps[0] = table->setCap(depthbufferCap, false);
  s_standInCaps[1] = table->setCap(lightingCap, false);
}

void standInEnd2D() {
  rndTable* table = Core::getTable();
  if (table == nullptr) return;
  table->setCap(depthbufferCap, s_standInCaps[0]);
  table->setCap(lightingCap, s_standInCaps[1]);
  // A pop acts on the current matrix mode, so each stack is selected before its pop. The mode is
  // left at modelview.
  table->setMatrixMode(projectionMatrix);
  table->popMatrix();
  table->setMatrixMode(modelviewMatrix);
  table->popMatrix();
}

void standInDrawMainScreen() {
  rndTable* table = Core::getTable();
  if (table == nullptr) return;
  // Texturing and blending would alter the vertex colours on their way to the window, so both are
  // off while the pattern is drawn and then put back.
  const bool textured = table->setCap(texture0Cap, false);
  const bool blended = table->setCap(blendCap, false);
  std::vector<FatVertex> quads(4 * kPatternCells * kPatternCells);
  FatVertex* v = quads.data();
  const float cell = 1.0f / kPatternCells;
  for (int j = 0; j < kPatternCells; ++j) {
    for (int i = 0; i < kPatternCells; ++i) {
      // Corners run anticlockwise from the bottom left, in fractions of the whole view; the
      // projection picks the part that belongs to the tile.
      const float x[4] = {i * cell, (i + 1) * cell, (i + 1) * cell, i * cell};
      const float y[4] = {j * cell, j * cell, (j + 1) * cell, (j + 1) * cell};
      for (int corner = 0; corner < 4; ++corner, ++v) {
        v->position[0] = x[corner];
        v->position[1] = y[corner];
        // Dividing by 255 lets an 8-bit colour buffer store the intended whole number, from 16 for
        // i = 0 up to 240 for i = 7.
        v->colour[0] = float(16 + 32 * i) / 255.0f;
        v->colour[1] = float(16 + 32 * j) / 255.0f;
        v->colour[2] = 96.0f / 255.0f;
        v->colour[3] = 1.0f;
      }
    }
  }
  table->renderPrimitive(quadList, static_cast<int>(quads.size()), quads.data(), vcColour | vcPosition2);
  table->setCap(blendCap, blended);
  table->setCap(texture0Cap, textured);
}

// Passes over a name that AppSystemFind does not return and one that already has a system, so a
// real scene is not displaced. Sig has to be named by the caller, since it cannot be deduced from
// a lambda.
template <class Sig>
void installIfMissing(const AppCallName& name, std::function<Sig> function) {
  AppSystemBase* entry = AppSystemFind(name.text);
  if (entry != nullptr && !entry->installed()) AppSystemInstall<Sig>(name, std::move(function));
}

}  // namespace

// Works in place. Red 200, green 100, blue 50 gives 60 + 59 + 5.5 = 124.5, stored as 124 in all
// three bytes.
void screenshotGrey(unsigned char* rgb, long count) {
  for (long i = 0; i < count; ++i, rgb += 3) {
    const float grey = 0.3f * float(rgb[0]) + 0.59f * float(rgb[1]) + 0.11f * float(rgb[2]);
    rgb[0] = rgb[1] = rgb[2] = static_cast<unsigned char>(grey);
  }
}

// With s = 2, a block holding 10, 11, 12 and 14 in one channel sums to 47 and gives 47 × 0.25 =
// 11.75, stored as 11. Several calls with different x0 and the same stride fill one band side by
// side.
void downsampleBuffer(const unsigned char* rgb, int width, int height, int s, unsigned int* out, long x0,
                      long stride) {
  const int outWidth = width / s, outHeight = height / s;
  const float reciprocal = 1.0f / float(s * s);
  for (int by = 0; by < outHeight; ++by) {
    unsigned int* row = out + by * stride + x0;
    for (int bx = 0; bx < outWidth; ++bx) {
      float sum[3] = {0.0f, 0.0f, 0.0f};
      for (int dy = 0; dy < s; ++dy) {
        // Start of line dy of the block, three bytes a pixel. For width 10, s = 2, by = 1, dy = 1
        // and bx = 3 this is pixel 3 × 10 + 6 = 36, byte 108.
        const unsigned char* p = rgb + (size_t(by * s + dy) * width + size_t(bx) * s) * 3;
        for (int dx = 0; dx < s; ++dx, p += 3) {
          sum[0] += float(p[0]);
          sum[1] += float(p[1]);
          sum[2] += float(p[2]);
        }
      }
      const unsigned int r = static_cast<unsigned int>(sum[0] * reciprocal);
      const unsigned int g = static_cast<unsigned int>(sum[1] * reciprocal);
      const unsigned int b = static_cast<unsigned int>(sum[2] * reciprocal);
      // An average of bytes stays within 8 bits, so the shifted channels cannot run into one
      // another.
      row[bx] = r << 16 | g << 8 | b;
    }
  }
}

// An option without a switch keeps its present value, so this changes only what the command line
// names.
bool ScreenShot::Initialize() {
  if (CmdLine::Exist("ssBW")) {
    s_bColour = false;
    s_bBlackAndWhite = true;
  } else if (CmdLine::Exist("ssBoth")) {
    s_bColour = true;
    s_bBlackAndWhite = true;
  }
  if (CmdLine::Exist("ssTGA"))
    g_useCompression = false;
  else if (CmdLine::Exist("ssJPG"))
    g_useCompression = true;
  if (CmdLine::Exist("ssNoLogo")) s_bRenderLogo = false;
  return true;
}

// The number is chosen once, before anything is written, so a pair shares it: ss00012.jpg and
// ss00012_bw.jpg. Choosing again after the first file would give the second one 13. The menus come
// back whether or not the captures succeed.
void ScreenShot::Capture() {
  setMenusVisible(false);
  const char* extension = g_useCompression ? ".jpg" : ".tga";
  // Only names with this extension are searched, so JPEG and TGA files are numbered independently.
  const int number = getFirstFreeNumber(extension);
  char path[FILEPATH_SIZE];
  if (s_bColour) {
    std::snprintf(path, sizeof path, "%s%s%05d%s", k_BaseAlias, k_BaseName, number, extension);
    captureToFile(path, false);
  }
  if (s_bBlackAndWhite) {
    std::snprintf(path, sizeof path, "%s%s%05d_bw%s", k_BaseAlias, k_BaseName, number, extension);
    captureToFile(path, true);
  }
  setMenusVisible(true);
}

int ScreenShot::getFirstFreeNumber(const char* extension) {
  char pattern[FILEPATH_SIZE];
  // A pattern that cannot be built counts as an empty folder and gives number 0.
  if (!FilePath::MakePath(pattern, k_BaseAlias, "", k_BaseNameWild, extension)) return 0;
  return firstFreeFileNumber(pattern, k_BaseName);
}

// Names such as ss00003.tga and ss00007_bw.tga give 8: reading stops at the first character that
// is no digit, so the suffix does not matter. Gaps in the numbering are not filled.
int firstFreeFileNumber(const char* pattern, const char* prefix) {
  FilePath::FindState state;
  char name[FILEPATH_SIZE];
  // Starting at -1 makes the result 0 when no name counts.
  long highest = -1;
  for (bool found = FilePath::FindFirst(pattern, name, &state); found; found = FilePath::FindNext(name, &state)) {
    for (char* c = name; *c != '\0'; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    const char* digits = std::strstr(name, prefix);
    if (digits == nullptr) continue;
    digits += std::strlen(prefix);
    if (!std::isdigit(static_cast<unsigned char>(*digits))) continue;
    // Numbers too large to follow are not counted, so the next one cannot overflow.
    long value = 0;
    // Leading zeros do not use up the limit. The largest value multiplied is 99999999, so even a
    // 32-bit long holds the result, and the highest number counted, 99999999, gives 100000000.
    for (; std::isdigit(static_cast<unsigned char>(*digits)) && value < 100000000; ++digits)
      value = value * 10 + (*digits - '0');
    if (value < 100000000) highest = std::max(highest, value);
  }
  return static_cast<int>(highest + 1);
}

// Hiding records in wasActive what showing later reads, so the two calls must come in pairs: a
// second hide would overwrite the record. A screen that is not found is marked inactive, so a
// later show does not activate it.
void ScreenShot::setMenusVisible(bool visible) {
  for (HiddenMenu& menu : s_menusToHide) {
    bool active = false;
    if (!Call::findScreen(menu.name.c_str(), &active)) {
      menu.wasActive = false;
      continue;
    }
    if (!visible) {
      menu.wasActive = active;
      Call::deactivateScreen(menu.name.c_str());
    } else if (menu.wasActive) {
      Call::activateScreen(menu.name.c_str());
    }
    Call::flushScreens();
  }
}

// Size, path and free space are tested before the large buffers are allocated, and the buffers
// before the first tile is rendered. A TGA file is committed only after its last band.
bool ScreenShot::captureToFile(const char* path, bool grey) {
  int w = 0, h = 0;
  if (!s_tiles->begin(w, h)) return false;
  // Every way out puts the camera back on the whole view.
  struct EndTiles {
    // Lets end be called early by hand and again by the destructor, while the tiles are told only
    // once.
    bool open = true;
    void end() {
      if (open) s_tiles->end();
      open = false;
    }
    ~EndTiles() { end(); }
  } endTiles;

  const int s = clampFactor(g_superSample);
  // Super-sampling works by rendering more and smaller parts of the view and then averaging. A
  // 1280 × 720 window with poster factor 2 and s = 3 has n = 6, so 36 tiles, each shrunk to 426 ×
  // 240, make a picture of 2556 × 1440.
  const int n = clampFactor(g_posterRes) * s;
  // A window side that is no multiple of s leaves its last partial block out of the picture.
  const long tileWidth = w / s, tileHeight = h / s;
  const long width = n * tileWidth, height = n * tileHeight;
  // A shrunken side is 0 when the window is smaller than s pixels that way.
  if (tileWidth == 0 || tileHeight == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;

  char real[FILEPATH_SIZE];
  // The conversion works in place on this buffer. A path that does not fit is refused, since a
  // shortened one would name another file.
  if (std::snprintf(real, sizeof real, "%s", path) >= int(sizeof real)) return false;
  if (!FilePath::ConvertFromAlias(real, SM_Write)) return false;
  // Counted in 64 bits: 65500 × 65500 is 4290250000, beyond a signed 32-bit number even before the
  // bytes per pixel are multiplied in.
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  // A JPEG file at quality 97 stays well below the 3 bytes a pixel of the raw picture.
  const uint64_t needed = g_useCompression ? 3 * pixels : kTargaHeaderBytes + 4 * pixels;
  uint64_t available = 0;
  if (!Plat::File::FreeBytes(folderOf(real).c_str(), available) || available < needed) return false;

  // A band is one row of n shrunken tiles across the full picture width. TGA output needs only one
  // band in memory at a time, while screenshotSave takes the whole picture in one buffer.
  const uint64_t bandPixels = uint64_t(width) * uint64_t(tileHeight);
  std::unique_ptr<unsigned char[]> tile = allocate<unsigned char>(uint64_t(w) * uint64_t(h) * 3);
  std::unique_ptr<unsigned int[]> band = allocate<unsigned int>(bandPixels);
  std::unique_ptr<unsigned char[]> picture;
  std::vector<uint8_t> bandBytes;
  std::unique_ptr<ReplacementFile> file;
  // From here on, a non-null picture means JPEG and a non-null file means TGA; the later steps
  // test picture, not the option.
  if (g_useCompression) {
    picture = allocate<unsigned char>(pixels * 3);
    if (!picture) return false;
  } else {
    file = std::make_unique<ReplacementFile>(real);
    if (!file->IsOpen()) return false;
    ByteWriter header;
    writeTargaHeader(header, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    file->Write(header.Buffer().data(), static_cast<unsigned long>(header.Buffer().size()));
    bandBytes.resize(bandPixels * 4);
  }
  if (!tile || !band) return false;

  // Rows of tiles go from the bottom up, as do the pixel rows within a tile, so each band can be
  // appended as soon as it is complete.
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < n; ++k) {
      // The right edge of tile k and the left edge of tile k + 1 come from the same division, so
      // neighbours meet exactly.
      const float window[4] = {float(k) / float(n), float(k + 1) / float(n), float(j) / float(n),
                               float(j + 1) / float(n)};
      s_tiles->renderTile(window, s_bRenderUI, s_bRenderLogo && j == 0 && k == n - 1, tile.get());
      // Done at full tile size, before averaging, so the blocks average grey values that are
      // already truncated.
      if (grey) screenshotGrey(tile.get(), long(w) * h);
      downsampleBuffer(tile.get(), w, h, s, band.get(), k * tileWidth, width);
    }
    if (picture) {
      // Band j starts j whole bands into the picture. The packed pixels are spread out again with
      // red first.
      unsigned char* out = picture.get() + uint64_t(j) * bandPixels * 3;
      for (uint64_t i = 0; i < bandPixels; ++i, out += 3) {
        out[0] = static_cast<unsigned char>(band[i] >> 16);
        out[1] = static_cast<unsigned char>(band[i] >> 8);
        out[2] = static_cast<unsigned char>(band[i]);
      }
    } else {
      // TGA stores a pixel's bytes blue first, then green and red; the fourth byte is filled with
      // zero.
      uint8_t* out = bandBytes.data();
      for (uint64_t i = 0; i < bandPixels; ++i, out += 4) {
        out[0] = static_cast<uint8_t>(band[i]);
        out[1] = static_cast<uint8_t>(band[i] >> 8);
        out[2] = static_cast<uint8_t>(band[i] >> 16);
        out[3] = 0;
      }
      file->Write(bandBytes.data(), static_cast<unsigned long>(bandBytes.size()));
    }
  }
  // Gives the camera back before the picture is compressed or committed; the destructor then has
  // nothing left to do.
  endTiles.end();
  if (picture) return screenshotSave(real, picture.get(), static_cast<int>(width), static_cast<int>(height));
  return file->Commit();
}

void ScreenShot::renderLogo(float size) {
  rndTable* table = Core::getTable();
  if (table == nullptr) return;
  TextureRegistry* registry = TextureRegistry::instance();
  Texture* logo = registry->find(kLogoTexture, true, true, false, kLogoGroup);
  if (logo == nullptr) return;

  const float xOffset = Call::uiXOffset(), yOffset = Call::uiYOffset();
  const float left = (794.0f - 20.0f * size + xOffset) / 800.0f, right = (794.0f + xOffset) / 800.0f;
  const float bottom = (6.0f + yOffset) / 600.0f, top = (6.0f + 20.0f * size + yOffset) / 600.0f;
  FatVertex quad[4];
  const float x[4] = {left, right, right, left}, y[4] = {bottom, bottom, top, top};
  const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    quad[i].position[0] = x[i];
    quad[i].position[1] = y[i];
    quad[i].uv[0][0] = u[i];
    quad[i].uv[0][1] = v[i];
    // Opaque white leaves the texture's own colours unchanged where the two are multiplied.
    std::fill(std::begin(quad[i].colour), std::end(quad[i].colour), 1.0f);
  }

  // The blend factors and both switches are remembered here and put back after drawing, so
  // whatever is drawn next is unaffected.
  const unsigned int source = table->getSrcBlend(), destination = table->getDestBlend();
  const bool textured = table->setCap(texture0Cap, true);
  const bool blended = table->setCap(blendCap, true);
  logo->bind(0);
  table->setSrcBlend(srcalphaBlend);
  table->setDestBlend(invsrcalphaBlend);
  table->renderPrimitive(quadList, 4, quad, vcPosition2 | vcUV0 | vcColour);
  table->setSrcBlend(source);
  table->setDestBlend(destination);
  table->setCap(blendCap, blended);
  table->setCap(texture0Cap, textured);
  // Pairs with the find above, and comes only after the texture has been drawn.
  registry->releaseTexture(logo);
}

// Of these functions only screenshot captures anything; the others change options that the next
// capture reads.
void ScreenShot::BindToLua(LuaLibrary& library, LuaConfig& config) {
  LuaConfig* c = &config;
  auto keep = [&](const LuaBinding::Obj& handle) { library.StoreLuaBindingObj(config, handle); };
  keep(LuaBinding::Bind(c, "screenshot", &screenshot, "screenshot()"));
  keep(LuaBinding::Bind(c, "ssSetSuperSample", &ssSetSuperSample, "ssSetSuperSample(factor)"));
  keep(LuaBinding::Bind(c, "ssSetPosterRes", &ssSetPosterRes, "ssSetPosterRes(factor)"));
  keep(LuaBinding::Bind(c, "ssSetCompression", &ssSetCompression, "ssSetCompression(on)"));
  keep(LuaBinding::Bind(c, "ssSetMode", &ssSetMode, "ssSetMode(mode)"));
  keep(LuaBinding::Bind(c, "ssTGA", &ssTGA, "ssTGA()"));
  keep(LuaBinding::Bind(c, "ssJPG", &ssJPG, "ssJPG()"));
  keep(LuaBinding::Bind(c, "ssLogo", &ssLogo, "ssLogo()"));
  keep(LuaBinding::Bind(c, "ssUI", &ssUI, "ssUI()"));
}

// The pointer is borrowed, so the object must outlive its use here. Changing it during a capture
// would send end to a renderer that was never begun.
void ScreenShot::SetTiles(ScreenShotTiles* tiles) { s_tiles = tiles != nullptr ? tiles : &s_gameTiles; }

void ScreenShot::InstallStandInScene() {
  installIfMissing<bool()>(CallName::g_pCameraCommand, [] { return true; });
  // Setting the camera window can do nothing here because standInBegin2D receives the same four
  // fractions and applies them itself.
  installIfMissing<void(float, float, float, float)>(CallName::Camera_setWindow, [](float, float, float, float) {});
  installIfMissing<void(float, float, float, float)>(CallName::Draw_begin2D, standInBegin2D);
  installIfMissing<void()>(CallName::Draw_end2D, standInEnd2D);
  installIfMissing<void()>(CallName::MainUI_drawMainScreen, standInDrawMainScreen);
}
