/*
 * Finds joysticks through SDL and turns their raw readings into a uniform state record.
 * DIUtil::EnumerateGamepads wraps each opened joystick in a GamepadDevice, gives it to a DIGamepad
 * and stores that in mPad, which owns it. DIGamepad::Read then pulls each axis through
 * GetScaledValue, where the calibration applies, and copies the buttons. GetButtonPressed looks
 * only at that record, so it needs a Read first.
 */
#include "platform/inputgamepad.h"

#include "platform/keycodes.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

// SDL's axes are signed; they are presented from 0 upward, as the gamepad's scaling expects of
// an element's range.
class SDLGamepadDevice final : public GamepadDevice {
 public:
  explicit SDLGamepadDevice(SDL_Joystick* joystick) : m_joystick(joystick) {}
  // The device owns the joystick handle, so deleting a DIGamepad also closes its joystick.
  ~SDLGamepadDevice() override { SDL_JoystickClose(m_joystick); }
  bool hasAxis(int axis) const override { return axis >= 0 && axis < SDL_JoystickNumAxes(m_joystick); }
  bool hasButton(int button) const override { return button >= 0 && button < SDL_JoystickNumButtons(m_joystick); }
  int32_t axisMin(int) const override { return 0; }
  int32_t axisMax(int) const override { return 65535; }
  // Shifts SDL's -32768..32767 to 0..65535, matching axisMin and axisMax; a centred stick at 0
  // becomes 32768.
  int32_t axisValue(int axis) const override { return SDL_JoystickGetAxis(m_joystick, axis) + 32768; }
  int32_t buttonValue(int button) const override { return SDL_JoystickGetButton(m_joystick, button); }
  bool connected() const override { return SDL_JoystickGetAttached(m_joystick) == SDL_TRUE; }

 private:
  SDL_Joystick* m_joystick;
};

void copyName(char* dst, const char* src) {
  std::snprintf(dst, DIGamepad::NAME_CHARS, "%s", src ? src : "");
}

}  // namespace

DIGamepad::DIGamepad(std::unique_ptr<GamepadDevice> device, const char* uniqueName, const char* name)
    : m_device(std::move(device)) {
  copyName(m_uniqueName, uniqueName);
  copyName(m_name, name);
}

void DIGamepad::SetCalibration(const int32_t* table) {
  if (!table) {
    m_calibration.reset();
    return;
  }
  // Three runs of 50 values: minimums, then centres, then maximums. Being a copy, it does not
  // depend on the caller's table afterwards.
  m_calibration = std::make_unique<int32_t[]>(3 * CALIBRATION_AXES);
  std::memcpy(m_calibration.get(), table, 3 * CALIBRATION_AXES * sizeof(int32_t));
}

// Each side of the centre is scaled on its own, so an off-centre rest position still gives 0.5.
// With minimum 0, centre 20000 and maximum 60000, a reading of 30000 gives 0.5 + 0.5 * 10000 /
// 40000 = 0.625, and 5000 gives 0.125. A side of zero width falls through to 0.5, which avoids
// dividing by zero.
float DIGamepad::GetScaledValue(long axis) const {
  if (axis < 0 || axis >= AXES || !m_device->hasAxis(static_cast<int>(axis))) return 0.5f;
  const int a = static_cast<int>(axis);
  int32_t min, centre, max;
  if (m_calibration) {
    min = m_calibration[a];
    centre = m_calibration[CALIBRATION_AXES + a];
    max = m_calibration[2 * CALIBRATION_AXES + a];
  } else {
    min = m_device->axisMin(a);
    max = m_device->axisMax(a);
    centre = (max - min) / 2;
  }
  const int32_t v = m_device->axisValue(a);
  if (v >= centre && max != centre) return 0.5f + 0.5f * static_cast<float>(v - centre) / static_cast<float>(max - centre);
  if (v < centre && centre != min) return 0.5f * static_cast<float>(v - min) / static_cast<float>(centre - min);
  return 0.5f;
}

void DIGamepad::Read() {
  m_state = State{};
  // The order of this table ties axis slots 0 to 7 to the record's fields. The second slider has
  // no slot and stays 0.
  int32_t* slots[AXES] = {&m_state.lX, &m_state.lY,  &m_state.lZ,  &m_state.lRx,
                          &m_state.lRy, &m_state.lRz, &m_state.pov, &m_state.sliders[0]};
  for (int i = 0; i < AXES; ++i) {
    // Maps 0..1 to -1000..1000 and truncates toward zero: 0.625 becomes 250, and 0.5 becomes 0.
    if (m_device->hasAxis(i)) *slots[i] = static_cast<int32_t>(2000.0f * GetScaledValue(i) - 1000.0f);
  }
  for (int j = 0; j < BUTTONS; ++j) {
    if (m_device->hasButton(j)) m_state.buttons[j] = static_cast<int8_t>(m_device->buttonValue(j));
  }
}

long DIGamepad::GetButtonPressed() const {
  for (int j = 0; j < BUTTONS; ++j) {
    // The lowest pressed button wins. The offset keeps button 0 distinct from the answer 0 for
    // none: button 3 gives 14.
    if (m_state.buttons[j] != 0) return j + 11;
  }
  return 0;
}

DIGamepad* DIUtil::mPad[DIUtil::MAX_PADS] = {};
int DIUtil::mNbPads = 0;

// Deletes the pads, so pointers obtained earlier from mPad or GetGamePadWithUniqueName are invalid
// after this and after EnumerateGamepads, which calls it first.
void DIUtil::ClearGamepads() {
  for (int k = 0; k < mNbPads; ++k) {
    delete mPad[k];
    mPad[k] = nullptr;
  }
  mNbPads = 0;
}

// Takes ownership in either case: a pad refused because the table is full is destroyed on return.
bool DIUtil::AddGamepad(std::unique_ptr<DIGamepad> pad) {
  if (!pad || mNbPads == MAX_PADS) return false;
  mPad[mNbPads++] = pad.release();
  return true;
}

int DIUtil::EnumerateGamepads() {
  ClearGamepads();
  if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
  const int count = SDL_NumJoysticks();
  for (int k = 0; k < count && mNbPads < MAX_PADS; ++k) {
    SDL_Joystick* joystick = SDL_JoystickOpen(k);
    // A joystick that fails to open is skipped, so a pad's place in mPad can be lower than its SDL
    // index k.
    if (!joystick) continue;
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
    // Two pads of one model share a GUID; the index keeps their names apart.
    char unique[DIGamepad::NAME_CHARS];
    std::snprintf(unique, sizeof unique, "%s#%d", guid, k);
    AddGamepad(std::make_unique<DIGamepad>(std::make_unique<SDLGamepadDevice>(joystick), unique, SDL_JoystickName(joystick)));
  }
  return mNbPads;
}

DIGamepad* DIUtil::GetGamePadWithUniqueName(const char* name, long* index) {
  if (!name) return nullptr;
  for (int k = 0; k < mNbPads; ++k) {
    if (std::strcmp(mPad[k]->GetUniqueName(), name) == 0) {
      if (index) *index = k;
      return mPad[k];
    }
  }
  return nullptr;
}

