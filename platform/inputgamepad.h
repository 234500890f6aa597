#pragma once
// Gamepads for the launcher's gamepad pages: up to 12 devices found through SDL's joystick
// API, each read into a state record of axes and buttons. Main thread only.

#include <cstdint>
#include <memory>

/// What a gamepad reads: its axis and button elements. Axis slots: 0 X, 1 Y, 2 Z, 3 X rotation,
/// 4 Y rotation, 5 Z rotation, 6 point of view, 7 slider.
class GamepadDevice {
 public:
  virtual ~GamepadDevice() = default;
  /// Whether the axis slot (0 to 7) or button (0 to 127) has an element.
  virtual bool hasAxis(int axis) const = 0;
  virtual bool hasButton(int button) const = 0;
  /// The element's range and current value.
  virtual int32_t axisMin(int axis) const = 0;
  virtual int32_t axisMax(int axis) const = 0;
  virtual int32_t axisValue(int axis) const = 0;
  virtual int32_t buttonValue(int button) const = 0;
  /// Whether the device still answers.
  virtual bool connected() const { return true; }
};

class DIGamepad {
 public:
  static constexpr int AXES = 8;
  static constexpr int BUTTONS = 128;
  static constexpr int NAME_CHARS = 256;
  static constexpr int CALIBRATION_AXES = 50;

  /// The state of the last Read.
  struct State {
    int32_t lX, lY, lZ, lRx, lRy, lRz;
    int32_t pov;
    int32_t sliders[2];
    int8_t buttons[BUTTONS];
  };

  /// A gamepad reading device (not null), with its unique and display names (cut to 255 chars).
  DIGamepad(std::unique_ptr<GamepadDevice> device, const char* uniqueName, const char* name);

  /// Clears the state, then reads every axis (-1000 to 1000) and button with an element.
  void Read();
  /// The axis scaled to 0..1 by the calibration (or the element's range); 0.5 without an element
  /// or for an axis outside 0 to 7.
  float GetScaledValue(long axis) const;
  /// The first pressed button j as j + 11; 0 when none.
  long GetButtonPressed() const;
  /// Whether the gamepad is still attached.
  bool IsConnected() const { return m_device->connected(); }
  /// The axis slot's element (0 to 7): whether it exists, its range and its current value.
  bool HasAxis(int axis) const { return axis >= 0 && axis < AXES && m_device->hasAxis(axis); }
  int32_t AxisMin(int axis) const { return m_device->axisMin(axis); }
  int32_t AxisMax(int axis) const { return m_device->axisMax(axis); }
  int32_t AxisValue(int axis) const { return m_device->axisValue(axis); }
  const char* GetName() const { return m_name; }
  const char* GetUniqueName() const { return m_uniqueName; }
  const State& GetState() const { return m_state; }
  /// Sets (or, with null, removes) the calibration: minimum at i, centre at 50 + i, maximum at
  /// 100 + i for axis index i; 150 values are copied.
  void SetCalibration(const int32_t* table);

 private:
  std::unique_ptr<GamepadDevice> m_device;
  char m_uniqueName[NAME_CHARS] = {};
  char m_name[NAME_CHARS] = {};
  State m_state{};
  std::unique_ptr<int32_t[]> m_calibration;
};
