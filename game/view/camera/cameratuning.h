#pragma once
// The camera's tuning, read from "data:ui/camera.lua" by the scripting start-up, and the six
// pan key states the interface sets. One instance from the scripting start-up to its
// shut-down, outliving every game. Values the file leaves out keep what they had: the
// bundled file's values for the members that have no neutral value, so a file without them
// still gives a working camera. Main thread only.

class CameraTuning {
 public:
  enum PanModel { PAN_VerticalGoesForward = 0, PAN_VerticalGoesForwardLocked = 1, PAN_VerticalGoesUp = 2 };
  enum PanModifierAction { PMA_Unused = 0, PMA_Required = 1, PMA_UpWorld = 2, PMA_UpCamera = 3 };
  static constexpr int kPanStates = 6;

  /// Creates the instance, or resets the existing one, to the initial values; 1.
  static int startup();
  /// Deletes the instance; 1.
  static int shutdown();
  /// Null before startup.
  static CameraTuning* i();

  /// Runs the file with the pan-model and pan-action names defined and reads every key it
  /// sets; false (nothing changed) when the file cannot be run. "-superZoom" on the command
  /// line makes the minimum distance 0.1.
  bool loadTuning(const char* fileName);
  bool IsStateDown(int state) const { return state >= 0 && state < kPanStates && panStates[state]; }
  /// The interface's pan key: state i down when a is 0, up otherwise.
  void SetState(int state, int a) {
    if (state >= 0 && state < kPanStates) panStates[state] = a == 0;
  }
  /// Clears the six pan states (the application calls it when it is deactivated).
  void ResetPanStates();

  float defaultMaxDistance = 0.0f;
  float distanceMin = 0.0f;
  float distanceMax = 0.0f;
  float maxDeclination = 89.9427f;
  float minDeclination = -89.9427f;
  float zoomFactor = 2.15f;
  float zoomDecel = 0.9f;
  float cubicEvalTweak = 0.05f;
  float cubicEvalAngleTweak = 0.1f;
  float floatEnableTime = 2.0f;
  float floatShape = 2.0f;
  float floatFrequency = 0.3f;
  float floatAmplitude[2] = {4.0f, 3.0f};
  float floatDistanceFactor = 0.002f;
  float panVerticalZone = 1.0f / 512.0f;
  float panHorizontalZone = 1.0f / 512.0f;
  int panModel = PAN_VerticalGoesForwardLocked;
  int panModifierKey = 0;
  bool panStates[kPanStates] = {};
  int panModifierAction = PMA_Required;
  float panAccelTime = 1.0f;
  float panAccelCurve = 2.0f;
  float panUnfocussedDistance = 3000.0f;
  float panDecelTime = 0.5f;
  float viewableDistanceSqr = 0.0f;
  float viewableDistanceSmallSqr = 0.0f;
  float viewableDistanceMinSqr = 0.0f;
  float viewableDistanceMaxSqr = 0.0f;
  float panSpeedFactor = 1.0f;
  float minPanSpeed = 0.0f;
  float maxPanSpeed = 3.4028235e38f;
  float panDeadZone = 1.0f;
  float panStepFactor = 0.05f;
  float panStepsPerSecond = 240.0f;
  float panUnderFactor = 0.0f;
  float nearClip = 3.0f;
  float farClip = 900000.0f;
  float verticalFOV = 70.0f;
  bool retainDistanceFocusCloser = false;
  bool retainDistanceFocusFarther = false;
  float farClipCullFactor = 1.0f;
};

/// Whether the pan modifier is held: its key, or pan state 4 or 5.
bool mscrIsPanModifier();
/// Whether "-superZoom" is on the command line.
bool cameraSuperZoom();
