/*
 * Turns blink styles and a model's light list into blinking lights for one object. Style files run
 * through one shared configuration and are cached by name, their four durations stored as
 * cumulative ends. Constructing a NavLights binds the model's lights to joint stacks and point
 * lights, in vectors that share the index of the model's list. After that, update advances the
 * clock and writes each point light's position and its brightness from getLightStatus.
 */
#include "game/view/navlights/navlights.h"

#include <algorithm>
#include <cmath>

#include "core/debug.h"
#include "core/filepath.h"
#include "game/players/gamerandom.h"
#include "game/view/navlights/navlightmanager.h"
#include "lua/luaconfig.h"
#include "model/mesh/light.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

// Read when lights are bound and again on each update: switching it off leaves existing point
// lights as last written, while the clocks keep running.
bool s_pointLightsEnabled = true;

}  // namespace

// ---- styles ---------------------------------------------------------------------------------

NavLightStyle* NavLightStyleManager::findStyle(const std::string& name) {
  // A failed load is not cached, so a later request for the same name tries the file again.
  const auto found = m_styles.find(name);
  return found != m_styles.end() ? found->second.get() : loadStyle(name);
}

NavLightStyle* NavLightStyleManager::loadStyle(const std::string& name) {
  char path[FILEPATH_SIZE];
  if (m_config == nullptr || !FilePath::MakePath(path, "data", "scripts\\NavLightStyles", name.c_str(), "navs") ||
      !m_config->LoadFile(path)) {
    if (std::find(m_reported.begin(), m_reported.end(), name) == m_reported.end()) {
      m_reported.push_back(name);
      dbTracef("Navigation light style '%s': its file cannot be run; its lights stay dark", name.c_str());
    }
    return nullptr;
  }
  // One shared state: a key this file does not set keeps the last file's value.
  float times[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const char* const keys[4] = {"climbTime", "topWaitTime", "decayTime", "bottomWaitTime"};
  for (int i = 0; i < 4; ++i) m_config->GetFloat(keys[i], times[i]);
  auto style = std::make_unique<NavLightStyle>();
  style->name = name;
  style->climbEnd = times[0];
  style->topEnd = style->climbEnd + times[1];
  style->decayEnd = style->topEnd + times[2];
  style->cycleEnd = style->decayEnd + times[3];
  // Only cycles longer than 1 are scaled down: times of 0.5 each give ends 0.5, 1, 1.5, 2, which
  // become 0.25, 0.5, 0.75, 1. A shorter cycle keeps its ends, and the rest of the unit cycle is
  // dark.
  if (style->cycleEnd > 1.0f) {
    const float cycle = style->cycleEnd;
    style->climbEnd /= cycle;
    style->topEnd /= cycle;
    style->decayEnd /= cycle;
    style->cycleEnd = 1.0f;
  }
  NavLightStyle* result = style.get();
  // Replacing an entry destroys the style it held, and with it any pointer handed out earlier;
  // findStyle comes here only when the name is not cached.
  m_styles[name] = std::move(style);
  return result;
}

// ---- one object's lights ----------------------------------------------------------------------

void NavLights::EnablePointLight(bool on) { s_pointLightsEnabled = on; }
bool NavLights::PointLightsEnabled() { return s_pointLightsEnabled; }

NavLights::NavLights(SobWithMesh* owner) : m_owner(owner) {
  if (randomStreams != nullptr)
    m_clock = static_cast<float>(static_cast<double>(randomStreams->stream(RS_Render).hashRandom()) / 4294967296.0);
  const NavLightStatic* list = owner != nullptr ? navLightStaticOf(*owner) : nullptr;
  if (list == nullptr) return;
  const SobStatic* data = owner->Sob::getStatic();
  const HierarchyStatic* joints = data->m_model->hierarchy.get();
  const HierarchyDynamic* dynamic = owner->getHierarchy();
  LightManager* lights = LightManager::i();
  for (const NavLightStatic::NavLight& light : list->lights) {
    const HierarchyJoint* joint = joints != nullptr ? joints->getJoint(light.name.c_str()) : nullptr;
    // Null is stored too, so that the index still matches the model's list.
    m_stacks.push_back(joint != nullptr && dynamic != nullptr ? dynamic->findStackByStatic(joint) : nullptr);
    LightHandle handle;
    if (s_pointLightsEnabled && light.attenuation > 0.0f && lights != nullptr) {
      handle = lights->createPointLight(owner->getSobName().c_str());
      if (Light* made = handle.getLightPtrForModification()) {
        made->constant = light.attenuation;
        made->diffuse = light.colour;
      }
      if (NavLightManager::exists()) NavLightManager::i()->addSobWithMesh(owner);
      m_noPointLights = false;
    }
    // A light without a point light gets an empty handle, which the destructor recognises by id 0.
    m_pointLights.push_back(handle);
  }
}

NavLights::~NavLights() {
  LightManager* lights = LightManager::i();
  if (lights == nullptr) return;
  for (const LightHandle& handle : m_pointLights) {
    if (handle.id() != 0) lights->removeLight(handle);
  }
}

float NavLights::getLightStatus(const NavLightStyle* style, float phase, float frequency) const {
  // A missing style, or one whose cycle is empty, stays dark.
  if (m_power == 0.0f || style == nullptr || style->cycleEnd <= 0.0f) return 0.0f;
  // The phase is added before the multiplication, so it is in clock units: at frequency 2, a phase
  // of 0.25 shifts the blink by half a cycle.
  float t = frequency * (m_clock + phase);
  t -= std::floor(t);
  float v = 0.0f;
  // With climbEnd 0.25, t = 0.1 gives 0.4. A climbEnd of 0 never enters this branch, so nothing is
  // divided by zero.
  if (t < style->climbEnd)
    v = t / style->climbEnd;
  else if (t < style->topEnd)
    v = 1.0f;
  else if (t < style->decayEnd)
    v = 1.0f - t / style->decayEnd;
  return v * m_power;
}

void NavLights::update(float elapsed, bool fromDrawing) {
  // Lets just one of the two callers advance the clock, or it would run twice as fast.
  if (m_noPointLights != fromDrawing) return;
  const NavLightStatic* list = navLightStaticOf(*m_owner);
  if (list == nullptr || list->lights.empty()) return;
  m_clock += elapsed * (NavLightManager::exists() ? NavLightManager::i()->getSpeedMultiplier() : 1.0f);
  if (!s_pointLightsEnabled) return;
  const matrix4 world = m_owner->getRenderTransform();
  for (size_t i = 0; i < list->lights.size() && i < m_stacks.size(); ++i) {
    const NavLightStatic::NavLight& light = list->lights[i];
    vector3 position;
    if (light.attenuation <= 0.0f || !m_owner->getInterpolatedJointPosition(m_stacks[i], position)) continue;
    Light* point = m_pointLights[i].getLightPtrForModification();
    if (point == nullptr) continue;
    point->position = position * world;
    point->constant = light.attenuation * getLightStatus(light.style, light.phase, light.frequency);
  }
}

void NavLights::setPower(float power) { m_power = std::clamp(power, 0.0f, 1.0f); }
