#pragma once
// sndtool's library: sounds from text recipes or 16-bit PCM WAVE files, the streamed codec's
// encoder, and the AIFC (".nmx") and WAVE writers. Every sound is 22050 Hz.
//
// A recipe is lines of a source or a setting; "#" starts a comment. Settings:
//   channels 1|2     (default 1)
//   bits <n>         bits per coded block, a multiple of 8 from 64 to 2080 (default 1024)
//   length <s>       the sound's length in seconds at least (silence after the last source)
// Sources, each "key=value" words after the kind; they add up where they overlap:
//   sine|square|noise dur=<s> [at=<s>] [freq=<Hz>] [to=<Hz>] [level=<0..1>] [attack=<s>]
//                     [release=<s>] [pan=<-1..1>] [seed=<n>]
//   silence dur=<s>
// A source starts at "at", or where the previous line ended; "freq" sweeps to "to"
// exponentially; the envelope rises over "attack" and falls over "release"; "pan" moves a
// source between the two channels; noise is the C standard's generator from "seed".
// The same recipe gives the same samples, and so the same bytes, on every run.

#include <cstdint>
#include <string>
#include <vector>

/// The only rate the codec's files carry.
inline constexpr int SND_RATE = 22050;
/// Samples per coded block, and per sub-block.
inline constexpr int SND_BLOCK_SAMPLES = 256;
inline constexpr int SND_SUB_BLOCK = 128;

/// A sound: per channel, samples at 16-bit scale.
struct SndSound {
  int channels = 1;
  int blockBits = 1024;
  std::vector<std::vector<float>> samples;
};

/// The sound of a recipe's text; false with a message naming the line when it is wrong.
bool sndFromRecipe(const std::string& text, SndSound& sound, std::string& error);
/// The sound of a 16-bit PCM WAVE file's bytes at 22050 Hz with one or two channels.
bool sndFromWave(const std::vector<uint8_t>& bytes, SndSound& sound, std::string& error);

/// The coded blocks of a sound: one block of blockBits per channel and 256 samples, the
/// channels' blocks alternating. Decoded, the blocks give one block of silence, then the sound.
std::vector<uint8_t> sndEncode(const SndSound& sound, int& blocks);
/// Decodes blocks (channels alternating) of blockBits each into samples per channel, 256 per
/// block; a truncated last block decodes as silence.
std::vector<std::vector<float>> sndDecode(const uint8_t* data, size_t size, int channels, int blockBits);

/// An AIFC file of the sound's coded blocks: "COMP" with the codec's name, frames counting the
/// blocks of all channels, the bits per block at the start of the sound data.
std::vector<uint8_t> sndAifcFile(const SndSound& sound);
/// A 16-bit PCM WAVE file of samples per channel.
std::vector<uint8_t> sndWaveFile(const std::vector<std::vector<float>>& samples);
