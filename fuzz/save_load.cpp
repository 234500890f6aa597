// Loads a match from a damaged save image through the game's own load: the image of a short
// battle, saved by the game, is changed as the input says and its CRC made right again, so
// that the load reads the damage instead of refusing the file. No input may crash the load or
// what tears down after it, and a good image must load after every damaged one.
//
// The input is a list of changes of 8 bytes each: a big-endian offset into the image (taken
// modulo its size), a length of 0 to 255 and a byte, then two bytes choosing the change: xor
// the byte into the range, fill it with the byte, or copy the range from a second offset.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/gameio.h"
#include "app/savegame/savegamedata.h"
#include "core/filepath.h"
#include "game/session/gameobj.h"
#include "scenario.h"
#include "simmatch.h"
#include "support/run_paths.h"

namespace {

constexpr const char* kGoodSave = "player:simrun.sav";
constexpr const char* kFuzzSave = "player:fuzz.sav";

struct Base {
  std::unique_ptr<Scenario> scenario;
  std::unique_ptr<SimMatch> match;
  std::vector<uint8_t> image;
  std::size_t headerAt = 0;
};

Base* s_base = nullptr;

// Ends the match before the statics its set-up made are destroyed at exit.
void endBase() {
  if (s_base == nullptr) return;
  s_base->match.reset();
  SimMatch::stopHeadless();
}

// The battle, played a little and saved; its match stays set up for every input.
Base* makeBase() {
  std::freopen("/dev/null", "w", stdout);
  auto* base = new Base;
  if (!SimMatch::startHeadless()) return nullptr;
  base->scenario = std::make_unique<Scenario>();
  std::string error;
  const std::string path = std::string(vr2test::SourcePath()) + "/tests/scenarios/battle.lua";
  if (!LoadScenario(path.c_str(), *base->scenario, error)) return nullptr;
  base->match = std::make_unique<SimMatch>(*base->scenario, vr2test::RunDataPath());
  if (!base->match->started()) return nullptr;
  for (int i = 0; i < 30; ++i)
    if (!base->match->step()) return nullptr;
  if (!base->match->save()) return nullptr;
  {
    SaveGameData data(kGoodSave, SM_Read, SST_ReadFile, SSWM_Binary);
    if (data.failed()) return nullptr;
    base->image = data.stream()->bytes();
    base->headerAt = data.headerOffset();
  }
  GameObj::Instance()->ExitGame();
  s_base = base;
  std::atexit(endBase);
  return base;
}

uint32_t word(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Base* base = makeBase();
  if (base == nullptr) std::abort();
  std::vector<uint8_t> image = base->image;
  const std::size_t n = image.size();
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    const uint8_t* change = data + at;
    const std::size_t to = word(change) % n;
    const std::size_t length = std::min<std::size_t>(change[4] + 1u, n - to);
    const uint8_t byte = change[5];
    const std::size_t from = (std::size_t(change[6]) << 8 | change[7]) * 61 % n;
    switch (change[6] % 3) {
      case 0:
        for (std::size_t i = 0; i < length; ++i) image[to + i] ^= byte;
        break;
      case 1:
        for (std::size_t i = 0; i < length; ++i) image[to + i] = byte;
        break;
      default:
        for (std::size_t i = 0; i < length && from + i < n; ++i) image[to + i] = image[from + i];
        break;
    }
  }
  // the header keeps its place, so that the CRC can be made right again
  const uint32_t crc = SaveGameData::imageCRC(image, base->headerAt);
  for (int i = 0; i < 4; ++i) image[base->headerAt + 8 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  {
    ByteStreamProxy out = FilePath::OpenStream(kFuzzSave, SM_Write);
    if (!out || out->Write(image.data(), static_cast<unsigned long>(n)) != n) std::abort();
  }
  if (GameIO::i()->loadGame(kFuzzSave) == 0) GameObj::Instance()->ExitGame();
  if (GameIO::i()->loadGame(kGoodSave) != 0) std::abort();
  GameObj::Instance()->ExitGame();
  return 0;
}
