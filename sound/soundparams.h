#pragma once
// SoundParams: the parameters of one sound (or sound folder) as its parameter files give them,
// and the description table that says how each is read from a file: its value kind, Lua key,
// range and special value.
//
// Plain values: nothing here reads files or reports. A lookup outside the tables (a value
// kind above 4, a parameter type of 30 or more) is a program error and asserts; no data
// reaches those paths.

#include <cstddef>
#include <cstdint>

#include "core/containers/bitset_fixed.h"
#include "core/debug.h"

/// A fixed set of bits addressed by an enumeration below N.
template <class E, std::size_t N>
class TypedBitSet {
 public:
  static constexpr std::size_t bits = N;
  /// Adds (or removes) e; e must lie below N.
  void set(E e, bool value = true) {
    dbAssert(static_cast<std::size_t>(e) < N);
    m_bits.set(static_cast<std::size_t>(e), value);
  }
  /// Whether e is in the set; e must lie below N.
  bool test(E e) const {
    dbAssert(static_cast<std::size_t>(e) < N);
    return m_bits.test(static_cast<std::size_t>(e));
  }
  /// Empties the set.
  void reset() { m_bits = bitset_fixed<N>{}; }
  /// Whether no bit is set.
  bool none() const {
    for (std::size_t w = 0; w < (N + 31) / 32; ++w)
      if (m_bits.word(w) != 0) return false;
    return true;
  }

 private:
  bitset_fixed<N> m_bits;
};

class SoundParams {
 public:
  /// The parameters by number; the scalars lie in this order, the envelope and the effects after them.
  enum ParamType : int32_t {
    PRM_Priority = 0,
    PRM_Compression,
    PRM_Volume,
    PRM_VolumeRand,
    PRM_Frequency,
    PRM_FrequencyRand,
    PRM_Destination,
    PRM_Patch,
    PRM_NumChannels,
    PRM_MaxPolyphony,
    PRM_LoopStart,
    PRM_LoopEnd,
    PRM_StartOffset,
    PRM_LoopCount,
    PRM_LoopCountRand,
    PRM_Type3D,
    PRM_Doppler,
    PRM_ConeMin,
    PRM_ConeMax,
    PRM_Envelope,
    PRM_Effects,
    PRM_CardiodScale,
    PRM_CardiodLowFreq,
    PRM_CardiodHighFreq,
    PRM_Container,
    PRM_Playlist,
    PRM_RandContainer,
    PRM_LoopingPlaylist,
    PRM_SilenceBreak,
    PRM_SilenceRandom,
    PRM_Count
  };

  /// The ranges values are clamped to (RT_None: no range, 0 to 0).
  enum RangeType : int32_t {
    RT_Priority = 0,      // 1 to 100
    RT_Compression,       // 0 to 6
    RT_Volume,            // 0.01 to 1
    RT_Frequency,         // 0 to 100000
    RT_Destination,       // 0 to 4
    RT_Patch,             // 0 to 4
    RT_NumChannels,       // 1 to 2
    RT_MaxPolyphony,      // 1 to 10
    RT_LoopPosition,      // 0 to 1000000
    RT_LoopCount,         // 1 to 1000000
    RT_Type3D,            // 0 to 3
    RT_Doppler,           // 0 to 1
    RT_Container,         // 0 to 1
    RT_Cone,              // 0 to 360
    RT_Playlist,          // 0 to 1
    RT_Distance,          // 0 to 500
    RT_CardiodScale,      // 0 to 2
    RT_Silence,           // 0 to 100
    RT_Flag,              // 0 to 1
    RT_None = 20,
  };

  /// Values stored as they are, outside their parameter's range (SV_None's value, 0, too).
  enum SpecialValues : int32_t {
    SV_NoVolumeRandom = 0,  // -1
    SV_FreqFromSource = 1,  // -1
    SV_NoFrequencyRand = 2,  // 0
    SV_LoopEndAtSrcEnd = 3,  // -1
    SV_LoopForever = 4,  // 0
    // 5 has no name; its value is 1.
    SV_NoLoopCountRand = 6,  // -1
    SV_None = 8,  // 0
  };

  /// How a parameter is read: 0 enumeration (an integer), 1 integer (a number, truncated),
  /// 2 float, 3 envelope, 4 effects.
  enum ValueKind : int32_t { VK_Enum = 0, VK_Integer, VK_Float, VK_Envelope, VK_Effects };

  static constexpr int kEnvelopePoints = 5;
  static constexpr int kEqualizerBands = 8;

  /// One point of the distance envelope.
  struct EnvelopePoint {
    float distance = 0.0f;
    float volume = 1.0f;
    float reverb = 0.0f;
    int32_t duration = 0;
    float equalizer[kEqualizerBands] = {1, 1, 1, 1, 1, 1, 1, 1};

    bool operator==(const EnvelopePoint& other) const;
  };

  /// The effect settings of a sound (28 values).
  struct EffectContainer {
    int32_t filterMinFreq = -1;
    int32_t filterMaxFreq = -1;
    int32_t toneMinFreq = -1;
    int32_t toneMaxFreq = -1;
    int32_t toneDuration = 0;
    int32_t toneMute = 0;
    int32_t toneCount = 0;
    int32_t breakMaxRate = 0;
    int32_t breakMaxDur = 0;
    int32_t noiseMaxRate = 0;
    int32_t noiseMaxDur = 0;
    float scaleLevel = 1.0f;
    float noiseLevel = 0.0f;
    float toneLevel = 0.0f;
    float limiterLevel = 1.0f;
    float pitchShift = 1.0f;
    EnvelopePoint point;

    /// True when any value differs from its default: the effects do something.
    bool EffectsAreValid() const;
    bool operator==(const EffectContainer& other) const;
  };

  SoundParams();

  // The 28 scalars in the order of their types (0 to 18, then 21 to 29).
  int32_t priority = 1;
  int32_t compression = 0;
  float volume = 1.0f;
  float volumeRand = -1.0f;
  int32_t frequency = -1;
  int32_t frequencyRand = 0;
  int32_t destination = 1;
  int32_t patch = 1;
  int32_t numChannels = 1;
  int32_t maxPolyphony = 1;
  int32_t loopStart = 0;
  int32_t loopEnd = -1;
  int32_t startOffset = 0;
  int32_t loopCount = 0;
  int32_t loopCountRand = -1;
  int32_t type3D = 0;
  float doppler = 0.0f;
  float coneMin = 0.0f;
  float coneMax = 0.0f;
  float cardiodScale = 0.0f;
  int32_t cardiodLowFreq = -1;
  int32_t cardiodHighFreq = -1;
  int32_t container = 0;
  int32_t playlist = 0;
  int32_t randContainer = 0;
  int32_t loopingPlaylist = 0;
  float silenceBreak = 0.0f;
  float silenceRandom = 0.0f;
  EnvelopePoint envelope[kEnvelopePoints];
  EffectContainer effects;

  /// The special value as T: int32_t (truncated) or float.
  template <class T>
  static T getSpecialVal(SpecialValues which);
  /// The range's minimum and maximum as T: int32_t (truncated) or float.
  template <class T>
  static void getRange(RangeType which, T& minimum, T& maximum);
};

/// The set of parameters a file set.
using SoundParamSet = TypedBitSet<SoundParams::ParamType, SoundParams::PRM_Count>;

/// One row of the description table.
struct SoundParamDesc {
  SoundParams::ValueKind kind;
  const char* key;
  SoundParams::ParamType type;
  SoundParams::RangeType range;
  SoundParams::SpecialValues special;
  // Where the value lives: exactly one is set for the scalar kinds, none for the envelope and the effects.
  int32_t SoundParams::*intField;
  float SoundParams::*floatField;
};

/// The 30 rows, in the order of the scalars' layout, then the envelope and the effects.
inline constexpr int kSoundParamDescCount = 30;
extern const SoundParamDesc SoundParamManager_ParamDescTable[kSoundParamDescCount];

/// Whether the parameter of row desc is equal in a and b (the envelope compares its first
/// point only, as the old files' change tracking does).
bool soundParamEqual(const SoundParamDesc& desc, const SoundParams& a, const SoundParams& b);
