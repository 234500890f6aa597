#pragma once
// A recorder for the session's tests: it records the types of the orders it is given and plays
// back a script of orders per frame through a callback, ending after its last frame.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "game/session/order.h"
#include "game/session/recorder.h"

namespace vr2test {

class FakeRecorder : public Recorder {
 public:
  FakeRecorder(bool recording, bool playing) : m_recording(recording), m_playing(playing) { Recorder::set(this); }
  ~FakeRecorder() override { Recorder::set(nullptr); }

  bool isRecording() const override { return m_recording; }
  bool isPlayingBack() const override { return m_playing; }
  void savePacket(const Order& order) override { m_saved.push_back(order.getType()); }
  int playRecordedGame(uint32_t frame) override {
    m_playedFrames.push_back(frame);
    if (frame >= m_endFrame) return EndOfRecording;
    auto it = m_script.find(frame);
    if (it != m_script.end() && m_send)
      for (auto& make : it->second) m_send(make());
    return 0;
  }
  void saveGameSettings() override { ++m_settingsSaved; }
  void updateSwitchPlayer() override { ++m_switchUpdates; }
  void setLocalPlayerID(int player) override { m_localPlayer = player; }
  int getLocalPlayerID() const override { return m_localPlayer; }

  bool m_recording;
  bool m_playing;
  uint32_t m_endFrame = 1000;
  std::map<uint32_t, std::vector<std::function<std::unique_ptr<Order>()>>> m_script;
  std::function<void(std::unique_ptr<Order>)> m_send;
  std::vector<int> m_saved;
  std::vector<uint32_t> m_playedFrames;
  int m_settingsSaved = 0;
  int m_switchUpdates = 0;
  int m_localPlayer = -1;
};

}  // namespace vr2test
