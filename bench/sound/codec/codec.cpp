// The streamed codec's cost per block against the 11.6 ms a block lasts: dequantising one
// coded block and synthesising it (two inverse transforms) per channel, for blocks of a
// sweep coded by sndtool. The transforms alone: the codec's FFT against FFTW at the lengths
// the codec uses, and its inverse transform against the plain O(N^2) formula.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/stdrandom.h"
#include "sndtool.h"
#include "sound/codec/fqcodec.h"
#include "sound/codec/fqfft.h"

namespace {

// Prepares its input outside the timing and then repeats a single decode or transform per
// iteration. The decode loop walks through the coded blocks in order and carries each channel's
// overlap from one block to the next, as playback would. The transform loops read unchanged inputs
// and write to separate outputs, so every iteration does the same work. Each of them takes its
// length from the benchmark argument, so that results for the same length can be set side by side.
constexpr double kPi = 3.14159265358979323846;

std::vector<float> randomValues(int count) {
  StdRandomSequence random;
  std::vector<float> values(static_cast<size_t>(count));
  // Maps 0 to -1 and 32767 to 1.
  for (float& v : values) v = static_cast<float>(random.Next()) / 16383.5f - 1.0f;
  return values;
}

// Per iteration one block of every channel: dequantise, then synthesise.
void BM_DecodeBlock(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  SndSound sound;
  std::string error;
  const std::string recipe = "channels " + std::to_string(channels) +
                             "\nsine dur=2 freq=100 to=6000 level=0.4 pan=0.3\nnoise at=0 dur=2 level=0.05\n";
  if (!sndFromRecipe(recipe, sound, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  int blocks = 0;
  const std::vector<uint8_t> data = sndEncode(sound, blocks);
  const size_t blockBytes = static_cast<size_t>(sound.blockBits / 8);
  // The dequantiser's setup and the size call come before any block is decoded. The same 128 is
  // passed to fqDequantBlock, and the size is set to FQ_COEFFICIENTS after the loop so that 128
  // does not stay in force for later code.
  fqInitDequant();
  fqSize(128);
  // There is one overlap per channel, as mixing them would blend one channel's tail into the
  // other. The arrays have room for two channels, which is the largest argument registered. output
  // is shared and overwritten by each channel.
  float overlap[2][FQ_BLOCK_SAMPLES], output[FQ_BLOCK_SAMPLES];
  float A[FQ_COEFFICIENTS], B[FQ_COEFFICIENTS];
  uint8_t classes[2][FQ_COEFFICIENTS] = {};
  // The overlaps have no initial values, so this call without coefficients is made for both before
  // the first real block.
  for (auto& o : overlap) fqDecBlock(nullptr, nullptr, output, o, 0, 0);
  int block = 0;
  for (auto _ : state) {
    for (int c = 0; c < channels; ++c) {
      // Blocks of the channels alternate: in stereo, channel 1 of block 3 starts at 7 times
      // blockBytes.
      const uint8_t* at = data.data() + (static_cast<size_t>(block) * channels + c) * blockBytes;
      fqDequantBlock(at, A, B, classes[c], static_cast<int>(blockBytes), sound.blockBits, 128);
      fqDecBlock(A, B, output, overlap[c], FQ_RATE_22050, FQ_RATE_22050);
    }
    benchmark::DoNotOptimize(output);
    // Wraps to the start of the sound, so the loop can run for more iterations than there are
    // blocks.
    block = (block + 1) % blocks;
  }
  fqSize(FQ_COEFFICIENTS);
  // An item is one block of all channels together. At 1,000 iterations a second and about 11.6 ms
  // a block, the counter below would read about 11.6.
  state.SetItemsProcessed(state.iterations());
  // Seconds of sound decoded per second: blocks per second times a block's length.
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * FQ_BLOCK_MS / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeBlock)->Arg(1)->Arg(2);

void BM_Fft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> re = randomValues(n), im = randomValues(n);
  std::vector<float> outRe(static_cast<size_t>(n)), outIm(static_cast<size_t>(n));
  for (auto _ : state) {
    fft(n, re.data(), im.data(), outRe.data(), outIm.data());
    benchmark::DoNotOptimize(outRe.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fft)->Arg(32)->Arg(64)->Arg(128);

void BM_FftFftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fftwf_complex* in = fftwf_alloc_complex(static_cast<size_t>(n));
  fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n));
  // Planning with FFTW_MEASURE overwrites both arrays, so the input is filled in only after the
  // plan exists.
  fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
  const std::vector<float> re = randomValues(n), im = randomValues(n);
  for (int i = 0; i < n; ++i) in[i][0] = re[static_cast<size_t>(i)], in[i][1] = im[static_cast<size_t>(i)];
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  // The plan refers to both arrays and goes first; memory from fftwf_alloc_complex must be
  // returned with fftwf_free.
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FftFftw)->Arg(32)->Arg(64)->Arg(128);

void BM_Idct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<float> table(static_cast<size_t>(n / 2)), out(static_cast<size_t>(n));
  // The table is made for one n, and idct must be given that same n. n / 2 coefficients yield n
  // samples.
  Initdct(table.data(), n);
  const std::vector<float> in = randomValues(n / 2);
  for (auto _ : state) {
    idct(in.data(), out.data(), table.data(), n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Idct)->Arg(128)->Arg(256)->Arg(512);

// The formula itself, with its cosines computed once.
void BM_IdctNaive(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // One row of n / 2 cosines per output sample: 131,072 floats for n = 512.
  std::vector<float> basis(static_cast<size_t>(n * n / 2)), out(static_cast<size_t>(n));
  // For n = 256 the factor is 4 / 16 = 0.25; it is folded into the table, so the timed loop does
  // not multiply by it.
  const float scale = static_cast<float>(4.0 / std::sqrt(n));
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < n / 2; ++k)
      basis[static_cast<size_t>(j * n / 2 + k)] =
          scale * static_cast<float>(std::cos(2.0 * kPi / n * (j + n / 4.0 + 0.5) * (k + 0.5)));
  }
  const std::vector<float> in = randomValues(n / 2);
  for (auto _ : state) {
    for (int j = 0; j < n; ++j) {
      float sum = 0.0f;
      // Output j uses the row starting at j * n / 2, which is 192 for j = 3 and n = 128.
      const float* row = basis.data() + static_cast<size_t>(j * n / 2);
      for (int k = 0; k < n / 2; ++k) sum += in[static_cast<size_t>(k)] * row[k];
      out[static_cast<size_t>(j)] = sum;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdctNaive)->Arg(128)->Arg(256)->Arg(512);

}  // namespace
