/*
 * Loads flare definitions from Lua scripts and draws their instances as additive sprites in each
 * render. ObjectCreate finds or loads a definition by name and puts an instance pointing at it
 * into a slot; the other Object calls reach that instance through Resolve. Render sets the blend
 * and texture state, then RenderInstance projects a source, moves its fades and hands the screen
 * position to LensFlare::render. What the drawn flares add to the washout gathers in manager
 * members and is painted as one quad after the loop. Startup must come first, and Render does
 * nothing until SetGL has supplied a table.
 */
#include "fx/lensflare.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/math/scalar.h"
#include "lua/luaconfig.h"
#include "platform/platinterface.h"
#include "render/rglmatrix.h"
#include "render/rgltypes.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"

LensFlareManager* LensFlareManager::s_instance = nullptr;

namespace {

// Below this a fade time makes its fade jump.
constexpr float kJumpTime = 0.001f;

// Used as width over height: the infinite frustum widens x by it and the sprites stretch y by it.
// Without a window the view counts as square.
float WindowAspect() {
  WindowInterface* window = WindowInterface::i();
  return window != nullptr ? window->getAspect() : 1.0f;
}

// Reads the array key of up to four numbers into out (the others keep their value); an array of
// more is ignored with a trace naming the file.
void ReadUpToFour(LuaConfig& lua, const char* key, float* out, const char* path) {
  if (lua.GetType(key) != LuaConfig::LT_TABLE) return;
  std::vector<float> values;
  lua.GetFloatArray(key, values);
  // The callers pass buffers of four floats, so a longer array must not reach the copy below.
  if (values.size() > 4) {
    dbTracef("%s: \"%s\" has %d numbers, at most 4 are read; it is ignored", path, key, static_cast<int>(values.size()));
    return;
  }
  // A shorter array overwrites only the leading numbers: a colour of three keeps its preset alpha,
  // and fadetimes = { 0.5 } leaves the other three times at 0.
  std::copy(values.begin(), values.end(), out);
}

void ReadVector4(LuaConfig& lua, const char* key, vector4& out, const char* path) {
  float v[4] = {out.x, out.y, out.z, out.w};
  ReadUpToFour(lua, key, v, path);
  out = vector4(v[0], v[1], v[2], v[3]);
}

float ReadFloat(LuaConfig& lua, const char* key, float fallback) {
  float value = fallback;
  return lua.GetFloat(key, value) ? value : fallback;
}

FatVertex Vertex2D(float x, float y, float u = 0.0f, float v = 0.0f) {
  FatVertex vertex;
  vertex.position[0] = x;
  vertex.position[1] = y;
  vertex.position[3] = 1.0f;
  vertex.uv[0][0] = u;
  vertex.uv[0][1] = v;
  return vertex;
}

// Moves fade towards 1 (in) or 0 (out) by dt over seconds; 0.001 s or less jumps.
void MoveFade(float& fade, bool in, float dt, float seconds) {
  if (in) {
    // A time of 0 has to end here, because the step below divides by it.
    if (seconds <= kJumpTime) {
      fade = 1.0f;
    } else if (fade < 1.0f) {
      // A dt of 0.1 s over 0.5 s moves the fade by 0.2; the clamp at the end cuts off any
      // overshoot.
      fade += dt / seconds;
    }
  } else if (seconds <= kJumpTime) {
    fade = 0.0f;
  } else if (fade > 0.0f) {
    fade -= dt / seconds;
  }
  fade = clamp(fade, 0.0f, 1.0f);
}

}  // namespace

// ---- LensFlare ---------------------------------------------------------------------------------

LensFlare::~LensFlare() {
  for (HotSpot& spot : m_spots) {
    if (spot.texture != nullptr) spot.texture->release();
  }
}

bool LensFlare::addSpot(const char* texture, float offset, float scale, float rotation, const vector4& colour) {
  TextureRegistry* registry = TextureRegistry::instance();
  Texture* found = registry != nullptr && texture != nullptr && texture[0] != '\0'
                       ? registry->find(texture, true, true, false, "def")
                       : nullptr;
  if (found == nullptr) return false;
  // The reference obtained from the registry passes to the spot, and the destructor gives it back.
  appendSpot(HotSpot{found, offset, scale, rotation, colour});
  return true;
}

void LensFlare::appendSpot(const HotSpot& spot) {
  // Only the range is clamped; the spot keeps its own offset, so one at -1 is still drawn mirrored
  // through the centre. Spots at -0.5 and 1 give a range of 0 to 1.
  const float clamped = clamp(spot.offset, 0.0f, 1.0f);
  if (spot.offset > maxOffset) maxOffset = clamped;
  if (spot.offset < minOffset) minOffset = clamped;
  m_spots.push_back(spot);
}

void LensFlare::render(rndTable& gl, float px, float py, float maxOffsetFade, float minOffsetFade, float alpha,
                       float size, float aspect) const {
  float dx = 0.5f - px;
  float dy = 0.5f - py;
  const float d = std::sqrt(dx * dx + dy * dy);
  // A source exactly on the centre has no direction: dx and dy stay 0, so the spots all land on
  // the centre, unturned.
  if (d != 0.0f) {
    dx /= d;
    dy /= d;
  }
  const vector4 saved = gl.getVertexColour();
  const bool several = m_spots.size() >= 2;
  // The axis' angle is the same for every spot; most spots do not turn with it.
  const float axisAngle = std::atan2(dy, dx);
  for (const HotSpot& spot : m_spots) {
    float t = 0.0f;
    if (several) {
      // With offsets 0, 0.5 and 1 the middle spot gets t = 0.5, so a smallest-offset fade of 0.2
      // and a largest-offset fade of 1 weight it 0.6. When the range is empty there is nothing to
      // divide by, and the largest-offset fade applies alone.
      t = maxOffset > minOffset ? (spot.offset - minOffset) / (maxOffset - minOffset) : 1.0f;
    } else {
      // A lone spot has no range to be placed in, so its place on the whole axis counts: offset 1
      // gives 1, 0 gives 0.5 and -1 gives 0.
      t = (spot.offset + 1.0f) * 0.5f;
    }
    t = clamp(t, 0.0f, 1.0f);
    if (spot.texture != nullptr) gl.bindTexture(spot.texture->getName());
    vector4 colour = spot.colour;
    // A source in a corner of the view is about 0.71 from the centre and so keeps only about 0.29
    // of its alpha.
    colour.w *= alpha * (minOffsetFade + t * (maxOffsetFade - minOffsetFade)) * (1.0f - d);
    gl.setVertexColour(colour);
    // d * dx is 0.5 - px again, so for px = 0.8 an offset of 1 lands on 0.8, 0 on 0.5 and -1 on
    // 0.2.
    const float cx = 0.5f - d * dx * spot.offset;
    const float cy = 0.5f - d * dy * spot.offset;
    const float h = size * spot.scale * 0.125f;
    const float angle = axisAngle * spot.rotation;
    const float s = angle != 0.0f ? h * std::sin(angle) : 0.0f;
    const float k = angle != 0.0f ? h * std::cos(angle) : h;
    // The corners lie on the sprite's own axes, so an unturned quad is a diamond reaching h left
    // and right and h * aspect up and down. The factor on y is needed because x is a fraction of
    // the view's width and y one of its height.
    const FatVertex quad[4] = {Vertex2D(cx + k, cy + s * aspect, 0.0f, 0.0f), Vertex2D(cx + s, cy - k * aspect, 1.0f, 0.0f),
                               Vertex2D(cx - k, cy - s * aspect, 1.0f, 1.0f), Vertex2D(cx - s, cy + k * aspect, 0.0f, 1.0f)};
    gl.renderPrimitive(quadList, 4, quad, vcPosition3 | vcUV0);
  }
  gl.setVertexColour(saved);
}

std::unique_ptr<LensFlare> loadLensFlare(const char* name) {
  char path[FILEPATH_SIZE] = "";
  FilePath::MakePath(path, "data", "effect/lensflare", name != nullptr ? name : "", "flare");
  LuaConfig lua("LensFlare");
  if (path[0] == '\0' || !lua.LoadFile(path)) {
    dbTracef("Error: could not load lens flare (%s)", path);
    return nullptr;
  }
  auto flare = std::make_unique<LensFlare>();
  lua.PushGlobalTable();
  ReadUpToFour(lua, "fadetimes", flare->fadeTimes.data(), path);
  ReadVector4(lua, "washoutColour", flare->washoutColour, path);
  flare->washoutStrength = ReadFloat(lua, "washoutStrength", 0.1f);
  if (lua.GetType("hotspots") != LuaConfig::LT_TABLE) {
    dbTracef("%s: \"hotspots\" is no table; the lens flare is not loaded", path);
    lua.PopTable();
    return nullptr;
  }
  lua.PushTable("hotspots");
  char key[64] = "";
  LuaConfig::LuaType type = LuaConfig::LT_NIL;
  // The first entry that is not a table ends the loop. The entries after it are not read, and the
  // flare is returned with the spots found so far.
  while (lua.NextEntry(key, sizeof key, &type) && type == LuaConfig::LT_TABLE) {
    lua.PushTable(key);
    std::string texture;
    lua.GetString("texture", texture);
    vector4 colour(1.0f, 1.0f, 1.0f, 1.0f);
    ReadVector4(lua, "colour", colour, path);
    // The result is ignored on purpose of the loop's flow: a spot whose texture is not found is
    // left out, and the rest of the file still loads.
    flare->addSpot(texture.c_str(), ReadFloat(lua, "offset", 0.0f), ReadFloat(lua, "scale", 1.0f),
                   ReadFloat(lua, "rotation", 0.0f), colour);
    lua.PopTable();
  }
  lua.PopTable();
  lua.PopTable();
  return flare;
}

// ---- LensFlareManager --------------------------------------------------------------------------

LensFlareManager::LensFlareManager(float aspect) {
  // Half the height of the near plane at distance 1, about 0.52, which gives a vertical field of
  // view of 55 degrees whatever the scene's camera uses.
  const float f = std::tan(27.5f * 3.14159265358979f / 180.0f);
  rglGenFrustum(m_infiniteProjection, -f * aspect, f * aspect, -f, f, 1.0f, 100.0f);
}

LensFlareManager::~LensFlareManager() = default;

bool LensFlareManager::Startup() {
  // A second Startup discards the former manager with its instances, so identifiers from before
  // must not be used with the new one.
  delete s_instance;
  s_instance = new LensFlareManager(WindowAspect());
  return true;
}

bool LensFlareManager::Shutdown() {
  if (s_instance != nullptr) {
    // The instances point at the definitions: they go first.
    s_instance->m_order.clear();
    s_instance->m_slots.clear();
    s_instance->m_definitions.clear();
    delete s_instance;
    s_instance = nullptr;
  }
  return true;
}

LensFlareManager* LensFlareManager::Instance() { return s_instance; }

FlarePos* LensFlareManager::Resolve(uint32_t id) const {
  // The low 16 bits hold the slot number from 1, the high 16 the slot's serial: 0x00020003 names
  // slot 3, and only while that slot's serial is 2. Refusing index 0 is what makes 0 name nothing.
  const uint32_t index = (id & 0xffffu);
  if (index == 0 || index > m_slots.size()) return nullptr;
  const Slot& slot = m_slots[index - 1];
  return slot.instance != nullptr && slot.serial == (id >> 16) ? slot.instance.get() : nullptr;
}

const FlarePos* LensFlareManager::Find(uint32_t id) const { return Resolve(id); }

const LensFlare* LensFlareManager::Definition(const std::string& name) const {
  auto found = m_definitions.find(name);
  return found != m_definitions.end() ? found->second.get() : nullptr;
}

uint32_t LensFlareManager::ObjectCreate(const char* name, const vector3& position, bool infinite) {
  const std::string key = name != nullptr ? name : "";
  auto found = m_definitions.find(key);
  if (found == m_definitions.end()) found = m_definitions.emplace(key, loadLensFlare(key.c_str())).first;
  if (found->second == nullptr) return 0;
  uint32_t index = 0;
  if (!m_freeSlots.empty()) {
    index = m_freeSlots.back();
    m_freeSlots.pop_back();
  } else {
    // The low half of an identifier numbers the slot from 1.
    if (m_slots.size() >= 0xffffu) return 0;
    m_slots.emplace_back();
    index = static_cast<uint32_t>(m_slots.size());
  }
  // The reference is taken only after emplace_back, which may move the slots.
  Slot& slot = m_slots[index - 1];
  slot.instance = std::make_unique<FlarePos>();
  FlarePos& flare = *slot.instance;
  flare.infinite = infinite;
  // The raw pointer stays good while the map entry keeps its definition: that lives on the heap,
  // so a rehash does not move it.
  flare.flare = found->second.get();
  flare.position = position;
  if (infinite) flare.position.NormalizeToLength(10.0f);
  const uint32_t id = (static_cast<uint32_t>(slot.serial) << 16) | index;
  m_order.push_back(id);
  return id;
}

bool LensFlareManager::ObjectDelete(uint32_t id) {
  if (id == 0) return false;
  if (Resolve(id) != nullptr) {
    const uint32_t index = id & 0xffffu;
    Slot& slot = m_slots[index - 1];
    slot.instance.reset();
    // Raising the serial makes remaining copies of the identifier stale before the slot is handed
    // out again.
    ++slot.serial;
    m_freeSlots.push_back(index);
    // A live identifier is always in the list, so the find cannot miss. Erasing in place keeps the
    // others in creation order, the order Render draws them in.
    m_order.erase(std::find(m_order.begin(), m_order.end(), id));
  }
  return true;
}

void LensFlareManager::ObjectSetPosition(uint32_t id, const vector3& position) {
  if (FlarePos* flare = Resolve(id)) flare->position = position;
}
void LensFlareManager::ObjectSetFade(uint32_t id, float fade) {
  if (FlarePos* flare = Resolve(id)) flare->fade = fade;
}
void LensFlareManager::ObjectSetScale(uint32_t id, float scale) {
  if (FlarePos* flare = Resolve(id)) flare->scale = scale;
}
void LensFlareManager::ObjectSetVisible(uint32_t id, bool visible) {
  if (FlarePos* flare = Resolve(id)) flare->visible = visible;
}

void LensFlareManager::RenderInstance(FlarePos& flare, const Camera* camera, const matrix4& view,
                                      const matrix4& projection, float time, float aspect) {
  float size = flare.size;
  vector4 clip;
  float depth = 0.0f;
  const vector4 point(flare.position.x, flare.position.y, flare.position.z, 1.0f);
  if (!flare.infinite) {
    vector4 eye = point * view;
    clip = eye * projection;
    vector4 side = eye;
    side.x += flare.size * flare.scale;
    const vector4 sideClip = side * projection;
    // The second point lies beside the source in eye space, so half the difference after the
    // division by w is a fraction of the view's width. With a projection factor of 1 on x, a size
    // and scale of 1 at distance 10 give 1 / 10 * 0.5 = 0.05.
    size = (sideClip.x - clip.x) / clip.w * 0.5f;
    depth = eye.z;
  } else {
    // The view's rotation alone: a direction has no place to be moved from.
    matrix4 rotation = view;
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    const vector4 eye = point * rotation;
    clip = eye * m_infiniteProjection;
    depth = eye.z;
  }
  const float px = clip.x / clip.w * 0.5f + 0.5f;
  const float py = clip.y / clip.w * 0.5f + 0.5f;
  // The camera looks along -z, so a source ahead has a negative depth. The position alone is not
  // enough: behind the camera w is negative too, and the division can put the point back inside
  // the view.
  flare.inView = flare.visible && px >= 0.0f && px <= 1.0f && py >= 0.0f && py <= 1.0f && -depth > 0.0f;
  // The occlusion test comes last, so it runs only for flares otherwise in view; without an
  // interface nothing counts as hidden.
  if (flare.infinite && flare.inView && m_collision != nullptr && m_collision->CheckOcclusion(camera, vector2(px, py)))
    flare.inView = false;

  const float dt = time - flare.lastTime;
  const LensFlare& definition = *flare.flare;
  // The fades also move while the source is out of view, which lets a flare die away over its out
  // times instead of vanishing.
  MoveFade(flare.maxOffsetFade, flare.inView, dt, definition.fadeTimes[flare.inView ? 0 : 2]);
  MoveFade(flare.minOffsetFade, flare.inView, dt, definition.fadeTimes[flare.inView ? 1 : 3]);
  flare.lastTime = time;

  const float m = m_colourMultiplier;
  if (flare.maxOffsetFade * m > 0.0f || flare.minOffsetFade * m > 0.0f) {
    definition.render(*m_gl, px, py, flare.maxOffsetFade, flare.minOffsetFade, flare.fade * m, size * flare.scale,
                      aspect);
    if (definition.washoutStrength > 0.0f && -depth > 0.0f) {
      const float d = std::sqrt((px - 0.5f) * (px - 0.5f) + (py - 0.5f) * (py - 0.5f));
      ++m_washoutCount;
      m_washoutSum = m_washoutSum + definition.washoutColour;
      m_washoutWeight += flare.fade * definition.washoutStrength * flare.maxOffsetFade * (1.0f - d);
    }
  }
}

void LensFlareManager::Render(const Camera* camera, const matrix4& view, const matrix4& projection, float time) {
  // Returning here leaves fades and lastTime alone, so the next render that draws takes one step
  // over the whole gap.
  if (m_order.empty() || m_gl == nullptr) return;
  rndTable& gl = *m_gl;
  // The blend, texture and colour settings changed below are saved here and put back at the end;
  // an exit added in between would leave additive blending on for later drawing.
  const vector4 vertexColour = gl.getVertexColour();
  const unsigned source = gl.getSrcBlend();
  const unsigned destination = gl.getDestBlend();
  const unsigned mode = gl.getTextureUnitMode();
  const bool blending = gl.getCap(blendCap);
  const bool texturing = gl.getCap(texture0Cap);
  gl.setCap(blendCap, true);
  gl.setSrcBlend(srcalphaBlend);
  gl.setDestBlend(oneBlend);
  gl.setTextureUnitMode(modulateMode);
  gl.setCap(texture0Cap, true);
  gl.setVertexColour(vector4(1.0f, 1.0f, 1.0f, 1.0f));
  m_washoutCount = 0;
  m_washoutSum = vector4(0.0f, 0.0f, 0.0f, 0.0f);
  m_washoutWeight = 0.0f;

  const float aspect = WindowAspect();
  for (uint32_t id : m_order) {
    if (FlarePos* flare = Resolve(id)) RenderInstance(*flare, camera, view, projection, time, aspect);
  }

  // The washout is one untextured quad over the view.
  gl.setCap(texture0Cap, false);
  const float weight = m_washoutWeight * m_colourMultiplier;
  if (weight > 0.0f && m_washoutCount > 0) {
    const float n = static_cast<float>(m_washoutCount);
    // The colour is an average but the weight is a sum: two centred flares with white washout,
    // strength 0.1 and full fades give white at alpha 0.2 when the multiplier is 1.
    gl.setVertexColour(vector4(m_washoutSum.x / n, m_washoutSum.y / n, m_washoutSum.z / n, m_washoutSum.w / n * weight));
    const FatVertex quad[4] = {Vertex2D(0.0f, 0.0f), Vertex2D(0.0f, 1.0f), Vertex2D(1.0f, 1.0f), Vertex2D(1.0f, 0.0f)};
    gl.renderPrimitive(quadList, 4, quad, vcPosition3);
  }
  gl.setCap(texture0Cap, texturing);
  gl.setVertexColour(vertexColour);
  gl.setSrcBlend(source);
  gl.setDestBlend(destination);
  gl.setCap(blendCap, blending);
  gl.setTextureUnitMode(mode);
}
