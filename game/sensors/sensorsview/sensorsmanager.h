#pragma once
// The sensors view: the strategic, zoomed-out mode of the main game screen. SensorsManager flies
// the camera out to a far distance and back, widens the far clip plane and the movement disc's
// reach while the far view is on, remembers and restores the main view's camera settings, plays
// the transition sounds, draws the world plane and keeps the blink clock of blinking highlights.
// Its tuning comes from "Data:UI\SensorsManager\SensorsManager.lua" at the game module row
// "Sensors Manager" (smStartup / smShutdown); a missing key keeps its default.
//
// The manager reaches the camera, the viewport, the disc, the letterbox, the filter menu and the
// sounds through a SensorsViewHost, which the command interface gives it; tests give a fake.
// Main thread only, on the render clock.

#include <cstdint>
#include <memory>

#include "core/math/vector.h"
#include "game/sensors/overlay/ati.h"
#include "game/view/camera/orbitcamera.h"
#include "game/view/sensorsoutlines.h"

class MainUIImpl;
class Selection;

/// The tuning of the view, read at smStartup.
struct SensorsTuning {
  float blinkTime = 0.3f;  ///< read; the blink period is one second
  float zoomTime = 0.33f;
  float zoomMainView = 0.25f;
  float zoomOutDistance = 60000.0f;
  float minZoomOutDistance = 25000.0f;
  float maxZoomOutDistance = 100000.0f;
  float nearClipPlane = 20000.0f;
  float farClipPlane = 2000000.0f;
  float focusCull = 20000.0f;
  float maxMovementDistance = 300000.0f;
  bool widescreen = true;
  float blinkOnFraction = 0.7f;
  float blinkTransitionTime = 0.1f;
  float highlightMaxAlpha = 0.3f;
  vector4 worldPlaneColour{0.64f, 0.46f, 0.0f, 1.0f};
  vector4 worldLineColour{0.64f, 0.46f, 0.0f, 1.0f};
  float worldPlaneToWorldBoundSize = 1.0f;
  float horizonToCameraZoom = 2.0f;
  float letterboxAspect = 1.85f;
};
SensorsTuning& smTuning();

/// The world-plane flash's phases (not read from the file).
inline constexpr float smWorldplaneFlashOnTime = 0.25f;
inline constexpr float smWorldplaneFlashOffTime = 0.25f;

/// The overlay flags of the view.
enum SensorsVisibilityFlag : uint32_t { SVF_Above = 1, SVF_Below = 2, SVF_FlashOff = 4 };
extern const ATIVisFlag smVisibilityFlags[];

/// One linear piece of the blink curve: from start to end the value goes from a to b.
struct SensorsBlinkSegment {
  float start, end, a, b;
};
/// The blink curve over one second, built from the tuning at smStartup.
extern SensorsBlinkSegment s_blinkFunc[4];
/// Rebuilds s_blinkFunc from the tuning's transition time and on fraction.
void smBuildBlinkFunc();
/// The curve's value at the fractional part of the clock; 0 beyond every piece.
float smBlinkAlpha(float clock);

/// What the view drives outside itself: the game camera and its focal point, the viewport's
/// clip planes, the movement disc's reach, the command interface's letterbox, sensors-view flag,
/// filter menu and background brightness, and the sounds.
class SensorsViewHost {
 public:
  virtual ~SensorsViewHost() = default;
  virtual OrbitParameters cameraParams() = 0;
  virtual void setCameraParams(const OrbitParameters& params) = 0;
  virtual float cameraDistance() = 0;
  virtual void setCameraDistance(float distance) = 0;
  virtual float cameraMinDistance() = 0;
  virtual float cameraMaxDistance() = 0;
  virtual void setCameraMinDistance(float distance) = 0;
  virtual void setCameraMaxDistance(float distance) = 0;
  /// The current focal point's orbit (null: none).
  virtual OrbitParameters* focalParams() = 0;
  virtual void setInterpolation(bool on) = 0;
  virtual void setControl(bool on) = 0;
  /// The distance of the focal point of the camera command's focus selection; false without one.
  virtual bool focusSelectionDistance(float& distance) = 0;
  /// Focuses the camera on the selection keeping the eye where it is.
  virtual void focusKeepingEye(const Selection& selection) = 0;
  /// The local player's awake ships.
  virtual void localShips(Selection& out) = 0;
  /// The camera tuning's default maximum distance.
  virtual float defaultMaxDistance() = 0;
  virtual float nearClip() = 0;
  virtual float farClip() = 0;
  virtual void setClips(float nearClip, float farClip) = 0;
  virtual float discReach() = 0;
  virtual void setDiscReach(float reach) = 0;
  virtual void showFilterMenu(bool show) = 0;
  virtual void setSensorsViewState(int32_t state) = 0;
  virtual int32_t sensorsViewState() = 0;
  virtual void wideScreenIn(float seconds, float aspect) = 0;
  virtual void wideScreenOut(float seconds) = 0;
  /// The brightness of the background and lens flares; hasBackground says whether one is drawn.
  virtual bool hasBackground() = 0;
  virtual void setBackgroundBrightness(float brightness) = 0;
  /// Sounds: a patch by path (-1: none), a non-positional play with a fade-in (the handle, -1
  /// for none), a stop with a fade, and the sound manager's sensors-view state.
  virtual int loadSound(const char* path) = 0;
  virtual long playSound(int patch, float fadeIn) = 0;
  virtual void stopSound(long handle, float fade) = 0;
  virtual void setSoundInSensors(bool on) = 0;
  /// For the world plane: the camera drawn with (null: none), the larger of the world's inner
  /// bounds in x and z.
  virtual const Camera* drawCamera() = 0;
  virtual float worldBoundsSize() = 0;
};

class SensorsManager {
 public:
  enum Mode : int32_t { MainView = 0, SensorsView = 1, Returning = 2, Entering = 3 };

  /// The dot colours and sizes of the objects drawn as dots, read from the tuning file.
  struct DotInfo {
    static vector4 friendlyPixelColour, alliedPixelColour, enemyPixelColour, neutralPixelColour,
        missilePixelColour, miscPixelColour;
    static float friendlyPixelSize, alliedPixelSize, enemyPixelSize, missilePixelSize, miscPixelSize;
    /// Back to the compiled defaults.
    static void reset();
  };

  /// What a camera zoom lock keeps while it is on.
  struct ZoomLock {
    bool locked = false;
    float distance = 0.0f, minDistance = 0.0f, maxDistance = 0.0f;
  };

  /// The host stays with the caller and outlives the manager (null: a manager that drives
  /// nothing and stays in the main view).
  explicit SensorsManager(SensorsViewHost* host);
  ~SensorsManager();
  SensorsManager(const SensorsManager&) = delete;
  SensorsManager& operator=(const SensorsManager&) = delete;

  void setMainUIImpl(MainUIImpl* impl) { m_impl = impl; }
  MainUIImpl* mainUIImpl() const { return m_impl; }

  /// Advances the transition, the blink clock and the blink value by dt seconds.
  void update(float dt);
  /// The far view is on.
  bool isEnabled() const { return m_farViewOn; }
  void toggle();
  void switchTo();
  void switchFrom();
  /// Focuses the main view on the selection (empty: the local ships) and leaves the view.
  void dragFocus(const Selection& selection);
  void enableCameraZoom(bool on);
  bool isCameraZoomEnabled() const { return !m_lock.locked; }
  void enableWorldplaneFlash(bool on) { m_flash = on; }
  void setInitialZoomOutDistance(float distance);
  float getBlinkAlpha() const { return m_blinkAlpha; }
  bool isBlinkOn() const { return m_blinkAlpha > 0.5f; }
  void setToggleAllowed(bool allowed) { m_toggleAllowed = allowed; }
  /// Whether the player switched the view on (the scripts' query).
  void setSwitchingOn(bool on) { m_raisedByPlayer = on; }
  bool isSwitchingOn() const { return m_raisedByPlayer; }
  /// Draws the outlines of the nebulae and dust clouds while the view is on.
  void drawOutlines(float dt);
  /// Draws the world plane.
  void drawHUD(float dt);

  Mode mode() const { return m_mode; }
  float transitionFraction() const { return m_fraction; }
  float zoomOutDistance() const { return m_zoomOutDistance; }
  float blinkClock() const { return m_blinkClock; }
  const ZoomLock& zoomLock() const { return m_lock; }

 private:
  void doZoom(float dt);
  void interpolationStep();
  void farViewOn();
  void farViewOff();
  void finishReturn();
  void setBrightness();
  float distance() const;
  void setDistance(float d);
  float minDistance() const;
  float maxDistance() const;
  void setMinDistance(float d);
  void setMaxDistance(float d);

  SensorsViewHost* m_host;
  Mode m_mode = MainView;
  float m_timer = 0.0f;
  float m_fraction = 0.0f;
  float m_mainDistance = 0.0f;
  float m_zoomOutDistance;
  float m_savedNearClip = 0.0f, m_savedFarClip = 0.0f;
  float m_savedMaxDistance = 0.0f, m_savedMinDistance = 0.0f;
  float m_savedDiscReach = 0.0f;
  bool m_toggleAllowed = true;
  bool m_raisedByPlayer = false;
  bool m_farViewOn = false;
  bool m_inSensorsSound = false;
  MainUIImpl* m_impl = nullptr;
  OrbitParameters m_start, m_end;
  int m_ambience = -1, m_soundIn = -1, m_soundOut = -1;
  long m_ambienceHandle = -1;
  bool m_flash = false;
  float m_flashTimer = 0.0f;
  ZoomLock m_lock;
  float m_blinkClock = 0.0f;
  float m_blinkAlpha = 1.0f;
  // The cloud outlines and the universe they watch.
  std::unique_ptr<SensorsOutlines> m_outlines;
  const Universe* m_outlinesUniverse = nullptr;
};

/// The entries of the game module row "Sensors Manager": read the tuning file (the path given,
/// or the game's), register the flags, build the blink curve and the world-plane template; both
/// answer true.
bool smStartup(const char* file);
bool smStartup();
bool smShutdown();
/// The world-plane template of the tuning file (null: none).
const ATITemplate* smWorldGraphics();
float smGetHighlightMaxAlpha();
/// The scripts' and levels' distance limits of the view: raised to at least the camera's default
/// maximum distance, and the zoom-out distance placed between them.
void smSetMinCameraDistance(float distance, float defaultMaxDistance);
void smSetMaxCameraDistance(float distance, float defaultMaxDistance);
