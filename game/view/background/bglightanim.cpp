/*
 * Drives the background's light colour from an invisible effect. OnEvent or a direct call reaches
 * Play, which replaces the effect, and Update then copies the colour and steps the effect until it
 * dies. The one instance is owned here and listens on the event bus between Startup and Shutdown.
 */
#include "game/view/background/bglightanim.h"

#include <cstring>
#include <memory>

#include "game/players/gameevents.h"
#include "game/view/background/background.h"
#include "game/view/scenesetup.h"

namespace {

std::unique_ptr<BgLightAnim> s_bgLightAnim;

constexpr char kPlayWord[] = "playBgLightAnim";
// Effects made for the light are created with this argument.
constexpr int kLightAnimCreationArgument = 2;

}  // namespace

bool BgLightAnim::Startup() {
  // The older instance must leave the bus before it is deleted, or the bus would keep a dangling
  // listener; Shutdown does both in that order.
  Shutdown();
  s_bgLightAnim = std::make_unique<BgLightAnim>();
  if (GameEventSys* bus = GameEventSys::Instance()) bus->RegisterClient(s_bgLightAnim.get());
  return true;
}

bool BgLightAnim::Shutdown() {
  if (s_bgLightAnim) {
    if (GameEventSys* bus = GameEventSys::Instance()) bus->UnregisterClient(s_bgLightAnim.get());
    s_bgLightAnim.reset();
  }
  return true;
}

BgLightAnim* BgLightAnim::Instance() { return s_bgLightAnim.get(); }

void BgLightAnim::Play(const char* effect) {
  const EffectsUpCalls& fx = effectsUpCalls();
  if (m_effect != kInvalidEffect) fx.objectDestroy(m_effect);
  m_effect = effect != nullptr ? fx.objectCreate(effect, kLightAnimCreationArgument) : kInvalidEffect;
  if (m_effect == kInvalidEffect) return;
  // Never drawn: only its colour is used.
  fx.objectSetVisible(m_effect, false);
  // Update reads the colour before it steps the effect, so one step is forced first and the light
  // changes at once.
  fx.objectForceUpdate(m_effect);
  Update(0.0f);
}

void BgLightAnim::Update(float) {
  if (m_effect == kInvalidEffect) return;
  const EffectsUpCalls& fx = effectsUpCalls();
  Background* background = gameRenderGetBackground();
  if (fx.objectIsDead(m_effect)) {
    // Clearing the handle makes this branch run once per effect.
    m_effect = kInvalidEffect;
    if (background != nullptr) background->setLightColour(vector4(0.0f, 0.0f, 0.0f, 0.0f));
    return;
  }
  vector4 colour;
  if (fx.objectGetColour(m_effect, colour) && background != nullptr) background->setLightColour(colour);
  fx.objectForceUpdate(m_effect);
}

void BgLightAnim::OnEvent(const GameEventSys::Event& event) {
  if (event.m_type != GE_RenderModel) return;
  const char* text = static_cast<const NDGameEvent_RenderModel&>(event).m_text;
  if (text == nullptr) return;
  const char* comma = std::strchr(text, ',');
  // The text before the comma must be exactly the 15 characters of the word; "playBgLight,x" has
  // 11 and is ignored.
  if (comma == nullptr || static_cast<std::size_t>(comma - text) != sizeof kPlayWord - 1 ||
      std::strncmp(text, kPlayWord, sizeof kPlayWord - 1) != 0)
    return;
  Play(comma + 1);
}
