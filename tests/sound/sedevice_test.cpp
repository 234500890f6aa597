// The device contract on the recording device, and the table of device libraries.
#include <gtest/gtest.h>

#include <string>

#include "device_contract.h"
#include "recording_device.h"

namespace soundtest {
namespace {

TEST(SoundDevice, RecordingDeviceKeepsTheChannelContract) {
  // The setup is shared between tests, so it is put back to its defaults before a device is
  // created from it.
  RecordingDevice::NextSetup() = RecordingDevice::Setup();
  seDevice* device = RecordingDevice::Create();
  device->Open(0, "root/", 0, 16, 2, 44100, 0);
  const long provider = device->ProviderCreate("fake", 4);
  std::string data(64, '\0');
  checkChannelContract(*device, 4, provider, data.data(), static_cast<long>(data.size()), "boom");
  // The end of the data also reads as finished.
  long channel = -1;
  device->ChannelCreate(&channel, 4, provider);
  device->ChannelStart(&channel, 4, 0);
  // Finish belongs to the recording device and not to the seDevice interface, hence the cast.
  static_cast<RecordingDevice*>(device)->Finish(channel);
  EXPECT_EQ(device->ChannelStatus(&channel, 4), 0);
  // Taken down in reverse: the provider goes first, then the device is closed, and it is released
  // last.
  device->ProviderRelease(provider);
  device->Close();
  device->Release();
}

// A second factory with its own address, so the test can tell a replaced entry from the first one.
seDevice* makeNothing() { return nullptr; }

TEST(SoundDevice, LibraryTableSetsReplacesAndRemoves) {
  EXPECT_EQ(seDeviceLibrary("seTest.dll"), nullptr);
  seSetDeviceLibrary("seTest.dll", &RecordingDevice::Create);
  EXPECT_EQ(seDeviceLibrary("seTest.dll"), &RecordingDevice::Create);
  seSetDeviceLibrary("seTest.dll", &makeNothing);
  EXPECT_EQ(seDeviceLibrary("seTest.dll"), &makeNothing);
  // Setting null removes the entry, which also leaves the table as this test found it.
  seSetDeviceLibrary("seTest.dll", nullptr);
  EXPECT_EQ(seDeviceLibrary("seTest.dll"), nullptr);
  EXPECT_EQ(seDeviceLibrary(nullptr), nullptr);
}

}  // namespace
}  // namespace soundtest
