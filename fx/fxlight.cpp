/*
 * Two effect styles that draw nothing themselves but steer an entry in another manager: a point
 * light in the LightManager and a flare in the LensFlareManager. In both, the constructor asks for
 * the entry, each Update samples the type's curves at the normalised age and pushes the result to
 * it, and the destructor gives it back. The entry may be missing, because its manager is down or
 * the light was refused; the object then still ages and ends on time, so its creator sees no
 * difference.
 */
#include "fx/fxlight.h"

#include <algorithm>

#include "fx/lensflare.h"

namespace {

using FloatLimit = FXPropPredLimit<float>;
using IntLimit = FXPropPredLimit<int32_t>;
using FloatCurve = FXPropLimitTimeArray<float, FloatLimit>;
using FloatValue = FXPropLimit<float, FloatLimit>;

// Shared by the light and the flare, so a change here alters the range of both styles.
const FloatLimit kRadiusLimit{0.0f, 10000.0f};
const FloatLimit kDurationLimit{0.1f, 500.0f};

// The normalised age: age / duration, at most 1.
float Normalised(float age, float duration) { return std::min(age / duration, 1.0f); }

}  // namespace

namespace FXLight {

// Every curve starts with two equal keys, so an unedited light stays white, at radius 1 and in
// place for its whole life.
Type::Type(const char* name) : FXPropertyType(name) {
  m_radius = {{0.0f, 1.0f}, {1.0f, 1.0f}};
  m_colour = {{0.0f, vector4(1.0f, 1.0f, 1.0f, 1.0f)}, {1.0f, vector4(1.0f, 1.0f, 1.0f, 1.0f)}};
  m_offset = {{0.0f, vector3::zero}, {1.0f, vector3::zero}};
  auto& p = m_props;
  p.push_back(std::make_unique<FloatCurve>("Radius", "", &m_radius, kRadiusLimit));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector4>>("Colour", "", &m_colour));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector3>>("Offset", "", &m_offset));
  p.push_back(std::make_unique<FXPropLimit<bool>>("Loop", "", &m_loop));
  p.push_back(std::make_unique<FloatValue>("Duration", "", &m_duration, kDurationLimit));
  p.push_back(std::make_unique<FXPropLimit<int32_t, IntLimit>>("Priority", "0 is high priority, 1 is low priority",
                                                               &m_priority, IntLimit{0, 1}));
}

void Type::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<Obj>(place, this, own, parent, argument);
}

Obj::Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument)
    : FXManager::Object(type, own, parent, argument), m_light(LightManager::InvalidHandle) {
  const FXManager* manager = FXManager::Instance();
  LightManager* lights = LightManager::i();
  // A lower number matters more: a maximum of 0 admits only lights of priority 0, and a maximum of
  // 1 admits both kinds. A refused light keeps the invalid handle it was given above.
  if (manager == nullptr || lights == nullptr || manager->GetMaxLightPriority() < type->m_priority) return;
  m_light = lights->createPointLight("FXLight");
  if (Light* light = m_light.getLightPtrForModification()) {
    // Black and without range, so the light adds nothing between its creation and the first
    // Update, which sets its real colour, place and reach.
    light->diffuse = vector4(0.0f, 0.0f, 0.0f, 1.0f);
    light->specular = vector4(0.0f, 0.0f, 0.0f, 1.0f);
    light->attenuated = true;
    light->range = 0.0f;
    // With only the quadratic term set, the falloff starts out as the inverse square of the
    // distance.
    light->constant = 0.0f;
    light->linear = 0.0f;
    light->quadratic = 1.0f;
  }
}

Obj::~Obj() {
  if (LightManager* lights = LightManager::i()) lights->removeLight(m_light);
}

// Answers true when the light is over. A stop ends a looping light at once, as it has no end of
// its own, while one that does not loop plays on to its duration.
bool Obj::Update(float dt) {
  const Type& type = LightType();
  if (m_stopped && type.m_loop) return true;
  m_age += dt;
  // Subtracts whole laps and keeps the remainder, so the loop does not drift: with a duration of
  // 2, an age of 1.9 and a step of 0.3 give 2.2, then 0.2. The loop also handles a step longer
  // than several laps.
  if (type.m_loop && m_age >= type.m_duration) {
    if (m_stopped) return true;
    while (m_age >= type.m_duration) m_age -= type.m_duration;
  }
  if (m_age >= type.m_duration) return true;
  const float u = Normalised(m_age, type.m_duration);
  m_colour = FXCurveValue(type.m_colour, u, vector4(1.0f, 1.0f, 1.0f, 1.0f));
  m_offset = FXCurveValue(type.m_offset, u, vector3::zero);
  m_radius = FXCurveValue(type.m_radius, u, 1.0f) * m_scale;
  // Takes the offset from the object's own axes into the space the light stands in, so the light
  // turns with the object.
  const vector3 position = m_offset * m_transform;
  // Null when no light was obtained; the curves above are sampled all the same.
  if (Light* light = m_light.getLightPtrForModification()) {
    light->position = position;
    if (m_radius > 0.0f) {
      light->diffuse = m_colour;
      light->setAttenConst(m_radius);
    } else {
      // No reach: the light is off rather than dividing by a zero range.
      light->diffuse = vector4(0.0f, 0.0f, 0.0f, m_colour.w);
      light->range = 0.0f;
    }
  }
  SetCollisionRadius(m_radius * m_scale);
  SetCullingRadius(m_radius * m_scale);
  return false;
}

std::unique_ptr<FXManager::Type> Make(const char* name) { return std::make_unique<Type>(name); }

}  // namespace FXLight

namespace FXLensFlare {

// The default colours run from red to green, but Update passes only their alpha on to the flare,
// so the hue does not reach it.
Type::Type(const char* name) : FXPropertyType(name) {
  m_radius = {{0.0f, 1.0f}, {1.0f, 1.0f}};
  m_colour = {{0.0f, vector4(1.0f, 0.0f, 0.0f, 1.0f)}, {1.0f, vector4(0.0f, 1.0f, 0.0f, 1.0f)}};
  auto& p = m_props;
  p.push_back(std::make_unique<FloatCurve>("Radius", "", &m_radius, kRadiusLimit));
  p.push_back(std::make_unique<FXPropLimitTimeArray<vector4>>("Colour", "", &m_colour));
  p.push_back(std::make_unique<FXPropLimit<std::string>>("LensFlare", "Name of LensFlare file", &m_lensFlare));
  p.push_back(std::make_unique<FloatValue>("Duration", "", &m_duration, kDurationLimit));
  p.push_back(std::make_unique<FXPropLimit<bool>>("Infinite", "Does the lensflare appear on the background", &m_infinite));
}

void Type::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<Obj>(place, this, own, parent, argument);
}

Obj::Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument)
    : FXManager::Object(type, own, parent, argument) {
  // Without a file name no flare is requested, and m_flare keeps its initial value.
  LensFlareManager* flares = LensFlareManager::Instance();
  if (flares != nullptr && !type->m_lensFlare.empty())
    m_flare = flares->ObjectCreate(type->m_lensFlare.c_str(), m_transform.GetRow(3), type->m_infinite);
}

Obj::~Obj() {
  if (LensFlareManager* flares = LensFlareManager::Instance()) flares->ObjectDelete(m_flare);
  m_flare = 0;
}

// A background flare has a direction and not a place, so it takes the first transform's position
// as a direction and ignores later ones: (0, 3, 4) becomes (0, 0.6, 0.8). Other flares are moved
// by Update.
void Obj::SetTransform(const matrix4& transform) {
  FXManager::Object::SetTransform(transform);
  if (!FlareType().m_infinite || m_placed) return;
  vector3 direction = transform.GetRow(3);
  direction.Normalize();
  if (LensFlareManager* flares = LensFlareManager::Instance()) flares->ObjectSetPosition(m_flare, direction);
  // Set even when no flare manager runs, so the placing is tried only once.
  m_placed = true;
}

// The flare is drawn by its own manager, so hiding the object alone would leave it on screen.
void Obj::SetVisible(bool visible) {
  FXManager::Object::SetVisible(visible);
  if (LensFlareManager* flares = LensFlareManager::Instance()) flares->ObjectSetVisible(m_flare, visible);
}

bool Obj::Update(float dt) {
  const Type& type = FlareType();
  m_age += dt;
  if (m_age >= type.m_duration) return true;
  const float u = Normalised(m_age, type.m_duration);
  m_colour = FXCurveValue(type.m_colour, u, vector4(1.0f, 1.0f, 1.0f, 1.0f));
  m_radius = FXCurveValue(type.m_radius, u, 1.0f);
  LensFlareManager* flares = LensFlareManager::Instance();
  // Tested only after the ageing, so the effect still ends on time with no flare manager.
  if (flares == nullptr) return false;
  if (!type.m_infinite) flares->ObjectSetPosition(m_flare, m_transform.GetRow(3));
  // The alpha of the colour curve is the flare's fade; the radius curve, multiplied by the
  // object's scale, is its size.
  flares->ObjectSetFade(m_flare, m_colour.w);
  flares->ObjectSetScale(m_flare, m_radius * m_scale);
  return false;
}

std::unique_ptr<FXManager::Type> Make(const char* name) { return std::make_unique<Type>(name); }

}  // namespace FXLensFlare
