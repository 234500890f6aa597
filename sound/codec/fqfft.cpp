#include "sound/codec/fqfft.h"

#include <cmath>

#include "core/debug.h"

namespace {

constexpr int kMaxFactors = 32;  // 2^32 points would be needed for more
constexpr double kPi = 3.14159265358979323846;

// Radix-3 constants: cos(2 pi / 3) - 1 and sin(2 pi / 3).
constexpr float kC31 = -1.5f;
constexpr float kC32 = 0.8660254f;
// Radix-5 constants (Winograd): the mean of the two cosines less 1, half their difference,
// -sin(2 pi / 5), -(sin(2 pi / 5) + sin(4 pi / 5)) and sin(2 pi / 5) - sin(4 pi / 5).
constexpr float kC51 = -1.25f;
constexpr float kC52 = 0.559017f;
constexpr float kC53 = -0.95105654f;
constexpr float kC54 = -1.5388417f;
constexpr float kC55 = 0.36327127f;
// Radix 8: sqrt(1/2).
constexpr float kC81 = 0.70710677f;

// Splits n into the stages' radices, in the order the stages run: greedily 10, 8, 5, 4, 3, 2,
// a final 2 with an earlier 8 turned into 4 and 4 (fewer, cheaper stages), the rest by trial
// division into primes, then reversed. The number of factors.
int factorize(int n, int (&factors)[kMaxFactors]) {
  static constexpr int kRadices[] = {10, 8, 5, 4, 3, 2};
  int count = 0;
  for (int radix : kRadices) {
    while (n % radix == 0) {
      factors[count++] = radix;
      n /= radix;
    }
  }
  if (count > 0 && factors[count - 1] == 2) {
    for (int i = count - 2; i >= 0; --i) {
      if (factors[i] == 8) {
        factors[i] = 4;
        factors[count - 1] = 4;
        break;
      }
    }
  }
  for (int p = 7; n > 1; p += 2) {
    while (n % p == 0) {
      factors[count++] = p;
      n /= p;
    }
    if (p * p > n && n > 1) {
      factors[count++] = n;
      n = 1;
    }
  }
  for (int i = 0, j = count - 1; i < j; ++i, --j) {
    const int t = factors[i];
    factors[i] = factors[j];
    factors[j] = t;
  }
  return count;
}

// Copies the input into the output in mixed-radix digit-reversed order, so that each stage
// combines neighbouring sub-transforms in place.
void permute(int n, const int* factors, int count, const float* reIn, const float* imIn, float* reOut, float* imOut) {
  // Position p counts in mixed radix (digit 0 fastest); its source has the digits reversed, so
  // digit i weighs the product of the factors after it. Counting like an odometer keeps both.
  int digits[kMaxFactors] = {};
  int weights[kMaxFactors];
  for (int i = count - 1, w = 1; i >= 0; --i) {
    weights[i] = w;
    w *= factors[i];
  }
  int source = 0;
  for (int p = 0; p < n; ++p) {
    reOut[p] = reIn[source];
    imOut[p] = imIn[source];
    for (int i = 0; i < count; ++i) {
      if (++digits[i] < factors[i]) {
        source += weights[i];
        break;
      }
      digits[i] = 0;
      source -= (factors[i] - 1) * weights[i];
    }
  }
}

void fft_4(float* re, float* im) {
  const float ar = re[0] + re[2], ai = im[0] + im[2];
  const float br = re[0] - re[2], bi = im[0] - im[2];
  const float cr = re[1] + re[3], ci = im[1] + im[3];
  const float dr = re[1] - re[3], di = im[1] - im[3];
  re[0] = ar + cr, im[0] = ai + ci;
  re[2] = ar - cr, im[2] = ai - ci;
  re[1] = br + di, im[1] = bi - dr;  // b - i d
  re[3] = br - di, im[3] = bi + dr;  // b + i d
}

void fft_5(float* re, float* im) {
  const float t1r = re[1] + re[4], t1i = im[1] + im[4];
  const float t2r = re[2] + re[3], t2i = im[2] + im[3];
  const float ar = re[1] - re[4], ai = im[1] - im[4];
  const float br = re[2] - re[3], bi = im[2] - im[3];
  const float t5r = t1r + t2r, t5i = t1i + t2i;
  re[0] += t5r, im[0] += t5i;
  const float m1r = kC51 * t5r, m1i = kC51 * t5i;
  const float m2r = kC52 * (t1r - t2r), m2i = kC52 * (t1i - t2i);
  const float m3r = kC53 * (ar + br), m3i = kC53 * (ai + bi);
  const float m4r = kC54 * ar, m4i = kC54 * ai;
  const float m5r = kC55 * br, m5i = kC55 * bi;
  const float s1r = re[0] + m1r, s1i = im[0] + m1i;
  const float s2r = s1r + m2r, s2i = s1i + m2i;
  const float s4r = s1r - m2r, s4i = s1i - m2i;
  const float pr = m3r + m5r, pi = m3i + m5i;  // -(first sine sum)
  const float qr = m3r - m4r, qi = m3i - m4i;  // second sine sum
  // y1 = s2 + i p, y4 = s2 - i p, y2 = s4 - i q, y3 = s4 + i q.
  re[1] = s2r - pi, im[1] = s2i + pr;
  re[4] = s2r + pi, im[4] = s2i - pr;
  re[2] = s4r + qi, im[2] = s4i - qr;
  re[3] = s4r - qi, im[3] = s4i + qr;
}

void fft_8(float* re, float* im) {
  float er[4] = {re[0], re[2], re[4], re[6]}, ei[4] = {im[0], im[2], im[4], im[6]};
  float orr[4] = {re[1], re[3], re[5], re[7]}, oi[4] = {im[1], im[3], im[5], im[7]};
  fft_4(er, ei);
  fft_4(orr, oi);
  // The odd half turned by e^(-2 pi i k / 8).
  float tr[4], ti[4];
  tr[0] = orr[0], ti[0] = oi[0];
  tr[1] = kC81 * (orr[1] + oi[1]), ti[1] = kC81 * (oi[1] - orr[1]);
  tr[2] = oi[2], ti[2] = -orr[2];
  tr[3] = kC81 * (oi[3] - orr[3]), ti[3] = -kC81 * (orr[3] + oi[3]);
  for (int k = 0; k < 4; ++k) {
    re[k] = er[k] + tr[k], im[k] = ei[k] + ti[k];
    re[k + 4] = er[k] - tr[k], im[k + 4] = ei[k] - ti[k];
  }
}

// Ten points as two five-point transforms in the prime-factor order, which needs no twiddles.
void fft_10(float* re, float* im) {
  float ar[2][5], ai[2][5];
  for (int j1 = 0; j1 < 2; ++j1) {
    for (int j2 = 0; j2 < 5; ++j2) {
      const int j = (5 * j1 + 2 * j2) % 10;
      ar[j1][j2] = re[j], ai[j1][j2] = im[j];
    }
    fft_5(ar[j1], ai[j1]);
  }
  for (int k2 = 0; k2 < 5; ++k2) {
    const int even = (6 * k2) % 10, odd = (5 + 6 * k2) % 10;
    re[even] = ar[0][k2] + ar[1][k2], im[even] = ai[0][k2] + ai[1][k2];
    re[odd] = ar[0][k2] - ar[1][k2], im[odd] = ai[0][k2] - ai[1][k2];
  }
}

// Any odd prime r: pairs of inputs symmetric about 0 share a cosine and a sine of the r-th
// roots of unity.
void fft_odd(float* re, float* im, int r, const float* cosines, const float* sines) {
  float yr[FFT_MAX_PRIME], yi[FFT_MAX_PRIME];
  const int half = (r - 1) / 2;
  float sr[FFT_MAX_PRIME], si[FFT_MAX_PRIME], dr[FFT_MAX_PRIME], di[FFT_MAX_PRIME];
  float y0r = re[0], y0i = im[0];
  for (int j = 1; j <= half; ++j) {
    sr[j] = re[j] + re[r - j], si[j] = im[j] + im[r - j];
    dr[j] = re[j] - re[r - j], di[j] = im[j] - im[r - j];
    y0r += sr[j], y0i += si[j];
  }
  for (int k = 1; k <= half; ++k) {
    float cr = re[0], ci = im[0], sinr = 0.0f, sini = 0.0f;
    for (int j = 1; j <= half; ++j) {
      const int t = (j * k) % r;
      cr += sr[j] * cosines[t], ci += si[j] * cosines[t];
      sinr += dr[j] * sines[t], sini += di[j] * sines[t];
    }
    // y_k = c - i s, y_(r-k) = c + i s.
    yr[k] = cr + sini, yi[k] = ci - sinr;
    yr[r - k] = cr - sini, yi[r - k] = ci + sinr;
  }
  re[0] = y0r, im[0] = y0i;
  for (int k = 1; k < r; ++k) re[k] = yr[k], im[k] = yi[k];
}

// cos and sin of -2 pi / span for the spans of short transforms, computed once: a stage's
// two library calls cost as much as a whole 32-point transform.
constexpr int kStepSpans = 1024;
struct StepTable {
  StepTable() {
    for (int span = 1; span <= kStepSpans; ++span) {
      cosines[span] = std::cos(-2.0 * kPi / span);
      sines[span] = std::sin(-2.0 * kPi / span);
    }
  }
  double cosines[kStepSpans + 1] = {};
  double sines[kStepSpans + 1] = {};
};

const StepTable& stepTable() {
  static const StepTable table;
  return table;
}

// One stage: every butterfly of radix r over sub-transforms of m points, its inputs turned by
// the powers of e^(-2 pi i j / (m r)).
void twiddleTransf(int n, int m, int r, float* re, float* im) {
  float cosines[FFT_MAX_PRIME], sines[FFT_MAX_PRIME];
  if (r > 5 && r != 8 && r != 10) {
    for (int t = 0; t < r; ++t) {
      cosines[t] = static_cast<float>(std::cos(2.0 * kPi * t / r));
      sines[t] = static_cast<float>(std::sin(2.0 * kPi * t / r));
    }
  }
  const int span = m * r;
  const bool tabled = span <= kStepSpans;
  const double stepCos = tabled ? stepTable().cosines[span] : std::cos(-2.0 * kPi / span);
  const double stepSin = tabled ? stepTable().sines[span] : std::sin(-2.0 * kPi / span);
  double wr = 1.0, wi = 0.0;
  float zr[FFT_MAX_PRIME], zi[FFT_MAX_PRIME];
  for (int j = 0; j < m; ++j) {
    // The powers of w for this j, by recurrence.
    float pr[FFT_MAX_PRIME], pi[FFT_MAX_PRIME];
    double cr = 1.0, ci = 0.0;
    for (int k = 0; k < r; ++k) {
      pr[k] = static_cast<float>(cr), pi[k] = static_cast<float>(ci);
      const double nr = cr * wr - ci * wi;
      ci = cr * wi + ci * wr;
      cr = nr;
    }
    for (int g = j; g < n; g += span) {
      for (int k = 0; k < r; ++k) {
        const float xr = re[g + k * m], xi = im[g + k * m];
        if (j == 0) {
          zr[k] = xr, zi[k] = xi;
        } else {
          zr[k] = xr * pr[k] - xi * pi[k];
          zi[k] = xr * pi[k] + xi * pr[k];
        }
      }
      switch (r) {
        case 2: {
          const float ar = zr[0], ai = zi[0];
          zr[0] = ar + zr[1], zi[0] = ai + zi[1];
          zr[1] = ar - zr[1], zi[1] = ai - zi[1];
          break;
        }
        case 3: {
          const float tr = zr[1] + zr[2], ti = zi[1] + zi[2];
          const float sr = kC32 * (zr[1] - zr[2]), si = kC32 * (zi[1] - zi[2]);
          zr[0] += tr, zi[0] += ti;
          const float mr = zr[0] + kC31 * tr, mi = zi[0] + kC31 * ti;
          zr[1] = mr + si, zi[1] = mi - sr;
          zr[2] = mr - si, zi[2] = mi + sr;
          break;
        }
        case 4: fft_4(zr, zi); break;
        case 5: fft_5(zr, zi); break;
        case 8: fft_8(zr, zi); break;
        case 10: fft_10(zr, zi); break;
        default: fft_odd(zr, zi, r, cosines, sines); break;
      }
      for (int k = 0; k < r; ++k) re[g + k * m] = zr[k], im[g + k * m] = zi[k];
    }
    const double nr = wr * stepCos - wi * stepSin;
    wi = wr * stepSin + wi * stepCos;
    wr = nr;
  }
}

}  // namespace

void fft(int n, const float* reIn, const float* imIn, float* reOut, float* imOut) {
  if (n <= 0) return;
  int factors[kMaxFactors];
  const int count = factorize(n, factors);
  for (int i = 0; i < count; ++i) {
    if (factors[i] > FFT_MAX_PRIME) dbFatalf("fft: length %d has the prime factor %d, above %d", n, factors[i], FFT_MAX_PRIME);
  }
  permute(n, factors, count, reIn, imIn, reOut, imOut);
  int m = 1;
  for (int i = 0; i < count; ++i) {
    twiddleTransf(n, m, factors[i], reOut, imOut);
    m *= factors[i];
  }
}

int Initdct(float* table, int n) {
  if (n < 8 || n > 512 || n % 8 != 0) return -1;
  const int quarter = n / 4;
  for (int k = 0; k < quarter; ++k) {
    const double angle = 2.0 * kPi * (k + 0.125) / n;
    table[k] = static_cast<float>(std::sin(angle));
    table[quarter + k] = static_cast<float>(std::cos(angle));
  }
  return 0;
}

// The inverse transform is the odd-odd cosine transform of length n/2, c[j], unfolded by its
// symmetries (c[n - 1 - j] = -c[j], c[j + n] = -c[j]) into n samples starting n/4 in; the
// cosine transform itself is one n/4-point complex FFT of the coefficients paired from both
// ends, turned before and after by the table's angles.
int idct(const float* in, float* out, const float* table, int n) {
  const int half = n / 2, quarter = n / 4;
  const float* sines = table;
  const float* cosines = table + quarter;
  float zr[128], zi[128], yr[128], yi[128];
  for (int k = 0; k < quarter; ++k) {
    const float a = in[2 * k], b = in[half - 1 - 2 * k];
    // (a + i b) e^(-i angle)
    zr[k] = a * cosines[k] + b * sines[k];
    zi[k] = b * cosines[k] - a * sines[k];
  }
  fft(quarter, zr, zi, yr, yi);
  const float scale = static_cast<float>(4.0 / std::sqrt(static_cast<double>(n)));
  float c[256];
  for (int p = 0; p < quarter; ++p) {
    const float re = (yr[p] * cosines[p] + yi[p] * sines[p]) * scale;
    const float im = (yi[p] * cosines[p] - yr[p] * sines[p]) * scale;
    c[2 * p] = re;
    c[half - 1 - 2 * p] = -im;
  }
  for (int j = 0; j < n; ++j) {
    const int m = j + quarter;
    if (m < half) {
      out[j] = c[m];
    } else if (m < n) {
      out[j] = -c[n - 1 - m];
    } else {
      out[j] = -c[m - n];
    }
  }
  return 0;
}
