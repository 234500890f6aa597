-- Tuning of the game camera: its distances, smoothing, float, panning and clipping. The
-- pan models (PAN_*) and pan modifier actions (PMA_*) are defined before this file runs.

-- Distances.
cameraDefaultMaxDistance = 20000
cameraDistanceMin = 50
cameraDistanceMax = 40000
cameraMaxDeclination = 89.9427
cameraMinDeclination = -89.9427
cameraZoomFactor = 2.15
cameraZoomDecel = 0.9
farClipCullFactor = 1

-- Mouse control and wheel zoom.
cameraDragZoomScalar = 4.0
cameraDragRotateScalar = 120.0
cameraMouseWheelEvalThreshold = 0.001
cameraMouseWheelTrackingTimeSteps = 240
cameraMouseWheelZoomTrack = 0.05

-- Smoothing of the real camera towards the wanted one.
cameraTrackingAngleSpeedUser = 0.1
cameraTrackingPositionSpeed = 0.02
cameraTrackingPositionThreshold = 0.2
cameraTrackingPositionBase = 2.0
cameraTrackingTimeSteps = 240
CAM_CUBIC_EVAL_TWEAK = 0.05
CAM_CUBIC_EVAL_ANGLE_TWEAK = 0.1

-- The slow float of the look-at point.
cameraFloatEnableTime = 2.0
cameraFloatShape = 2.0
cameraFloatFrequency = 0.3
cameraFloatAmplitude = { 4.0, 3.0 }
cameraFloatDistanceFactor = 0.002

-- Panning: the cursor at a screen edge pans without a modifier key; the arrow keys pan too.
panVerticalZone = 1 / 512
panHorizontalZone = 1 / 512
panModel = PAN_VerticalGoesForwardLocked
panModifierKey = 0
panModifierAction = PMA_Unused
cameraTwkPanAccelTime = 1.0
cameraTwkPanAccelCurve = 2.0
cameraTwkPanUnfocussedDist = 3000
cameraTwkPanDecelTime = 0.5
cameraTwkPanSpeedFactor = 1.0
cameraTwkMinPanSpeed = 0
cameraTwkMaxPanSpeed = 20000
cameraTwkPanUnderFactor = 0

-- Drawing distances and the view.
RENDER_VIEWABLE_DISTANCE_SQR = 400000000
RENDER_VIEWABLE_DISTANCE_SM_SQR = 25000000
RENDER_VIEWABLE_DISTANCE_MIN_SQR = 1000000
RENDER_VIEWABLE_DISTANCE_MAX_SQR = 1600000000
nearClip = 3
farClip = 900000
verticalFOV = 70
retainDistanceFocusCloser = 0
retainDistanceFocusFarther = 0
