#pragma once
// The command interface's side of the sensors view: the host through which the view drives the
// camera and the interface.

#include <cstdint>
#include <vector>

#include "core/math/vector.h"
#include "game/sensors/blobs/sensorsblobs.h"
#include "game/sensors/sensorsview/sensorsmanager.h"
#include "game/world/sob/selection.h"

class MainUIImpl;
class MainUI;

/// The sensors view's host of the command interface: the game camera, the viewport, the movement
/// disc, the letterbox, the core's sensors-view flag and background brightness, and the sounds.
class MainUISensorsHost final : public SensorsViewHost {
 public:
  explicit MainUISensorsHost(MainUI* owner) : m_owner(owner) {}
  OrbitParameters cameraParams() override;
  void setCameraParams(const OrbitParameters& params) override;
  float cameraDistance() override;
  void setCameraDistance(float distance) override;
  float cameraMinDistance() override;
  float cameraMaxDistance() override;
  void setCameraMinDistance(float distance) override;
  void setCameraMaxDistance(float distance) override;
  OrbitParameters* focalParams() override;
  void setInterpolation(bool on) override;
  void setControl(bool on) override;
  bool focusSelectionDistance(float& distance) override;
  void focusKeepingEye(const Selection& selection) override;
  void localShips(Selection& out) override;
  float defaultMaxDistance() override;
  float nearClip() override;
  float farClip() override;
  void setClips(float nearClip, float farClip) override;
  float discReach() override;
  void setDiscReach(float reach) override;
  void showFilterMenu(bool show) override;
  void setSensorsViewState(int32_t state) override;
  int32_t sensorsViewState() override;
  void wideScreenIn(float seconds, float aspect) override;
  void wideScreenOut(float seconds) override;
  bool hasBackground() override;
  void setBackgroundBrightness(float brightness) override;
  int loadSound(const char* path) override;
  long playSound(int patch, float fadeIn) override;
  void stopSound(long handle, float fade) override;
  void setSoundInSensors(bool on) override;
  const Camera* drawCamera() override;
  float worldBoundsSize() override;

 private:
  MainUI* m_owner;
};
