/*
 * Owns the scene's lights, picks those that reach a position and loads them onto the renderer.
 * Other code holds ids rather than pointers: a file-wide map turns an id into its light, and
 * removing a light erases the map entry, so old handles resolve to null. For each request
 * findActiveLights filters and sorts the lights, and executeLights or getLights then picks from
 * that list by place: 0 for ambient, 1 for key, 2 for fill and 3 onwards for points. The sort
 * order in before() and those places therefore have to change together.
 */
#include "model/mesh/light.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "render/rndtable.h"

namespace {

std::unordered_map<uint32_t, Light*>& handleMap() {
  static std::unordered_map<uint32_t, Light*> map;
  return map;
}
// The counter is raised before use, so the first id handed out is 2, and 0 stays free to mean no
// light.
uint32_t g_lastHandle = 1;
LightManager* g_manager = nullptr;

// The gaps between the kinds have no meaning; only their order counts. With one ambient light and
// two directional ones, the ambient light lands at place 0 and the directional ones at 1 and 2, as
// the selection expects.
int priority(int32_t type) {
  switch (type) {
    case Light::Other: return 1000;
    case Light::Ambient: return 100;
    case Light::Directional: return 10;
    case Light::Point: return 1;
    default: return 0;
  }
}

// Whether a is put before b.
bool before(const Light& a, const Light& b) {
  const int pa = priority(a.type), pb = priority(b.type);
  if (pa != pb) return pa > pb;
  if (a.type == Light::Point) {
    if (a.attenuated != b.attenuated) return !a.attenuated;
    // Attenuated point lights compare as equal, so the stable sort in findActiveLights keeps them
    // in list order instead of ranking them by brightness.
    if (a.attenuated) return false;
  }
  return a.brightness() > b.brightness();
}

}  // namespace

void LightHandle::assignNewHandle(Light* light) {
  m_id = ++g_lastHandle;
  // The map holds a plain pointer and owns nothing. The entry has to be erased when the light is
  // destroyed, as removeLight and resetLights do.
  handleMap()[m_id] = light;
  if (light != nullptr) light->handle = m_id;
}

LightHandle& LightHandle::operator=(const Light* light) {
  m_id = light != nullptr ? light->handle : 0;
  return *this;
}

const Light* LightHandle::getLightPtr() const { return getLightPtrForModification(); }

Light* LightHandle::getLightPtrForModification() const {
  if (m_id == 0) return nullptr;
  auto it = handleMap().find(m_id);
  return it == handleMap().end() ? nullptr : it->second;
}

void Light::setAttenConst(float r) {
  attenuated = true;
  range = r;
  constant = 1.0f;
  linear = 0.0f;
  // With attenuation 1 / (constant + quadratic * d²), the light falls to 1/101 of its strength at
  // distance r. A range of 50 gives 0.04, and 0.04 * 2500 is 100.
  quadratic = 100.0f / (r * r);
}

float Light::brightness() const { return 0.299f * diffuse.x + 0.587f * diffuse.y + 0.114f * diffuse.z; }

void Light::execute(rndTable* gl, int index) const {
  // An ambient light uses no light index, which is why executeLights can pass -1 for place 0.
  if (type == Ambient) {
    gl->setSceneAmbient(ambient);
    return;
  }
  gl->setLight(index, true);
  // The fourth component tells the renderer what the vector is: 1 for a position, 0 for a
  // direction.
  gl->setLightPosition(index, vector4(position.x, position.y, position.z, type == Point ? 1.0f : 0.0f));
  gl->setLightProperty(index, diffuseProperty, diffuse);
  gl->setLightProperty(index, ambientProperty, ambient);
  gl->setLightProperty(index, specularProperty, specular);
  // The factors are written for unattenuated lights too, so that values from the light that last
  // used this index do not remain.
  gl->setLightPropertyf(index, constantAttenuation, attenuated ? constant : 1.0f);
  gl->setLightPropertyf(index, linearAttenuation, attenuated ? linear : 0.0f);
  gl->setLightPropertyf(index, quadraticAttenuation, attenuated ? quadratic : 0.0f);
}

bool LightManager::startup() {
  if (g_manager != nullptr) return false;
  g_manager = new LightManager();
  g_manager->m_active.reserve(100);
  return true;
}

void LightManager::shutdown() {
  delete g_manager;
  g_manager = nullptr;
}

LightManager* LightManager::i() { return g_manager; }

// Clearing through resetLights also empties the map entries, so handles that outlive the manager
// resolve to null.
LightManager::~LightManager() { resetLights(); }

// Does not enter the light in the handle map. A light whose id is still 0 would yield handles that
// resolve to null and could not be removed by removeLight.
void LightManager::addLight(std::unique_ptr<Light> light) {
  if (light) m_lights.push_back(std::move(light));
}

LightHandle LightManager::createPointLight(const char* name) {
  auto light = std::make_unique<Light>();
  LightHandle handle;
  // The mapped pointer stays valid after the move below, because moving a unique_ptr does not move
  // the light itself.
  handle.assignNewHandle(light.get());
  light->name = name != nullptr ? name : "";
  light->type = Light::Point;
  light->attenuated = false;
  light->diffuse = vector4(0.5f, 0.5f, 0.5f, 0.0f);
  light->ambient = vector4();
  light->specular = vector4();
  m_lights.push_back(std::move(light));
  return handle;
}

// Lists made earlier, such as m_active and m_current, keep the id, which now resolves to null. The
// last light takes over the freed index, so indexes used with findIndexedLight may name another
// light afterwards.
bool LightManager::removeLight(LightHandle handle) {
  for (std::size_t i = 0; i < m_lights.size(); ++i) {
    if (handle.m_id == 0 || m_lights[i]->handle != handle.m_id) continue;
    handleMap().erase(handle.m_id);
    m_lights[i] = std::move(m_lights.back());
    m_lights.pop_back();
    return true;
  }
  return false;
}

void LightManager::resetLights() {
  for (const auto& light : m_lights) handleMap().erase(light->handle);
  m_lights.clear();
  m_currentCount = 0;
  for (LightHandle& current : m_current) current = LightHandle();
  m_active.clear();
}

bool LightManager::findNamedLight(const char* name, LightHandle& out) const {
  const std::string wanted = name != nullptr ? name : "";
  for (const auto& light : m_lights) {
    // The light's name has to begin the wanted name, not the reverse: a light called "engine" is
    // found for "engine_left", but "engine_left" is not found for "engine". A light with an empty
    // name matches every request. On failure out is left as it was.
    if (wanted.compare(0, light->name.size(), light->name) == 0) {
      out = light.get();
      return true;
    }
  }
  return false;
}

bool LightManager::findIndexedLight(unsigned int index, LightHandle& out) const {
  if (index >= m_lights.size()) return false;
  out = m_lights[index].get();
  return true;
}

// Returns a reference to m_active, which executeLights and getLights also refill, so a caller has
// to copy the list to keep it across those calls.
const std::vector<LightHandle>& LightManager::findActiveLights(const vector3& position, float) {
  std::vector<const Light*> active;
  for (const auto& light : m_lights) {
    bool on;
    if (light->type == Light::Ambient || !light->attenuated) {
      on = true;
    } else if (light->range == 0.0f) {
      on = false;
    } else {
      const float dx = light->position.x - position.x, dy = light->position.y - position.y,
                  dz = light->position.z - position.z;
      // Compares squares to avoid a root, with the edge included: an offset of (6, 8, 0) and a
      // range of 10 compare 100 with 100, and the light is on.
      on = dx * dx + dy * dy + dz * dz <= light->range * light->range;
    }
    if (on) active.push_back(light.get());
  }
  std::stable_sort(active.begin(), active.end(), [](const Light* a, const Light* b) { return before(*a, *b); });
  m_active.clear();
  for (const Light* light : active) {
    LightHandle handle;
    handle = light;
    m_active.push_back(handle);
  }
  return m_active;
}

unsigned int LightManager::executeLights(rndTable* gl, uint32_t flags, unsigned int maxLights,
                                         unsigned int maxPointLights, const vector3& position) {
  // The reset comes before the early return, so a call that selects nothing still clears the
  // lights of the previous object.
  gl->setSceneAmbient(vector4(0.0f, 0.0f, 0.0f, 1.0f));
  gl->setLight(-1, false);
  m_currentCount = 0;
  for (LightHandle& current : m_current) current = LightHandle();
  if (flags == 0 || maxLights == 0 || (flags == POINTS && maxPointLights == 0)) return 0;

  const std::vector<LightHandle>& active = findActiveLights(position, 0.0f);
  // The cap of 8 matches the size of m_current, and each put is guarded by j < e, so j stays
  // inside that array.
  const unsigned int e = std::min({static_cast<unsigned int>(active.size()), maxLights, 8u});
  unsigned int j = 0;
  auto put = [&](unsigned int at) {
    // A missing place is passed over without using up a renderer index, so the applied lights are
    // numbered without gaps.
    if (at >= active.size()) return;
    if (const Light* light = active[at].getLightPtr()) light->execute(gl, static_cast<int>(j));
    m_current[j] = active[at];
    ++j;
  };
  if ((flags & KEY) && e > 0) put(1);
  if ((flags & FILL) && j < e) put(2);
  if (flags & POINTS) {
    // Three places are held back for ambient, key and fill. With 10 active lights, all flags and
    // both limits at 8, e is 8 and at most 5 points follow key and fill, which leaves room for the
    // ambient colour: 7 indexes used and 8 returned.
    const unsigned int bound = e < 3 ? maxPointLights : std::min(maxPointLights, e - 3);
    for (unsigned int k = 0; k < bound && j < e; ++k) put(3 + k);
  }
  // Taken before the ambient step, since the ambient colour occupies no renderer index and is not
  // listed in m_current.
  m_currentCount = j;
  unsigned int applied = j;
  if ((flags & AMBIENT) && j < e) {
    if (const Light* light = active[0].getLightPtr()) light->execute(gl, -1);
    ++applied;
  }
  return applied;
}

// Chooses by the same places as executeLights but without touching the renderer. Here ambient
// comes before the points, and only size and the cap of 8 limit the points: with all flags, 10
// active lights and size 4, the result is key, fill, ambient and one point.
unsigned int LightManager::getLights(uint32_t flags, LightHandle* handles, unsigned int size, const vector3& position) {
  for (unsigned int k = 0; k < size; ++k) handles[k] = LightHandle();
  if (flags == 0 || size == 0) return 0;
  const std::vector<LightHandle>& active = findActiveLights(position, 0.0f);
  const unsigned int e = std::min({static_cast<unsigned int>(active.size()), size, 8u});
  unsigned int j = 0;
  auto take = [&](unsigned int at) {
    if (at < active.size()) handles[j++] = active[at];
  };
  if ((flags & KEY) && e > 0) take(1);
  if ((flags & FILL) && j < e) take(2);
  if ((flags & AMBIENT) && j < e) take(0);
  if (flags & POINTS)
    for (unsigned int at = 3; j < size && j < e && at < active.size(); ++at) take(at);
  return j;
}
