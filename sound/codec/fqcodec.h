#pragma once
// The streamed-audio codec: coded blocks become transform coefficients, every per-sound effect
// and the mix work on coefficients, and one synthesis per output channel and block turns the mix
// into 16-bit samples. Plain functions over global tables, as the device's mixer calls them.
//
// A coded block of one audio channel holds two coefficient sets, A and B, the spectra of two
// windowed sub-blocks of N samples overlapping by half (N = 256 at 22050 Hz), so a block yields
// N new samples. Coefficient arrays hold 256 floats; the processing functions touch the first
// nBSize of them.
//
// Blocks are outside input: fqDequantBlock never reads a byte at or past the block's end or the
// byte limit it is given. The tables are built once (fqInitDequant, fqDecBlock in its
// initialising mode) before the mixer runs; afterwards one thread calls the codec.

#include <cstdint>
#include <vector>

/// Quantiser step of each class, 10^(c+1) / (2^(c+1) - 1) in single precision.
extern float aSDBlock[6];
/// The 27 edges of the 26 class bands over coefficient indices.
extern const uint16_t aCBBlock[27];
/// The ten edges of the nine octave bands of the equaliser.
extern const int32_t aEQBlock[10];
/// Synthesis windows sin(pi j / N) for N = 128, 256 and 512.
extern float aWHBlock[128];
extern float aWBlock[256];
extern float aWDBlock[512];
/// Transform tables (Initdct) for N = 128, 256 and 512.
extern float aCHBlock[64];
extern float aCBlock[128];
extern float aCDBlock[256];
/// The number of coefficients processed (fqSize); 256 at start.
extern int nBSize;
/// The effects' random source: a non-negative number per call, rrand by default.
extern int (*pRandF)();

/// The bytes the device lets one block occupy.
inline constexpr int FQ_BLOCK_BYTE_LIMIT = 260;
/// Coefficients per array and floats per output and overlap buffer.
inline constexpr int FQ_COEFFICIENTS = 256;
inline constexpr int FQ_BLOCK_SAMPLES = 512;
/// Data and output rate classes: below 22050 Hz, exactly 22050 Hz (anything else is above).
inline constexpr int FQ_RATE_LOW = 4;
inline constexpr int FQ_RATE_22050 = 2;
/// Milliseconds one block of 256 samples lasts at 22050 Hz.
inline constexpr float FQ_BLOCK_MS = 11.609978f;
/// Hz per coefficient of a 256-point transform at 22050 Hz.
inline constexpr float FQ_HZ_PER_BIN = 86.13281f;

/// The effect settings of one sound, filled by the device from the sound's parameters.
struct fqEffectState {
  uint32_t counter = 0;        ///< blocks so far; the tone and break-up effects read it
  uint32_t lowBin = 0;         ///< first coefficient of the effect band
  uint32_t highBin = 0;        ///< end of the effect band, exclusive
  uint32_t toneLowBin = 0;
  uint32_t toneHighBin = 0;
  uint32_t toneDuration = 0;   ///< counter steps of tone per cycle
  uint32_t toneMute = 0;       ///< counter steps without tone per cycle
  uint32_t toneCount = 0;      ///< steps of the tone's sweep
  uint32_t breakMaxRate = 0;
  uint32_t breakMaxDuration = 0;
  uint32_t noiseMaxRate = 0;      ///< kept, read by no effect
  uint32_t noiseMaxDuration = 0;  ///< kept, read by no effect
  float scaleLevel = 1.0f;        ///< kept, read by no effect
  float noiseLevel = 0.0f;
  float toneLevel = 0.0f;
  float limiterLevel = 1.0f;
  float pitchShift = 1.0f;
  uint32_t spare = 0;
};

/// Fills aSDBlock. 0.
int fqInitDequant();
/// nBSize = min(count, 256). 0.
int fqSize(int count);

/// A sign-and-magnitude field of width bits at bit position of block (bytes bytes long; bytes
/// past it read as 0): the negated lower width-1 bits when the top bit is set. Widths outside 1
/// to 24 read 0.
int fqSUnpack(int width, int position, const uint8_t* block, int bytes);

/// Decodes one block into A and B (256 floats each), updating the channel's class table (256
/// bytes). bits is the block's size in bits, byteLimit the bytes that may be read from block.
/// Reading stops at the block's last bit; coefficients at or above coefficientLimit, and values
/// of classes 6 and 7, are read and dropped. A block that does not lie whole within byteLimit
/// (a truncated last block) decodes as silence and answers -1; otherwise 0.
int fqDequantBlock(const uint8_t* block, float* A, float* B, uint8_t* classes, int byteLimit, int bits,
                   int coefficientLimit);

/// Data rate class 0: initialising mode (clears overlap, builds the windows and transform
/// tables; -1 when a table cannot be built). Otherwise synthesises one block from A and B into
/// output (512 floats) with the transform the pair of rate classes picks. 0.
int fqDecBlock(const float* A, const float* B, float* output, float* overlap, int dataClass, int outputClass);
/// The synthesis of one block with transform length N: output[0 .. N-1] are its samples, one
/// sub-block behind the coded data; overlap (512 floats) carries over to the next block.
int fqDecOver(const float* A, const float* B, float* output, float* overlap, const float* table, const float* window,
              int n);

/// 16-bit interleaved stereo from the left and right samples (512 each; right ignored for one
/// channel): the first output's length/2 frames, then the second's. -1 when they ask for more
/// than 512 frames (after writing 512); otherwise 0.
int fqWriteTBlock(const float* left, const float* right, int channels, int16_t* first, int firstLength,
                  int16_t* second, int secondLength);

/// One 16-bit sample from a synthesised value: (int)(0.5 + x) toward zero, limited to -32768 ...
/// 32767.
int16_t fqSample(float x);

/// The octave equaliser over nBSize coefficients: gain 0 clears a band, 1 leaves it.
int fqEqualize(float* coefficients, const float* gains);
/// accumulator += gain * coefficients over nBSize.
int fqMix(float* accumulator, const float* coefficients, float gain);
/// Resamples the spectrum by factor (above 1 lowers the pitch).
int fqPitchShift(float* coefficients, float factor);
/// The feedback echo through line (length floats, slots of 256, position in floats). Null
/// coefficients initialise the line (-1 when shorter than 256 floats).
int fqDelay(float* coefficients, float gain, int delayMs, float* line, int length, int* position);
/// The equaliser band, 0 to 9, of a frequency in Hz.
int fqFreqToEQBand(float frequency);

/// The six sound effects, over the effect band of state.
int fqPitchShiftE(float* coefficients, fqEffectState& state);
int fqAddToneE(float* coefficients, fqEffectState& state);
int fqAddBreakE(float* coefficients, fqEffectState& state);
int fqAddNoiseE(float* coefficients, fqEffectState& state);
int fqLimitE(float* coefficients, fqEffectState& state);
int fqFilterE(float* coefficients, fqEffectState& state);

/// The default random source: the C standard's example generator with a sequence of the
/// codec's own, 0 to 32767.
int rrand();
/// Restarts rrand's sequence (and forgets the noise effect's cached value), so effects repeat.
void fqSeedRand(uint32_t seed);

/// Writes blocks as fqDequantBlock reads them: fields least significant bit first, packed into
/// little-endian bytes (for the encoder and for hand-made blocks).
class FqBitWriter {
 public:
  /// Appends the low width bits of value (width 0 to 24).
  void Put(uint32_t value, int width);
  /// Bits written so far.
  int Bits() const { return m_bits; }
  /// The bytes, the last one padded with zero bits.
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  int m_bits = 0;
};
