// The codec's FFT against a plain DFT, and the inverse transform against its formula.
#include "sound/codec/fqfft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/stdrandom.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> randomValues(int count, uint32_t seed) {
  StdRandomSequence random;
  random.Seed(seed);
  std::vector<float> values(static_cast<size_t>(count));
  for (float& v : values) v = static_cast<float>(random.Next()) / 16383.5f - 1.0f;
  return values;
}

// The lengths the codec uses (32, 64, 128) and ones that reach the other radices: 40 (10 and
// 4), 45 (5, 3, 3), 74 (2 and the general odd prime 37), 56 (8 and 7), 2 and 1.
TEST(CodecFft, EqualsThePlainDft) {
  for (int n : {32, 64, 128, 40, 45, 74, 56, 30, 2, 1}) {
    const std::vector<float> re = randomValues(n, 7u + static_cast<uint32_t>(n));
    const std::vector<float> im = randomValues(n, 1000u + static_cast<uint32_t>(n));
    std::vector<float> outRe(static_cast<size_t>(n)), outIm(static_cast<size_t>(n));
    fft(n, re.data(), im.data(), outRe.data(), outIm.data());
    double worst = 0.0, largest = 0.0;
    for (int k = 0; k < n; ++k) {
      double sumRe = 0.0, sumIm = 0.0;
      for (int j = 0; j < n; ++j) {
        const double angle = -2.0 * kPi * static_cast<double>(j) * k / n;
        sumRe += re[j] * std::cos(angle) - im[j] * std::sin(angle);
        sumIm += re[j] * std::sin(angle) + im[j] * std::cos(angle);
      }
      worst = std::max({worst, std::fabs(sumRe - outRe[k]), std::fabs(sumIm - outIm[k])});
      largest = std::max({largest, std::fabs(sumRe), std::fabs(sumIm)});
    }
    // Within 1e-5 of the transform's largest value (single precision throughout).
    EXPECT_LT(worst, 1e-5 * largest) << "length " << n;
  }
}

TEST(CodecFft, IdctEqualsItsFormula) {
  for (int n : {128, 256, 512}) {
    std::vector<float> table(static_cast<size_t>(n / 2));
    ASSERT_EQ(Initdct(table.data(), n), 0);
    const std::vector<float> in = randomValues(n / 2, 11u + static_cast<uint32_t>(n));
    std::vector<float> out(static_cast<size_t>(n));
    ASSERT_EQ(idct(in.data(), out.data(), table.data(), n), 0);
    double worst = 0.0, largest = 0.0;
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int k = 0; k < n / 2; ++k) sum += in[k] * std::cos(2.0 * kPi / n * (j + n / 4.0 + 0.5) * (k + 0.5));
      sum *= 4.0 / std::sqrt(static_cast<double>(n));
      worst = std::max(worst, std::fabs(sum - out[j]));
      largest = std::max(largest, std::fabs(sum));
    }
    EXPECT_LT(worst, 1e-4 * largest) << "length " << n;
  }
}

TEST(CodecFft, InitdctRefusesLengthsItCannotBuild) {
  std::vector<float> table(512);
  for (int n : {0, 4, 12, 1024}) EXPECT_EQ(Initdct(table.data(), n), -1) << n;
}

// A prime factor above 37 is the caller's broken invariant, never a quiet wrong answer.
TEST(CodecFftDeathTest, PrimeFactorAbove37IsFatal) {
  std::vector<float> in(82), outRe(82), outIm(82);
  EXPECT_DEATH(fft(82, in.data(), in.data(), outRe.data(), outIm.data()), "prime factor 41");
}

}  // namespace
