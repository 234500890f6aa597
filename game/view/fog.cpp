/*
 * Keeps one shared set of fog parameters, which the script functions at the end change directly or
 * through timed interpolators. updateFog has to be called with the elapsed time to move those
 * along. applyFog then writes the current state to a rendering table, while evalFog works out the
 * linear fog colour and amount for one distance on the CPU.
 */
#include "game/view/fog.h"

#include <cstring>

#include "lua/luabinding.h"
#include "lua/lualibrary.h"
#include "render/rndtable.h"

namespace {

std::unique_ptr<FogManager> s_fogManager;

}  // namespace

FogManager* FogManager::i() {
  if (!s_fogManager) s_fogManager = std::make_unique<FogManager>();
  return s_fogManager.get();
}

bool fogManagerStartup() { return FogManager::i() != nullptr; }

bool fogManagerShutdown() {
  FogManager::i();
  s_fogManager.reset();
  return true;
}

bool FogManager::setFogActive(bool on) {
  // A refused activation changes nothing and returns false, which is also the answer when the fog
  // was off before, so the result does not tell the two apart.
  if (on && !m_canActivate) return false;
  const bool previous = m_active;
  m_active = on;
  return previous;
}

void FogManager::applyFog(rndTable* table) const {
  if (m_active && m_params.fogType != kNoFog) {
    table->setCap(fogCap, true);
    table->setFog(m_params);
    return;
  }
  // The parameters are overwritten as well as the capability switched off, so an earlier fog's
  // values do not linger in the table.
  static const FogParam neutral{expFog, 0.0f, 1.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}};
  table->setCap(fogCap, false);
  table->setFog(neutral);
}

void FogManager::evalFog(vector4& out, float distance) const {
  if (!m_active) {
    out = {1.0f, 1.0f, 1.0f, 0.0f};
    return;
  }
  // For the other fog types out is left as the caller passed it, so it needs a value beforehand.
  if (m_params.fogType != linearFog) return;
  // With start 100, end 500 and distance 400, f is 100 / 400 = 0.25 and the amount 0.75; a density
  // of 0.6 then caps out.w at 0.6.
  float f = (m_params.fogEnd - distance) / (m_params.fogEnd - m_params.fogStart);
  if (f < 0.0f) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  out = m_params.fogColour;
  const float amount = 1.0f - f;
  out.w = amount < m_params.fogDensity ? amount : m_params.fogDensity;
}

float& FogManager::param(FogInterpParam p) {
  switch (p) {
    case FogEnd: return m_params.fogEnd;
    case FogDensity: return m_params.fogDensity;
    case FogRed: return m_params.fogColour.x;
    case FogGreen: return m_params.fogColour.y;
    case FogBlue: return m_params.fogColour.z;
    case FogStart: break;
  }
  return m_params.fogStart;
}

void FogManager::addInterpolator(FogInterpParam p, float duration, float target) {
  // A rate over no time is undefined: the change is immediate instead.
  if (!(duration > 0.0f)) {
    param(p) = target;
    return;
  }
  // The rate is fixed from the value at this moment. Interpolators running on the same parameter
  // add their rates together; a new one does not replace the old.
  m_interps.push_back({p, 0.0f, duration, (target - param(p)) / duration});
}

void FogManager::updateFog(float dt) {
  for (auto it = m_interps.begin(); it != m_interps.end();) {
    it->elapsed += dt;
    if (it->elapsed > it->duration) {
      // Applies only the part of the step that lay within the duration: at 0.9 of 1.0 s, a step of
      // 0.25 overshoots by 0.15, so 0.10 s of change is added.
      param(it->param) += it->rate * (dt - (it->elapsed - it->duration));
      it = m_interps.erase(it);
    } else {
      param(it->param) += it->rate * dt;
      ++it;
    }
  }
}

namespace {

void fogSetActive(bool allowed) { FogManager::i()->setFogCanActivate(allowed); }
void fogSetStart(float distance) { FogManager::i()->setFogStart(distance); }
void fogSetEnd(float distance) { FogManager::i()->setFogEnd(distance); }
void fogSetDensity(float density) { FogManager::i()->setFogDensity(density); }

void fogSetColour(float red, float green, float blue, float alpha) {
  auto top = [](float v) { return v > 1.0f ? 1.0f : v; };
  FogManager::i()->setFogColour({top(red), top(green), top(blue), top(alpha)});
}

void fogSetType(const char* name) {
  FogType type = kNoFog;
  if (std::strcmp(name, "linear") == 0) type = linearFog;
  else if (std::strcmp(name, "exp") == 0) type = expFog;
  else if (std::strcmp(name, "exp2") == 0) type = exp2Fog;
  FogManager::i()->setFogType(type);
}

void fogAddInterpolator(const char* name, float time, float target) {
  // The position in this list is cast to FogInterpParam, so both must keep the same order. An
  // unknown name leaves p at 0, the fogStart entry.
  static const char* const kNames[] = {"fogStart", "fogEnd", "fogDensity", "fogR", "fogG", "fogB"};
  int p = 0;
  for (int n = 0; n < 6; ++n) {
    if (std::strcmp(name, kNames[n]) == 0) p = n;
  }
  FogManager::i()->addInterpolator(static_cast<FogInterpParam>(p), time, target);
}

}  // namespace

void fogBindToLua(LuaLibrary& library, LuaConfig& config) {
  LuaConfig* c = &config;
  auto keep = [&](const LuaBinding::Obj& handle) { library.StoreLuaBindingObj(config, handle); };
  keep(LuaBinding::Bind(c, "fogSetActive", &fogSetActive, "fogSetActive(allowed)"));
  keep(LuaBinding::Bind(c, "fogSetStart", &fogSetStart, "fogSetStart(distance)"));
  keep(LuaBinding::Bind(c, "fogSetEnd", &fogSetEnd, "fogSetEnd(distance)"));
  keep(LuaBinding::Bind(c, "fogSetDensity", &fogSetDensity, "fogSetDensity(density)"));
  keep(LuaBinding::Bind(c, "fogSetColour", &fogSetColour, "fogSetColour(red, green, blue, alpha)"));
  keep(LuaBinding::Bind(c, "fogSetType", &fogSetType, "fogSetType(name)"));
  keep(LuaBinding::Bind(c, "fogAddInterpolator", &fogAddInterpolator, "fogAddInterpolator(parameter, time, target)"));
}
