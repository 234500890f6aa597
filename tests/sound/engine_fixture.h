#pragma once
// The sound engine over the scripted host and the recording device, for the engine's and
// channels' tests.

#include <gtest/gtest.h>

#include <string>

#include "sound/patch.h"
#include "sound/seinterface.h"
#include "recording_device.h"
#include "scripted_host.h"

namespace soundtest {

/// A running engine over the scripted host, its device library the recording device.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingDevice::NextSetup() = RecordingDevice::Setup();
    seSetDeviceLibrary("seNMAudio.dll", &RecordingDevice::Create);
    ASSERT_EQ(seInterface::Initialize("root", 0, &mode, &host, nullptr), 0);
    engine = seInterface::s_instance;
  }
  void TearDown() override {
    seInterface::Shutdown();
    seSetDeviceLibrary("seNMAudio.dll", nullptr);
  }

  /// Creates destination number with channels on the provider "fake".
  RecordingDevice& destination(long number, long channels) {
    EXPECT_EQ(engine->CreateDestination(number, "fake", channels, 0, &mode, false), number);
    return *RecordingDevice::Last();
  }
  RecordingDevice& device() { return *RecordingDevice::Last(); }
  seInterface::Channel& channel(long number, size_t index) {
    return *engine->GetDestination(number)->channelList.at(index);
  }

  /// A loaded patch on destination number with samples of weight 5 at positions 0, 1, ...
  /// (indices alike); its fields are the test's to change.
  PatchID patch(const char* name, long number, int samples = 1) {
    PatchID loaded;
    engine->LoadPatchID(loaded, name);
    EXPECT_TRUE(loaded.IsValid());
    loaded->m_destination = number;
    for (int i = 0; i < samples; ++i) {
      long rate = 0;
      short bits = 0;
      long channels = 0;
      long codec = 0;
      const std::string sampleName = std::string(name) + "_" + std::to_string(i);
      EXPECT_TRUE(loaded->AddSample(sampleName.c_str(), i, 5, i, rate, bits, channels, codec).IsValid());
    }
    return loaded;
  }
  long play(const PatchID& sound, float fadeTime = 0.0f, float distance = 0.0f,
            seInterface::CallbackFunction callback = nullptr) {
    return engine->ChannelPlay(sound, 1.0f, fadeTime, 0.0f, 0.0f, 0.0f, -1, callback, -1, distance, false);
  }

  seDestModeInfo mode;
  ScriptedHost host;
  seInterface* engine = nullptr;
};

}  // namespace soundtest
