/*
 * Keeps named effects at fixed directions in the sky by moving them along with the camera. AddFX
 * fills a slot in m_entries and hands out an index starting at 1, which StopFX and DestroyFX take.
 * The camera command reaches Update through the Updater, and each live effect is then placed and
 * shown. The startup row registers that updater, and the shutdown row has to remove it before the
 * instance that owns it is destroyed.
 */
#include "game/view/background/backgroundfx.h"

#include "game/view/camera.h"

namespace {

std::unique_ptr<BackgroundFX> s_backgroundFx;

// The creation argument of effects placed in the sky.
constexpr int kCreationArgument = 2;
// How far out, as a share of the far clip, the effects sit.
constexpr float kFarShare = 0.75f;

class Updater : public CameraCommandExtUpdate {
 public:
  explicit Updater(BackgroundFX& owner) : m_owner(owner) {}
  void Update(const Camera& camera) override { m_owner.Update(camera); }

 private:
  BackgroundFX& m_owner;
};

}  // namespace

BackgroundFX::BackgroundFX() : m_updater(std::make_unique<Updater>(*this)) {}
BackgroundFX::~BackgroundFX() = default;

bool BackgroundFX::Startup() {
  if (s_backgroundFx) return false;
  s_backgroundFx = std::make_unique<BackgroundFX>();
  return true;
}

bool BackgroundFX::Shutdown() {
  s_backgroundFx.reset();
  return true;
}

BackgroundFX* BackgroundFX::Instance() { return s_backgroundFx.get(); }

CameraCommandExtUpdate* BackgroundFX::GetUpdater() { return m_updater.get(); }

unsigned BackgroundFX::AddFX(const char* name, const vector3& direction, const matrix3& orientation, float scale) {
  const EffectsUpCalls& fx = effectsUpCalls();
  const EffectHandle effect = name != nullptr ? fx.objectCreateFarMode(name, kCreationArgument) : kInvalidEffect;
  if (effect == kInvalidEffect) return 0;
  // The first free slot is reused, so the index of a stopped effect can later name another one.
  // With slots 0 and 2 alive and slot 1 free, the new effect gets index 2.
  std::size_t slot = 0;
  while (slot < m_entries.size() && m_entries[slot].alive) ++slot;
  if (slot == m_entries.size()) m_entries.emplace_back();
  Entry& entry = m_entries[slot];
  const float length = direction.length();
  entry.effect = effect;
  entry.direction = length > 0.0f ? direction * (1.0f / length) : vector3(0.0f, 0.0f, 1.0f);
  entry.orientation = orientation;
  entry.alive = true;
  // Hidden until the next Update puts it at its real distance; the transform set below is only
  // provisional.
  fx.objectSetVisible(effect, false);
  fx.objectSetScale(effect, scale);
  fx.objectSetTransform(effect, matrix4(matrix3(), entry.direction));
  return static_cast<unsigned>(slot + 1);
}

void BackgroundFX::Update(const Camera& camera) {
  const EffectsUpCalls& fx = effectsUpCalls();
  const vector3 eye = camera.getPosition();
  // With a far clip of 10000 the effects sit 7500 from the eye, so their centres stay inside the
  // far plane.
  const float distance = kFarShare * camera.getFarClip();
  for (Entry& entry : m_entries) {
    if (!entry.alive || fx.objectIsDead(entry.effect)) {
      entry.effect = kInvalidEffect;
      entry.alive = false;
      continue;
    }
    fx.objectSetTransform(entry.effect, matrix4(entry.orientation, eye + entry.direction * distance));
    fx.objectSetVisible(entry.effect, true);
    fx.objectForceDynamicsUpdate(entry.effect);
  }
}

// The pointer holds only until the next AddFX, which may grow the vector and move its entries.
BackgroundFX::Entry* BackgroundFX::live(unsigned index) {
  if (index == 0 || index > m_entries.size() || !m_entries[index - 1].alive) return nullptr;
  return &m_entries[index - 1];
}

void BackgroundFX::StopFX(unsigned index) {
  if (Entry* entry = live(index)) {
    effectsUpCalls().objectStop(entry->effect);
    entry->alive = false;
  }
}

void BackgroundFX::DestroyFX(unsigned index) {
  if (Entry* entry = live(index)) {
    effectsUpCalls().objectDestroy(entry->effect);
    entry->alive = false;
  }
}

bool backgroundFXStartupRow() {
  // A second startup ends here, so the updater is not registered twice.
  if (!BackgroundFX::Startup()) return false;
  if (g_pCameraCommand != nullptr) g_pCameraCommand->addExtUpdate(BackgroundFX::Instance()->GetUpdater());
  return true;
}

bool backgroundFXShutdownRow() {
  if (g_pCameraCommand != nullptr && BackgroundFX::Instance() != nullptr)
    g_pCameraCommand->removeExtUpdate(BackgroundFX::Instance()->GetUpdater());
  return BackgroundFX::Shutdown();
}
