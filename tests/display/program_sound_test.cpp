// The program heard: the bundled skirmish played with the mouse while OpenAL writes everything
// the sound engine mixes into a wave file (openal-soft's wave output). In one run the fleet is
// selected and ordered to move; the fleet answers the order with its "moving" chatter line, its
// engines then hum, and the recording holds the line's 1,480 Hz beeps and the hum's deep tone,
// which no other bundled sound has. In another the fleet is ordered to attack an enemy fleet
// that starts close by, and the recording holds the ring of the shots that hit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_paths.h"

namespace {

namespace fs = std::filesystem;

// "<frame> <x> <y> <left> <right> [<key>...]", the cursor in normalised units, y up, played once
// the starting fleet has arrived: the camera turns down on the fleet, a band box selects it, a
// right click opens the movement disc and a second one on the disc moves the fleet; then the
// fleet flies until the script ends.
constexpr const char* kMoveScript =
    "1 0.5 0.5 0 0\n"
    "5 0.5 0.5 0 1\n7 0.5 0.45 0 1\n9 0.5 0.4 0 1\n11 0.5 0.35 0 1\n13 0.5 0.3 0 1\n15 0.5 0.3 0 0\n"
    "58 0.4 0.6 0 0\n60 0.4 0.6 1 0\n62 0.5 0.5 1 0\n64 0.6 0.4 1 0\n66 0.6 0.4 0 0\n"
    "70 0.56 0.5 0 1\n71 0.56 0.5 0 0\n"
    "82 0.6 0.4 0 0\n84 0.6 0.4 0 1\n85 0.6 0.4 0 0\n"
    "800 0.6 0.4 0 0\n";

using vr2test::kCloseLevel;
using vr2test::kCloseLevelName;

// The camera turns down on the fleet and one wheel step brings it closer, a band box selects
// the fleet, and a right click on the enemy carrier below it (the cursor over an enemy puts
// the interface in its attack mode) orders the attack; the fleets then fight.
constexpr const char* kAttackScript =
    "1 0.5 0.5 0 0\n"
    "5 0.5 0.5 0 1\n7 0.5 0.45 0 1\n9 0.5 0.4 0 1\n11 0.5 0.35 0 1\n13 0.5 0.3 0 1\n15 0.5 0.3 0 0\n"
    "20 0.5 0.3 0 0 3\n22 0.5 0.3 0 0\n"
    "160 0.4 0.55 0 0\n162 0.4 0.55 1 0\n164 0.5 0.5 1 0\n166 0.6 0.45 1 0\n168 0.6 0.45 0 0\n"
    "180 0.495 0.377 0 0\n184 0.495 0.377 0 1\n185 0.495 0.377 0 0\n"
    "800 0.495 0.377 0 0\n";

// The recording as mono samples in -1 to 1, or empty when the file is no wave of 16-bit or
// float samples.
struct Recording {
  int rate = 0;
  std::vector<float> samples;
};

uint32_t le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + size_t(i)]);
  return v;
}

Recording readWave(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Recording r;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return r;
  int format = 0, channels = 0, bits = 0;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    size_t size = le(b, at + 4, 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 16 <= b.size()) {
      format = int(le(b, body, 2));
      channels = int(le(b, body + 2, 2));
      r.rate = int(le(b, body + 4, 4));
      bits = int(le(b, body + 14, 2));
      // The extensible form names the sample kind in its sub-format's first word.
      if (format == 0xFFFE && size >= 26 && body + 26 <= b.size()) format = int(le(b, body + 24, 2));
    } else if (id == "data") {
      // A writer that did not finish leaves the size open: the data runs to the file's end.
      if (size > b.size() - body) size = b.size() - body;
      const int width = bits / 8;
      if (channels <= 0 || !((format == 1 && bits == 16) || (format == 3 && bits == 32))) return {};
      const size_t frames = size / size_t(width * channels);
      r.samples.reserve(frames);
      for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
          const size_t p = body + (f * size_t(channels) + size_t(c)) * size_t(width);
          if (format == 1) {
            sum += float(int16_t(le(b, p, 2))) / 32768.0f;
          } else {
            const uint32_t word = le(b, p, 4);
            float value;
            std::memcpy(&value, &word, sizeof value);
            sum += value;
          }
        }
        r.samples.push_back(sum / float(channels));
      }
      return r;
    }
    at = body + size + (size & 1);
  }
  return {};
}

// The power of one frequency in a stretch of samples (Goertzel), against the stretch's whole
// power: the share of that tone in what was heard.
double toneShare(const std::vector<float>& s, size_t from, size_t count, int rate, double hz) {
  const double w = 2.0 * 3.14159265358979 * hz / rate, k = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0, total = 0;
  for (size_t i = from; i < from + count; ++i) {
    const double s0 = s[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
    total += double(s[i]) * s[i];
  }
  const double tone = (s1 * s1 + s2 * s2 - k * s1 * s2) * 2.0 / double(count);
  return total > 0 ? tone / total : 0.0;
}

// A program run that plays script on the level named level, heard through the wave output; a
// copy of the packed data tree beside the program, when it is given, holds the extra level.
struct HeardRun {
  std::string level;
  std::string script;
  const char* extraLevel = nullptr;  // the level's text, laid into the copy's data tree
};

Recording hear(const HeardRun& run) {
  unsetenv("VR2_OFFSCREEN");
  unsetenv("VR2_Root");
  const vr2test::ProgramCopy copy("program-sound");
  if (run.extraLevel != nullptr) vr2test::LayDataTreeWithLevel(copy.root(), run.level, run.extraLevel);
  const fs::path wave = copy.root() / "heard.wav";
  const fs::path config = copy.root() / "alsoft.conf";
  std::ofstream(config) << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = 22050\n"
                        << "[wave]\nfile = " << wave.string() << "\n";
  std::ofstream(copy.root() / "play.txt") << run.script;

  // One program on the display at a time, as every test that starts the program keeps to.
  const vr2test::LauncherPrefs shared(vr2test::ProgramPath());
  const std::string program = copy.program();
  const vr2test::LauncherPrefs prefs(program.c_str());
  vr2test::ProgramSetting setting;
  setting.env = {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", config.string()}};
  const vr2test::Child child = vr2test::StartProgram(
      program.c_str(), {"-w", "640", "-h", "480", "-load", run.level, "-input", (copy.root() / "play.txt").string()},
      setting);
  EXPECT_GT(child.pid, 0);
  if (child.pid <= 0) return {};
  std::string output;
  const int status = vr2test::FinishProgram(child, output);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("GameObj: the match ends at frame"), std::string::npos) << output;
  const Recording heard = readWave(wave);
  EXPECT_GT(heard.rate, 0) << "no wave written at " << wave;
  return heard;
}

// Quarter seconds of a recording: how many are loud, and in how many each tone carries more
// than its share of the power.
struct Tone {
  double hz;
  double share;
};

struct Heard {
  int loud = 0;
  std::vector<int> windows;  // per tone
};

Heard count(const Recording& heard, const std::vector<Tone>& tones) {
  Heard result;
  result.windows.assign(tones.size(), 0);
  if (heard.rate <= 0) return result;
  const size_t window = size_t(heard.rate) / 4;
  for (size_t from = 0; from + window <= heard.samples.size(); from += window) {
    double peak = 0;
    for (size_t i = from; i < from + window; ++i) peak = std::fmax(peak, std::fabs(heard.samples[i]));
    if (peak < 0.01) continue;
    ++result.loud;
    for (size_t t = 0; t < tones.size(); ++t) {
      if (toneShare(heard.samples, from, window, heard.rate, tones[t].hz) > tones[t].share) ++result.windows[t];
    }
  }
  return result;
}

// The engines' hum is 55 Hz, which the menus' music and the weapons never reach; the fleet's
// answer beeps at 1,480 Hz. A hit rings at 1,240 Hz under the clang and the crack of the shot:
// in a quarter second of it that tone holds a few hundredths of the power or more, where
// noise and the other sounds give it well under one thousandth.
constexpr Tone kHum{55.0, 0.2};
constexpr Tone kAnswer{1480.0, 0.2};
constexpr Tone kHitRing{1240.0, 0.01};

TEST(ProgramSound, TheMovingFleetsAnswerAndEnginesAreHeard) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  const Recording heard = hear({"TwinRocks", vr2test::ScriptLater(kMoveScript, vr2test::kFleetArrivalFrames), nullptr});
  const Heard counted = count(heard, {kHum, kAnswer, kHitRing});
  EXPECT_GT(counted.loud, 0) << heard.samples.size() << " samples, all silent";
  EXPECT_GT(counted.windows[0], 0) << counted.loud << " loud quarter seconds, none with the engines' hum";
  EXPECT_GT(counted.windows[1], 0) << counted.loud << " loud quarter seconds, none with the fleet's answer to the move";
  // Nothing is fired at, so nothing rings.
  EXPECT_EQ(counted.windows[2], 0) << counted.loud << " loud quarter seconds of a move without a shot";
}

TEST(ProgramSound, TheHitsOfAFightAreHeard) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  const Recording heard = hear({kCloseLevelName, kAttackScript, kCloseLevel});
  const Heard counted = count(heard, {kHitRing});
  EXPECT_GT(counted.loud, 0) << heard.samples.size() << " samples, all silent";
  EXPECT_GT(counted.windows[0], 0) << counted.loud << " loud quarter seconds, none with the ring of a hit";
}

}  // namespace
