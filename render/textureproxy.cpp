/*
 * Loads a static texture, a multi-resolution choice or an animation into a proxy and answers which
 * texture to show. Load picks the kind by extension and finishes every lookup before it changes
 * the proxy; adopt or takeAnimation then swaps the content in. A proxy holds either a texture or
 * an animation, and each of those two methods drops the other kind. Animations are shared between
 * copied proxies, while each proxy keeps its own time and passes it to getTexture to choose the
 * frame.
 */
#include "render/textureproxy.h"

#include <cstdlib>
#include <cstring>

#include "core/debug.h"
#include "core/strings.h"
#include "lua/luaconfig.h"
#include "render/texregistry.h"
#include "render/texture.h"

int TextureProxy::s_gameRes = 1024;

namespace {

// setWrap acts on the bound texture, so the bind must come first. Clamping keeps filtering at a
// border from mixing in texels of the opposite edge.
void prepare(Texture* texture) {
  texture->bind();
  texture->setWrap(clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
}

// The last dot decides, so "a.b.ANIM" is tested as ".ANIM"; a path without a dot matches nothing.
bool hasExtension(const char* path, const char* extension) {
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && strimatch(dot, extension);
}

}  // namespace

// Frames come either from a "texture" list of names or from a "textureLayout" table of name, row
// and column; when both exist, "texture" wins.
std::unique_ptr<TextureAnim> TextureAnim::loadAnimation(const char* path) {
  LuaConfig script(path);
  if (!script.LoadFile(path)) return nullptr;
  std::unique_ptr<TextureAnim> anim(new TextureAnim());
  script.GetFloat("fps", anim->fps);
  script.GetInt("startFrame", anim->startFrame);
  script.GetInt("loopCount", anim->loopCount);
  int layout[2];
  // A layout without two numbers is ignored and the single-cell 1 by 1 layout stays.
  if (script.GetIntArray("layout", layout, 2) == 2) {
    anim->layoutRows = layout[0];
    anim->layoutColumns = layout[1];
  }
  TextureRegistry* registry = TextureRegistry::instance();
  // A missing frame fails the animation; the frames found so far are released with it.
  auto addFrame = [&](const std::string& name, int row, int column) {
    // The first true asks for a reference, which the frame then owns and the destructor releases;
    // Load passes false there because adopt takes its own.
    Texture* texture = registry->find(name.c_str(), true, true, false, "def");
    if (texture == nullptr) {
      dbTracef("Missing texture (%s) referenced in animated texture (%s)", name.c_str(), path);
      return false;
    }
    anim->addFrame(texture, row, column);
    return true;
  };
  if (script.DoesExist("texture")) {
    std::vector<std::string> names;
    script.GetStringArray("texture", names);
    for (const std::string& name : names)
      if (!addFrame(name, 0, 0)) return nullptr;
  } else if (script.GetType("textureLayout") == LuaConfig::LT_TABLE) {
    script.PushTable("textureLayout");
    bool ok = true;
    // By index, in the order the data lists the frames.
    for (int i = 1; ok && script.GetType(std::to_string(i).c_str()) != LuaConfig::LT_NIL; ++i) {
      const std::string index = std::to_string(i);
      // An entry that is not a table is skipped without ending the list; the first missing index
      // ends it.
      if (script.GetType(index.c_str()) != LuaConfig::LT_TABLE) continue;
      script.PushTable(index.c_str());
      std::string name;
      int row, column;
      // An entry lacking its name, row or column adds no frame and does not fail the load.
      if (script.GetString("1", name) && script.GetInt("2", row) && script.GetInt("3", column))
        ok = addFrame(name, row, column);
      script.PopTable();
    }
    // Both tables are popped on the failing path too, because the loop ends through ok and not by
    // returning.
    script.PopTable();
    if (!ok) return nullptr;
  }
  return anim;
}

TextureAnim::~TextureAnim() {
  for (const Frame& frame : m_frames) frame.texture->release();
}

// With 4 frames, fps 10, startFrame 1 and loopCount 2, time 0.35 gives 3 + 1 = 4, shown as frame
// 0; time 0.75 gives 8, which is past the two loops, so frame 3 stays. A loopCount of 0 shows the
// last frame at once, and -1 turns into a huge unsigned limit, so the animation keeps looping.
int TextureAnim::frameAt(float time) const {
  const uint32_t n = static_cast<uint32_t>(m_frames.size());
  if (n < 2) return 0;
  const uint32_t k = static_cast<uint32_t>(time * fps);
  const uint32_t frame = k + static_cast<uint32_t>(startFrame);
  if (frame < n * static_cast<uint32_t>(loopCount)) return static_cast<int>(frame % n);
  return static_cast<int>(n - 1);
}

Texture* TextureAnim::getTexture(float time) const {
  // An animation without frames is a data fault: it shows nothing.
  if (m_frames.empty()) return nullptr;
  return m_frames[static_cast<size_t>(frameAt(time))].texture;
}

Texture* TextureAnim::getTexture(int index) const {
  return index >= 0 && index < getNumTextures() ? m_frames[static_cast<size_t>(index)].texture : nullptr;
}

bool TextureAnim::getUV(float time, vector2 uv[4]) const { return getUV(frameAt(time), uv); }

bool TextureAnim::getUV(int index, vector2 uv[4]) const {
  if (index < 0 || index >= getNumTextures()) return false;
  if (layoutRows == 1 && layoutColumns == 1) {
    uv[0] = {0, 1};
    uv[1] = {1, 1};
    uv[2] = {1, 0};
    uv[3] = {0, 0};
    return true;
  }
  const Frame& frame = m_frames[static_cast<size_t>(index)];
  const float du = 1.0f / static_cast<float>(layoutColumns), dv = 1.0f / static_cast<float>(layoutRows);
  const float left = static_cast<float>(frame.column) * du;
  // Rows count from the top while v grows upwards, hence the flip. In a layout of 2 rows and 4
  // columns, row 0, column 1 spans u 0.25 to 0.5 and v 0.5 to 1.
  const float bottom = static_cast<float>(layoutRows - frame.row - 1) * dv;
  uv[0] = {left, bottom + dv};
  uv[1] = {left + du, bottom + dv};
  uv[2] = {left + du, bottom};
  uv[3] = {left, bottom};
  return true;
}

TextureProxy::TextureProxy(Texture* texture) {
  if (texture != nullptr) adopt(texture);
}

TextureProxy::TextureProxy(const TextureProxy& other) { *this = other; }

TextureProxy& TextureProxy::operator=(const TextureProxy& other) {
  if (&other == this) return *this;
  if (other.m_texture != nullptr && other.m_texture != m_texture) adopt(other.m_texture);
  if (other.m_animation != nullptr && other.m_animation != m_animation) takeAnimation(other.m_animation);
  m_time = other.m_time;
  m_scale = other.m_scale;
  return *this;
}

TextureProxy::~TextureProxy() { releaseTexture(); }

void TextureProxy::releaseTexture() {
  if (m_texture != nullptr) m_texture->release();
  m_texture = nullptr;
}

// The new reference is taken before the old one is given up, and the early return keeps a texture
// already held from being counted twice.
void TextureProxy::adopt(Texture* texture) {
  if (texture == m_texture) return;
  texture->reference();
  releaseTexture();
  m_animation.reset();
  m_texture = texture;
  prepare(texture);
}

void TextureProxy::takeAnimation(std::shared_ptr<TextureAnim> animation) {
  // GetTexture prefers m_texture, so a texture left here would hide the animation.
  releaseTexture();
  m_animation = std::move(animation);
  for (int i = 0; i < m_animation->getNumTextures(); ++i) prepare(m_animation->getTexture(i));
}

bool TextureProxy::Load(const char* path, const char* alias) {
  if (path == nullptr) return false;
  if (hasExtension(path, ".ANIM")) {
    std::shared_ptr<TextureAnim> animation = TextureAnim::loadAnimation(path);
    if (!animation) return false;
    takeAnimation(std::move(animation));
    return true;
  }
  if (hasExtension(path, ".MRES")) {
    float scale = 1.0f;
    Texture* texture = LoadMultiResTexture(path, scale, alias);
    if (texture == nullptr) return false;
    m_scale = scale;
    adopt(texture);
    return true;
  }
  Texture* texture = TextureRegistry::instance()->find(path, false, true, false, alias);
  if (texture == nullptr) return false;
  adopt(texture);
  return true;
}

Texture* TextureProxy::LoadMultiResTexture(const char* path, float& scale, const char* alias) {
  LuaConfig script(path);
  if (!script.LoadFile(path)) return nullptr;
  int baseRes;
  if (!script.GetInt("baseRes", baseRes)) return nullptr;
  bool chosen = false;
  int choice = 0;
  std::string file;
  LuaConfig::Iterator it;
  while (script.NextEntry(it)) {
    if (it.type != LuaConfig::LT_STRING || it.key.compare(0, 3, "res") != 0) continue;
    char* end = nullptr;
    const long r = std::strtol(it.key.c_str() + 3, &end, 10);
    // The upper bound, 1048576, also ensures that the value fits the int below.
    if (end == it.key.c_str() + 3 || r < 0 || r > 1 << 20) continue;  // no resolution in the name
    const int res = static_cast<int>(r);
    // Picks the largest resolution not above s_gameRes, or the smallest one when all are above it,
    // whatever the entry order. For 1024, entries 512, 2048 and 1024 choose 1024; entries 4096 and
    // 2048 choose 2048.
    if (!chosen || (res > choice && res <= s_gameRes) || (res <= choice && choice > s_gameRes)) {
      chosen = true;
      choice = res;
      script.GetString(it.key.c_str(), file);
    }
  }
  if (!chosen) return nullptr;
  Texture* texture = TextureRegistry::instance()->find(file.c_str(), false, true, false, alias);
  // The scale is written only on success: choosing 512 with a baseRes of 1024 gives 0.5.
  if (texture != nullptr) scale = static_cast<float>(choice) / static_cast<float>(baseRes);
  return texture;
}

Texture* TextureProxy::GetTexture() const {
  if (m_texture != nullptr) return m_texture;
  return m_animation != nullptr ? m_animation->getTexture(m_time) : nullptr;
}
