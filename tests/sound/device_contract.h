#pragma once
// What every sound device promises the engine about its channels, checked on a device that
// was opened and has a provider: operations on a missing channel (-1) fail harmlessly, the
// status is 0 for a stopped channel and for -1, and a single loop starts at the given offset.

#include <gtest/gtest.h>

#include "sound/sedevice.h"

namespace soundtest {

inline void checkChannelContract(seDevice& device, long destination, long provider, void* data, long dataSize,
                                 const char* fileName) {
  long none = -1;
  EXPECT_EQ(device.ChannelSetData(&none, destination, data, dataSize, fileName, 16, 1, 22050, 0, 0), -1);
  EXPECT_EQ(device.ChannelStart(&none, destination, 0), -1);
  EXPECT_EQ(device.ChannelStatus(&none, destination), 0);
  EXPECT_LE(device.ChannelSetVolume(&none, destination, 0.5f), 0);
  EXPECT_LE(device.ChannelSetLoop(&none, destination, 1, 0, -1), 0);
  EXPECT_LE(device.ChannelStop(&none, destination), 0);
  EXPECT_LE(device.ChannelPause(&none, destination), 0);
  EXPECT_EQ(device.ChannelResume(&none, destination), -1);
  EXPECT_LE(device.ChannelReset(&none, destination), 0);
  EXPECT_EQ(device.ChannelGetMSPosition(&none, destination), -1);
  EXPECT_EQ(device.ChannelGetMSLength(&none, destination), -1);
  EXPECT_EQ(none, -1);

  long channel = -1;
  ASSERT_NE(device.ChannelCreate(&channel, destination, provider), -1);
  ASSERT_NE(channel, -1);
  ASSERT_NE(device.ChannelSetData(&channel, destination, data, dataSize, fileName, 16, 1, 22050, 0, 0), -1);
  EXPECT_NE(device.ChannelSetLoop(&channel, destination, 1, 0, -1), -1);
  ASSERT_NE(device.ChannelStart(&channel, destination, 8), -1);
  EXPECT_NE(device.ChannelStatus(&channel, destination), 0);
  EXPECT_EQ(device.ChannelGetBytePosition(&channel, destination), 8);  // from the start offset
  device.ChannelStop(&channel, destination);
  EXPECT_EQ(device.ChannelStatus(&channel, destination), 0);
  device.ChannelReset(&channel, destination);
  device.ChannelRelease(&channel, destination);
}

}  // namespace soundtest
