/*
 * Each test gets a fresh temporary folder, which SetUp fills and mounts as an alias before it
 * registers the recording device and the host services, but it leaves the manager stopped. A test
 * can therefore rewrite a settings file, the command line or the device setup first and then call
 * start(), which reads them. After that the helpers reach through the engine's destinations to the
 * device channels, to end a sound or read its volume. The alias table, device library, host
 * pointer and command line are shared by the whole process, so TearDown puts them back.
 */
#pragma once
// The sound manager over a data folder under the alias "Data", the game's host services and
// the recording device as the streamed-audio device, with the settings files, music and
// effects it plays; for the sound manager's tests and those of its callers.

#include <gtest/gtest.h>

#include <string>

#include "base/cmdline.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "recording_device.h"
#include "sound/seinterface.h"
#include "sound/soundhost.h"
#include "sound/soundmanager.h"
#include "sound_files.h"
#include "support/temp_dir.h"

namespace soundtest {

// The music tuning has to stay alone on the first line, because a test swaps everything up to the
// first newline. It holds one table, so the tunings after the first keep their defaults.
const char* const kConfig =
    "MusicTuning = { { volMax = 1.0, volMin = 0.5, volMinActive = 0.3, distanceMax = 10000, distanceMin = 500, fadeTime = 2 } }\n"
    "SensorsVolFactor = 0.5\nCameraMaxVelocity = 1000\nSpeechVolDuckingLevel = 0.7\nFEMusic = \"Data:Sound/Music/front\"\n"
    "FEmusicVol = 1.0\nEnableAmbient = 1\nEnableMusic = 1\nMaxAmbients = 24\nSpeechQueueTimeout = 5\n"
    "SpeechQueueInterruptPriority = 100\n";

// Tests append lines to this text, and the later assignment to a name wins.
const char* const kEngine =
    "BitRate = 16\nOutputChannels = 2\nSampleRate = 44100\nProviderHW3D = \"\"\nProviderSW3D = \"\"\n"
    "Provider2D = \"nmaudio\"\nProviderSTRM = \"nmx streamer\"\nChannelsHW3D = 0\nChannelsSW3D = 0\nChannels2D = 48\n"
    "ChannelsSTRM = 8\nResChanHW3D = 0\nResChanSW3D = 0\nResChan2D = 4\nResChanSTRM = 2\nSoundDriver = \"nmaudio\"\n"
    "DefaultFilter = \"\"\nDefaultEnvType = 3\n";

// A sound file of the streamed codec.
inline std::string CodecFile() {
  using namespace soundtest;
  // The first two sound bytes need an explicit length, since the leading zero byte would otherwise
  // end the string.
  return form("FORM", "AIFC",
              aifcVersion(0xA2805140u) + aiffComm(1, 10, 16, 22050, "COMP" + counted("Ostra Codec v1.6")) +
                  aiffSsnd(std::string("\x00\x40", 2) + std::string(80, 'c')),
              true);
}

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("Data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
    RecordingDevice::NextSetup() = RecordingDevice::Setup();
    seSetDeviceLibrary("seNMAudio.dll", &RecordingDevice::Create);
    seInterfaceFuncImpl::SetInstance(&host);
    dir.write("Sound/root.lua", "compression = CT_NMA_BR22\npatch = PT_2D\nmaxPolyphony = 8\n");
    dir.write("Sound/Music/Music.lua", "patch = PT_Stream\n");
    for (const char* name : {"front", "level", "other", "stinger"}) dir.write(std::string("Sound/Music/") + name + ".nmx", CodecFile());
    dir.write("Sound/SFX/boom.nmx", CodecFile());
    dir.write("Sound/SFX/boom.lua",
              "destination = DT_3D\nenvelope = { { distance = 0, volume = 1 }, { distance = 10, volume = 1 }, "
              "{ distance = 20, volume = 1 }, { distance = 50, volume = 1 }, { distance = 100, volume = 1 } }\n");
    dir.write("Sound/SFX/click.nmx", CodecFile());
    dir.write("Soundscripts/SoundEngine.lua", kEngine);
    dir.write("Soundscripts/SoundConfig.lua", kConfig);
  }
  // The manager goes down first, while its host services and data folder still exist.
  void TearDown() override {
    SoundManager::Shutdown();
    SoundManager::ClearDestinationFailed();
    seInterfaceFuncImpl::SetInstance(nullptr);
    seSetDeviceLibrary("seNMAudio.dll", nullptr);
    FilePath::RemoveAllAliases();
    const char* none[] = {"test"};
    CmdLine::Setup(1, none);
  }

  SoundManager& start() {
    EXPECT_TRUE(SoundManager::Initialize("Data:", true, nullptr));
    return *SoundManager::i();
  }
  PatchID load(const char* name) {
    PatchID patch;
    patch.Load(name);
    EXPECT_TRUE(patch.IsValid()) << name;
    return patch;
  }
  seInterface& engine() { return *seInterface::s_instance; }
  // The destinations' device (both destinations share it).
  RecordingDevice& device() { return *static_cast<RecordingDevice*>(engine().GetDestination(4)->device); }
  // Ends whatever plays on a handle's device channel and lets the engine notice.
  void finish(long handle) {
    // Only destination 5 is searched, so a handle playing on destination 4 is not ended here.
    for (const auto& channel : engine().GetDestination(5)->channelList)
      if (channel->Handle() == handle) device().Finish(channel->DeviceChannel());
    device().Tick(2);
  }
  float volumeOf(long handle) {
    for (long number : {4L, 5L})
      for (const auto& channel : engine().GetDestination(number)->channelList)
        if (channel->Handle() == handle) return channel->Volume();
    // No real volume is negative, so a handle without a channel cannot pass for a silent one.
    return -1.0f;
  }

  vr2test::TempDir dir;
  seInterfaceFuncImpl host;
};

}  // namespace soundtest
