/*
 * Holds the single camera tuning object and fills it from a Lua file. startup creates the object,
 * loadTuning overwrites its members key by key, and shutdown deletes it; readers reach it through
 * i(), which gives null outside that span. The pan modifier test combines the loaded key binding
 * with the live keyboard and the pan states.
 */
#include "game/view/camera/cameratuning.h"

#include <memory>

#include "base/cmdline.h"
#include "lua/luaconfig.h"
#include "platform/platinterface.h"

namespace {

// Owns the instance. A second startup replaces the object, so a pointer kept from i() dangles
// after that as well as after shutdown; fetch it anew for each use.
std::unique_ptr<CameraTuning> s_tuning;

struct FloatKey {
  const char* key;
  float CameraTuning::*member;
};

// The keys read as numbers, in the order of the members.
const FloatKey kFloatKeysBeforeMin[] = {{"cameraDefaultMaxDistance", &CameraTuning::defaultMaxDistance}};
// The tables are split where a key in between needs other treatment: the minimum distance with its
// command line override, the amplitude pair, and the integer pan settings. A plain number needs
// only a row here and its member.
const FloatKey kFloatKeys[] = {
    {"cameraDistanceMax", &CameraTuning::distanceMax},
    {"cameraMaxDeclination", &CameraTuning::maxDeclination},
    {"cameraMinDeclination", &CameraTuning::minDeclination},
    {"cameraZoomFactor", &CameraTuning::zoomFactor},
    {"cameraZoomDecel", &CameraTuning::zoomDecel},
    {"CAM_CUBIC_EVAL_TWEAK", &CameraTuning::cubicEvalTweak},
    {"CAM_CUBIC_EVAL_ANGLE_TWEAK", &CameraTuning::cubicEvalAngleTweak},
    {"cameraFloatEnableTime", &CameraTuning::floatEnableTime},
    {"cameraFloatShape", &CameraTuning::floatShape},
    {"cameraFloatFrequency", &CameraTuning::floatFrequency},
};
const FloatKey kFloatKeysAfterAmplitude[] = {
    {"cameraFloatDistanceFactor", &CameraTuning::floatDistanceFactor},
    {"panVerticalZone", &CameraTuning::panVerticalZone},
    {"panHorizontalZone", &CameraTuning::panHorizontalZone},
};
const FloatKey kFloatKeysAfterAction[] = {
    {"cameraTwkPanAccelTime", &CameraTuning::panAccelTime},
    {"cameraTwkPanAccelCurve", &CameraTuning::panAccelCurve},
    {"cameraTwkPanUnfocussedDist", &CameraTuning::panUnfocussedDistance},
    {"cameraTwkPanDecelTime", &CameraTuning::panDecelTime},
    {"RENDER_VIEWABLE_DISTANCE_SQR", &CameraTuning::viewableDistanceSqr},
    {"RENDER_VIEWABLE_DISTANCE_SM_SQR", &CameraTuning::viewableDistanceSmallSqr},
    {"RENDER_VIEWABLE_DISTANCE_MIN_SQR", &CameraTuning::viewableDistanceMinSqr},
    {"RENDER_VIEWABLE_DISTANCE_MAX_SQR", &CameraTuning::viewableDistanceMaxSqr},
    {"cameraTwkPanSpeedFactor", &CameraTuning::panSpeedFactor},
    {"cameraTwkMinPanSpeed", &CameraTuning::minPanSpeed},
    {"cameraTwkMaxPanSpeed", &CameraTuning::maxPanSpeed},
    {"cameraTwkPanUnderFactor", &CameraTuning::panUnderFactor},
    {"nearClip", &CameraTuning::nearClip},
    {"farClip", &CameraTuning::farClip},
    {"verticalFOV", &CameraTuning::verticalFOV},
};

// Taking the array by reference keeps its length N, so a new row is read without a count to
// update.
template <size_t N>
void readFloats(LuaConfig& config, CameraTuning& tuning, const FloatKey (&keys)[N]) {
  for (const FloatKey& k : keys) config.GetFloat(k.key, tuning.*k.member);
}

}  // namespace

int CameraTuning::startup() {
  s_tuning = std::make_unique<CameraTuning>();
  return 1;
}

int CameraTuning::shutdown() {
  s_tuning.reset();
  return 1;
}

CameraTuning* CameraTuning::i() { return s_tuning.get(); }

// Asked in two places: loadTuning lowers the tuned minimum, and fitDistance returns 0.1 for a
// focal point. Both are needed, or the size of the followed object would still hold the camera
// back.
bool cameraSuperZoom() { return CmdLine::Exist("superZoom"); }

// panDeadZone, panStepFactor and panStepsPerSecond have no key here, so a load does not change
// them.
bool CameraTuning::loadTuning(const char* fileName) {
  LuaConfig config("CameraTuning");
  // The names must be defined before LoadFile runs the script, which can then use them as values
  // for panModel and panModifierAction.
  config.SetNumber("PAN_VerticalGoesForward", PAN_VerticalGoesForward);
  config.SetNumber("PAN_VerticalGoesForwardLocked", PAN_VerticalGoesForwardLocked);
  config.SetNumber("PAN_VerticalGoesUp", PAN_VerticalGoesUp);
  config.SetNumber("PMA_Unused", PMA_Unused);
  config.SetNumber("PMA_Required", PMA_Required);
  config.SetNumber("PMA_UpWorld", PMA_UpWorld);
  config.SetNumber("PMA_UpCamera", PMA_UpCamera);
  if (!config.LoadFile(fileName)) return false;
  readFloats(config, *this, kFloatKeysBeforeMin);
  config.GetFloat("cameraDistanceMin", distanceMin);
  // Comes after the read of cameraDistanceMin so that the command line wins over the file.
  if (cameraSuperZoom()) distanceMin = 0.1f;
  readFloats(config, *this, kFloatKeys);
  // Read into a copy and taken over only when both numbers arrive, so an incomplete array cannot
  // change one axis and leave the other.
  float amplitude[2] = {floatAmplitude[0], floatAmplitude[1]};
  if (config.GetFloatArray("cameraFloatAmplitude", amplitude, 2) == 2) {
    floatAmplitude[0] = amplitude[0];
    floatAmplitude[1] = amplitude[1];
  }
  readFloats(config, *this, kFloatKeysAfterAmplitude);
  config.GetInt("panModel", panModel);
  config.GetInt("panModifierKey", panModifierKey);
  config.GetInt("panModifierAction", panModifierAction);
  readFloats(config, *this, kFloatKeysAfterAction);
  config.GetBool("retainDistanceFocusCloser", retainDistanceFocusCloser);
  config.GetBool("retainDistanceFocusFarther", retainDistanceFocusFarther);
  config.GetFloat("farClipCullFactor", farClipCullFactor);
  return true;
}

void CameraTuning::ResetPanStates() {
  for (bool& state : panStates) state = false;
}

bool mscrIsPanModifier() {
  const CameraTuning* tuning = CameraTuning::i();
  if (tuning == nullptr) return false;
  const InputInterface* input = InputInterface::i();
  // Key code 0 means that no key is bound and is never looked up. Pan states 4 and 5 count even
  // without an input interface.
  const bool key = input != nullptr && tuning->panModifierKey != 0 && input->keyIsDown(tuning->panModifierKey);
  return key || tuning->IsStateDown(4) || tuning->IsStateDown(5);
}
