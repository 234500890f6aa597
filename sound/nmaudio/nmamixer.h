#pragma once
// The mixer's pure pieces, shared by its pass and its tests.

/// The cardioid table entry i (0 ... 180): max(cos((180 - i) degrees) + 1, 0.23).
float nmaCardioidTable(int i);

/// The nine equaliser gains of a sound facing facingAngle degrees away from the listener, with
/// the cardioid scale and the band range [lowBand, highBand): a sound that faces the listener
/// loses its low bands and gains its high ones, one that faces away the reverse; the bands
/// between blend linearly.
void nmaCardioidGains(unsigned facingAngle, float scale, int lowBand, int highBand, float* gains);
