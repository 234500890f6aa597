// Loads arbitrary bytes as a recorded game and plays the loaded orders back frame by frame:
// the header, the set-up image and the records are outside input, so nothing may read past
// the bytes, size anything from a length they cannot hold, crash, leak or loop.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/gamesettings.h"
#include "game/session/recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameRecorder& recorder = GameRecorder::i();
  const int status = recorder.loadRecordedBytes(std::vector<uint8_t>(data, data + size), false);
  if (status == GameRecorder::Loaded || status == GameRecorder::NoLength) {
    // Frames beyond a few thousand add nothing the first ones do not.
    for (uint32_t frame = 0; frame < 4096; ++frame) {
      if (recorder.playRecordedGame(frame) == Recorder::EndOfRecording) break;
    }
  }
  GameRecorder::shutdown();
  GameSettings::Shutdown();
  return 0;
}
