#pragma once
// The sound engine started over a host with the recording device as its streamed-audio device
// and one destination on the provider "fake", for benchmarks that need a running engine
// without a test fixture.

#include "recording_device.h"
#include "sound/seinterface.h"

namespace soundtest {

/// Starts the engine over host and creates destination number with channels; the engine, or
/// null when it did not start. The device records nothing. StopRecordingEngine undoes it.
inline seInterface* StartRecordingEngine(seInterfaceFunc& host, seDestModeInfo& mode, long number, long channels) {
  seSetDeviceLibrary("seNMAudio.dll", &RecordingDevice::Create);
  RecordingDevice::NextSetup() = RecordingDevice::Setup();
  if (seInterface::Initialize("root", 0, &mode, &host, nullptr) != 0) return nullptr;
  seInterface* engine = seInterface::s_instance;
  engine->CreateDestination(number, "fake", channels, 0, &mode, false);
  if (RecordingDevice::Last() != nullptr) RecordingDevice::Last()->recording = false;
  return engine;
}

inline void StopRecordingEngine() {
  seInterface::Shutdown();
  seSetDeviceLibrary("seNMAudio.dll", nullptr);
}

}  // namespace soundtest
