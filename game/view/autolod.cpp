/*
 * Trades detail for speed by scaling the distances from which detail is chosen. Once a frame
 * EndFrame measures the time and passes it to Adjust, which averages recent frames, lets
 * AutoLODState decide whether geometry should shrink, grow or stay, and moves m_scale accordingly.
 * GetLOD and GetRenderAlphas then multiply their distances by the effective scale, so a larger
 * scale makes objects count as farther away. The options live outside the single instance and are
 * read when Startup creates it; the view reaches it through the up-calls filled at the end.
 */
#include "game/view/autolod.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "app/appsystems.h"
#include "app/task.h"
#include "game/ships/ship.h"
#include "game/view/upcalls.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/itweak.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/visibility.h"

namespace {

bool s_scalingEnabled = true;
bool s_goblinsEnabled = true;
std::unique_ptr<AutoLOD> s_autoLod;

// Indexed by m_zone and m_state, so the order must follow the enumerators.
const char* const kZoneNames[4] = {"Z_Min", "Z_NeedSpeed", "Z_Sufficient", "Z_Max"};
const char* const kStateNames[3] = {"S_Stable", "S_ReducingGeometry", "S_IncreasingGeometry"};

}  // namespace

void AutoLODOption::SetScalingEnable(bool on) { s_scalingEnabled = on; }
bool AutoLODOption::GetScalingEnable() { return s_scalingEnabled; }
void AutoLODOption::SetGoblinEnable(bool on) { s_goblinsEnabled = on; }
bool AutoLODOption::GetGoblinEnable() { return s_goblinsEnabled; }

// With these limits no average is above a threshold, so each update lands in Z_Max until a rate
// above 5 is set.
AutoLODState::AutoLODState() : m_t0(FLT_MAX), m_t1(FLT_MAX), m_t2(FLT_MAX) {}

void AutoLODState::SetDesiredFPS(float fps) {
  if (fps <= 5.0f) {
    m_t0 = m_t1 = m_t2 = FLT_MAX;
    return;
  }
  // Limits are frame times in seconds and must fall from m_t0 to m_t2 for the chain in Update: 15
  // fps gives about 0.091, 0.067 and 0.053. The check above keeps fps - 4 positive.
  m_t0 = 1.0f / (fps - 4.0f);
  m_t1 = 1.0f / fps;
  m_t2 = 1.0f / (fps + 4.0f);
}

int AutoLODState::Update(float average) {
  m_zone = average > m_t0 ? Z_Min : average > m_t1 ? Z_NeedSpeed : average > m_t2 ? Z_Sufficient : Z_Max;
  // Sums time rather than frames, so slow frames reach a limit in fewer updates. Visits to a zone
  // need not be consecutive to add up.
  m_accum[m_zone] += average;
  switch (m_state) {
    case S_Stable:
      if (m_accum[Z_Min] > m_reduceLimit) {
        resetAccumulators();
        m_state = S_ReducingGeometry;
      } else if (m_accum[Z_Max] > m_increaseLimit) {
        resetAccumulators();
        m_state = S_IncreasingGeometry;
      }
      break;
    case S_ReducingGeometry:
      // Reduction continues through Z_NeedSpeed until the average is no longer above the desired
      // frame time, whereas growth ends at the first update outside Z_Max. This gap keeps the
      // state from flipping around a single threshold.
      if (m_zone == Z_Sufficient || m_zone == Z_Max) {
        resetAccumulators();
        m_state = S_Stable;
      }
      break;
    default:
      if (m_zone != Z_Max) {
        resetAccumulators();
        m_state = S_Stable;
      }
      break;
  }
  return m_state;
}

void AutoLODState::GetDebugString(char* buffer, unsigned long size) const {
  if (buffer == nullptr || size == 0) return;
  std::snprintf(buffer, size, "Zone = %s, State = %s, minAccum = %g, maxAccum = %g", kZoneNames[m_zone],
                kStateNames[m_state], static_cast<double>(m_accum[Z_Min]), static_cast<double>(m_accum[Z_Max]));
}

bool AutoLOD::Startup() {
  // A second start leaves the running instance alone and reports failure.
  if (s_autoLod) return false;
  s_autoLod = std::make_unique<AutoLOD>();
  return true;
}

bool AutoLOD::Shutdown() {
  s_autoLod.reset();
  return true;
}

AutoLOD* AutoLOD::Instance() { return s_autoLod.get(); }

AutoLOD::AutoLOD() : m_allowGoblins(AutoLODOption::GetGoblinEnable()) {
  float desired = 15.0f;
  m_step = 0.08f;
  m_minScale = 1.0f;
  m_maxScale = 50.0f;
  // The tuning is copied once, so it must be loaded before Startup; otherwise this instance starts
  // from the defaults above.
  if (const ITweak* tweak = ITweak::i()) {
    desired = tweak->autoLODInfo.desiredFPS;
    m_step = tweak->autoLODInfo.scaleDelta;
    m_minScale = tweak->autoLODInfo.minScaleFactor;
    m_maxScale = tweak->autoLODInfo.maxScaleFactor;
  }
  // A rate of 0 switches the thresholds off, so Update never asks for less geometry.
  m_state.SetDesiredFPS(AutoLODOption::GetScalingEnable() ? desired : 0.0f);
  m_timer.start();
}

void AutoLOD::EndFrame() {
  float t = m_timer.getElapsedTimeReal();
  // Restarting before Adjust makes the interval run from one EndFrame to the next, with the time
  // spent in Adjust counted in the following frame.
  m_timer.reset();
  m_timer.start();
  // Frames of a fixed length are drawn as if they took that long: a scripted play or a recorded
  // movie then shows the same detail on every machine and at any load, not less where drawing
  // is slow.
  if (const float fixed = taskFixedTimeElapsed(); fixed > 0.0f) t = fixed;
  Adjust(t);
}

void AutoLOD::Adjust(float t) {
  // An overlong frame is dropped whole: it adds no sample and leaves the state and the scale as
  // they were.
  if (t > kLongestFrame) return;
  m_samples[m_write] = m_enabled ? t : 0.0f;
  m_count = std::min(m_count + 1, kSamples);
  float sum = 0.0f;
  // Walks back from the newest sample, which is why m_write advances only afterwards. Adding
  // kSamples first keeps the unsigned index from wrapping: slot 0 minus 1 becomes kSamples - 1.
  // Until the ring is full, the mean covers just the samples taken so far.
  for (unsigned i = 0; i < m_count; ++i) sum += m_samples[(m_write + kSamples - i) % kSamples];
  m_write = (m_write + 1) % kSamples;
  m_average = sum / static_cast<float>(m_count);
  const int result = m_state.Update(m_average);
  if (result == AutoLODState::S_ReducingGeometry) m_scale += m_step;
  // Detail returns faster from a high scale: with a step of 0.08, a scale of 20 drops by 0.32 per
  // frame, while at 5 or below it drops by 0.08.
  if (result == AutoLODState::S_IncreasingGeometry) m_scale -= m_step * std::max(1.0f, m_scale / 5.0f);
  if (m_scale > m_maxScale)
    m_scale = m_maxScale;
  else if (m_scale < m_minScale)
    m_scale = m_minScale;
}

unsigned AutoLOD::GetLOD(const Sob& object, float distance, unsigned previous) const {
  // A locked object, like one without static data, gets level 0 at any distance.
  if (object.isLocalFlagSet(Sob::LocalLODLocked)) return 0;
  const SobStatic* data = object.getStatic();
  return data != nullptr ? data->computeLOD(distance * effectiveScale(), previous) : 0;
}

void AutoLOD::GetRenderAlphas(const Ship& ship, float distance, float& meshAlpha, float& goblinAlpha) const {
  const SobStatic* data = ship.Sob::getStatic();
  goblinAlpha = m_allowGoblins && data != nullptr ? data->computeGoblinAlpha(distance * effectiveScale()) : 0.0f;
  meshAlpha = visualsMeshAlpha(&ship);
  if (ship.getVisibility()->isCloaked()) meshAlpha *= kCloakedAlpha;
  // Capped last, after the cloak factor, so that goblins are never more opaque than the mesh of a
  // cloaked or faded ship.
  goblinAlpha = std::min(meshAlpha, goblinAlpha);
}

void AutoLOD::GetDebugString(char* buffer, unsigned long size) const {
  if (buffer == nullptr || size == 0) return;
  char machine[160];
  m_state.GetDebugString(machine, sizeof machine);
  std::snprintf(buffer, size, "  scale(%.5f), rendertime(%.5f), %s", static_cast<double>(m_scale),
                static_cast<double>(m_average), machine);
}

void autoLODInstall() {
  AppSystemInstall<bool()>(CallName::AutoLOD_Startup, AutoLOD::Startup);
  AppSystemInstall<bool()>(CallName::AutoLOD_Shutdown, AutoLOD::Shutdown);
  // The profile's option: kept for the next game and applied to the running one.
  AppSystemInstall<void(bool)>(CallName::AutoLOD_Enable, [](bool on) {
    AutoLODOption::SetScalingEnable(on);
    if (AutoLOD* lod = AutoLOD::Instance()) lod->SetEnabled(on);
  });
}

void autoLODFillViewUpCalls(ViewUpCalls& view) {
  view.autoLOD = [](const Sob* sob, float distance, unsigned previous) -> unsigned {
    if (sob == nullptr) return 0;
    // The instance is looked up on each call, so the slots may be filled before Startup and still
    // answer after Shutdown, then with the unscaled distance.
    if (const AutoLOD* lod = AutoLOD::Instance()) return lod->GetLOD(*sob, distance, previous);
    const SobStatic* data = sob->getStatic();
    return data != nullptr ? data->computeLOD(distance, previous) : 0;
  };
  view.renderAlphas = [](const Sob* sob, float* meshAlpha, float* goblinAlpha) {
    const auto* ship = dynamic_cast<const Ship*>(sob);
    // For anything but a ship the outputs stay untouched, so the caller must set them beforehand.
    if (ship == nullptr || meshAlpha == nullptr || goblinAlpha == nullptr) return;
    if (const AutoLOD* lod = AutoLOD::Instance()) {
      lod->GetRenderAlphas(*ship, ship->getDistanceToCamera(), *meshAlpha, *goblinAlpha);
      return;
    }
    *meshAlpha = visualsMeshAlpha(ship);
    *goblinAlpha = 1.0f;
  };
}
