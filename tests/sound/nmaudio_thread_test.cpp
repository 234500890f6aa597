// The streamed-audio device's channel operations from the main thread against its running
// mixer and streamer threads (run again under the thread sanitizer).
#include <gtest/gtest.h>

#include "nmaudio_fixture.h"

namespace soundtest {
namespace {

using NMAudioThreads = NMAudioFixture;

TEST_F(NMAudioThreads, PlaysStopsAndReleasesAgainstRunningPasses) {
  sink.endless = true;  // the mixer thread mixes on every pass
  const CodedSound tone = codedSound("sine dur=0.3 freq=440 level=0.5\n");
  keep.push_back(tone.blocks);
  host.files["tone.nmx"] = tone.file;
  for (int i = 0; i < 1000; ++i) {
    const long destination = i % 4 == 0 ? 5 : 4;
    long channel = -1;
    ASSERT_EQ(device->ChannelCreate(&channel, destination, 0), 0);
    if (destination == 5)
      device->ChannelSetData(&channel, 5, nullptr, static_cast<long>(tone.blocks.size()), "tone.nmx", 16, 1, 22050, 1024,
                             tone.offset);
    else
      device->ChannelSetData(&channel, 4, keep.back().data(), static_cast<long>(keep.back().size()), "tone.nmx", 16, 1,
                             22050, 1024, 0);
    device->ChannelSetLoop(&channel, destination, i % 3 == 0 ? 0 : 1, 0, -1);
    device->ChannelSetVolume(&channel, destination, 0.5f);
    device->ChannelStart(&channel, destination, 0);
    device->ChannelGetMSPosition(&channel, destination);
    device->ChannelStop(&channel, destination);
    // The passes end the play; a release of a channel still playing is refused.
    while (device->ChannelStatus(&channel, destination) != 0) nmaMixerPass();
    device->ChannelReset(&channel, destination);
    ASSERT_EQ(device->ChannelRelease(&channel, destination), 0) << i;
  }
  EXPECT_EQ(host.OpenFiles(), 0);
  sink.endless = false;
}

}  // namespace
}  // namespace soundtest
