#pragma once
// The streamed codec's transforms: a mixed-radix complex FFT (radices 10, 8, 5, 4, 3, 2 and odd
// primes up to 37) and the inverse transform of one sub-block built on it, computed through an
// FFT of a quarter of its length.
//
// Scratch space lives on the stack, so any thread may call these at once.

/// The largest prime factor fft accepts; a length with a larger one is a broken invariant of the
/// caller (the codec only asks for 32, 64 and 128).
inline constexpr int FFT_MAX_PRIME = 37;

/// Unnormalised forward DFT of n points, out of place: Y[k] = sum_j x[j] e^(-2 pi i jk / n), with
/// separate real and imaginary arrays. n from 1; any prime factor above FFT_MAX_PRIME is fatal.
void fft(int n, const float* reIn, const float* imIn, float* reOut, float* imOut);

/// Builds the transform table of length n (a multiple of 8, at most 512): n/4 values
/// sin(2 pi (k + 1/8) / n), then n/4 values cos(2 pi (k + 1/8) / n). 0, or -1 for a length it
/// cannot build.
int Initdct(float* table, int n);

/// The inverse transform of n/2 coefficients into n samples:
///   y[j] = (4 / sqrt(n)) sum_k X[k] cos((2 pi / n) (j + n/4 + 1/2) (k + 1/2)),
/// through an n/4-point fft; table is the one Initdct built for n. 0.
int idct(const float* in, float* out, const float* table, int n);
