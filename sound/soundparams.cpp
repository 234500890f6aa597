/*
 * Holds the tables that describe each sound parameter: its key, kind, range, special value and the
 * SoundParams member it is stored in. The parameter loader walks the description table row by row
 * and uses getSpecialVal and getRange to turn a row's enum values into numbers, and
 * soundParamEqual compares two sets through the same rows. The range and special tables are
 * indexed directly by their enums, so their order must follow the enum order. The asserts at the
 * top pin the memory layout.
 */
#include "sound/soundparams.h"

#include <cstddef>
#include <cstring>

// The layout the engine and the devices read: 28 scalars of 32 bits, then the envelope and the effects.
static_assert(offsetof(SoundParams, envelope) == 28 * 4);
// Four scalars and eight equalizer bands make 12 words, 48 bytes.
static_assert(sizeof(SoundParams::EnvelopePoint) == 12 * 4);
// Eleven integers, five floats and one 12-word point make 28 words, 112 bytes. A new field in
// either struct trips these asserts.
static_assert(sizeof(SoundParams::EffectContainer) == 28 * 4);

namespace {

// Doubles hold integer limits such as 1000000 exactly as well as fractions, so one table serves
// both value types.
struct Range {
  double minimum;
  double maximum;
};

// By RangeType; 19 is not a range and reads as none.
constexpr Range kRanges[] = {
    {1, 100},      {0, 6},    {0.01, 1}, {0, 100000}, {0, 4}, {0, 4}, {1, 2},   {1, 10},  {0, 1000000}, {1, 1000000},
    {0, 3},        {0, 1},    {0, 1},    {0, 360},    {0, 1}, {0, 500}, {0, 2}, {0, 100}, {0, 1},       {0, 0},
    {0, 0},
};

// By SpecialValues; 7 has no value and reads as none.
constexpr double kSpecialValues[] = {-1, -1, 0, -1, 0, 1, -1, 0, 0};

// The enum is used as a plain index, and the assert catches a value added to the enum without an
// entry here.
const Range& rangeOf(SoundParams::RangeType which) {
  dbAssert(which >= 0 && static_cast<std::size_t>(which) < std::size(kRanges));
  return kRanges[which];
}

double specialOf(SoundParams::SpecialValues which) {
  dbAssert(which >= 0 && static_cast<std::size_t>(which) < std::size(kSpecialValues));
  return kSpecialValues[which];
}

}  // namespace

// Floats are compared exactly, so the smallest difference in a point counts as a change.
bool SoundParams::EnvelopePoint::operator==(const EnvelopePoint& other) const {
  if (distance != other.distance || volume != other.volume || reverb != other.reverb || duration != other.duration)
    return false;
  for (int i = 0; i < kEqualizerBands; ++i)
    if (equalizer[i] != other.equalizer[i]) return false;
  return true;
}

bool SoundParams::EffectContainer::operator==(const EffectContainer& other) const {
  return filterMinFreq == other.filterMinFreq && filterMaxFreq == other.filterMaxFreq &&
         toneMinFreq == other.toneMinFreq && toneMaxFreq == other.toneMaxFreq && toneDuration == other.toneDuration &&
         toneMute == other.toneMute && toneCount == other.toneCount && breakMaxRate == other.breakMaxRate &&
         breakMaxDur == other.breakMaxDur && noiseMaxRate == other.noiseMaxRate && noiseMaxDur == other.noiseMaxDur &&
         scaleLevel == other.scaleLevel && noiseLevel == other.noiseLevel && toneLevel == other.toneLevel &&
         limiterLevel == other.limiterLevel && pitchShift == other.pitchShift && point == other.point;
}

// Effects count as present once a field differs from a default-built container; one left entirely
// at defaults counts as none.
bool SoundParams::EffectContainer::EffectsAreValid() const { return !(*this == EffectContainer{}); }

SoundParams::SoundParams() {
  // The default points lie at increasing distances, 1000 apart: 0, 1000, 2000 and so on.
  for (int i = 0; i < kEnvelopePoints; ++i) envelope[i].distance = 1000.0f * static_cast<float>(i);
}

template <class T>
T SoundParams::getSpecialVal(SpecialValues which) {
  return static_cast<T>(specialOf(which));
}

template <class T>
void SoundParams::getRange(RangeType which, T& minimum, T& maximum) {
  const Range& range = rangeOf(which);
  // For int32_t a fractional limit is truncated: 0.01 to 1 becomes 0 to 1.
  minimum = static_cast<T>(range.minimum);
  maximum = static_cast<T>(range.maximum);
}

// The template bodies are in this source file, so other files can link to just the types
// instantiated here. Using another type needs a line of its own.
template int32_t SoundParams::getSpecialVal<int32_t>(SpecialValues);
template float SoundParams::getSpecialVal<float>(SpecialValues);
template void SoundParams::getRange<int32_t>(RangeType, int32_t&, int32_t&);
template void SoundParams::getRange<float>(RangeType, float&, float&);

// Each macro fills the member pointer that matches its kind and sets the other to null. An integer
// row must therefore go through SP_INT and a float row through SP_FLOAT.
#define SP_INT(kind, key, type, range, special, field) \
  {SoundParams::kind, key, SoundParams::type, SoundParams::range, SoundParams::special, &SoundParams::field, nullptr}
#define SP_FLOAT(key, type, range, special, field) \
  {SoundParams::VK_Float, key, SoundParams::type, SoundParams::range, SoundParams::special, nullptr, &SoundParams::field}

// Readers pick the member pointer by kind without testing it for null, so kind and pointer must
// agree. The envelope and effects rows have neither pointer because their kinds are handled by
// code of their own. More rows than kSoundParamDescCount do not compile, but fewer would leave
// zeroed rows at the end, so the count must change with the table.
const SoundParamDesc SoundParamManager_ParamDescTable[kSoundParamDescCount] = {
    SP_INT(VK_Integer, "priority", PRM_Priority, RT_Priority, SV_None, priority),
    SP_INT(VK_Enum, "compression", PRM_Compression, RT_Compression, SV_None, compression),
    SP_FLOAT("volume", PRM_Volume, RT_Volume, SV_None, volume),
    SP_FLOAT("volumeRand", PRM_VolumeRand, RT_Volume, SV_NoVolumeRandom, volumeRand),
    SP_INT(VK_Integer, "frequency", PRM_Frequency, RT_Frequency, SV_FreqFromSource, frequency),
    SP_INT(VK_Integer, "frequencyRand", PRM_FrequencyRand, RT_Frequency, SV_NoFrequencyRand, frequencyRand),
    SP_INT(VK_Enum, "destination", PRM_Destination, RT_Destination, SV_None, destination),
    SP_INT(VK_Enum, "patch", PRM_Patch, RT_Patch, SV_None, patch),
    SP_INT(VK_Integer, "numChannels", PRM_NumChannels, RT_NumChannels, SV_None, numChannels),
    SP_INT(VK_Integer, "maxPolyphony", PRM_MaxPolyphony, RT_MaxPolyphony, SV_None, maxPolyphony),
    SP_INT(VK_Integer, "loopStart", PRM_LoopStart, RT_LoopPosition, SV_None, loopStart),
    SP_INT(VK_Integer, "loopEnd", PRM_LoopEnd, RT_LoopPosition, SV_LoopEndAtSrcEnd, loopEnd),
    SP_INT(VK_Integer, "startOffset", PRM_StartOffset, RT_LoopPosition, SV_None, startOffset),
    SP_INT(VK_Integer, "loopCount", PRM_LoopCount, RT_LoopCount, SV_LoopForever, loopCount),
    SP_INT(VK_Integer, "loopCountRand", PRM_LoopCountRand, RT_LoopCount, SV_NoLoopCountRand, loopCountRand),
    SP_INT(VK_Enum, "type3D", PRM_Type3D, RT_Type3D, SV_None, type3D),
    SP_FLOAT("doppler", PRM_Doppler, RT_Doppler, SV_None, doppler),
    SP_FLOAT("coneMin", PRM_ConeMin, RT_Cone, SV_None, coneMin),
    SP_FLOAT("coneMax", PRM_ConeMax, RT_Cone, SV_None, coneMax),
    SP_FLOAT("cardiodScale", PRM_CardiodScale, RT_CardiodScale, SV_None, cardiodScale),
    SP_INT(VK_Integer, "cardiodLowFreq", PRM_CardiodLowFreq, RT_Frequency, SV_None, cardiodLowFreq),
    SP_INT(VK_Integer, "cardiodHighFreq", PRM_CardiodHighFreq, RT_Frequency, SV_None, cardiodHighFreq),
    SP_INT(VK_Integer, "container", PRM_Container, RT_Container, SV_None, container),
    SP_INT(VK_Integer, "playlist", PRM_Playlist, RT_Playlist, SV_None, playlist),
    SP_INT(VK_Integer, "randContainer", PRM_RandContainer, RT_Flag, SV_None, randContainer),
    SP_INT(VK_Integer, "loopingPlaylist", PRM_LoopingPlaylist, RT_Flag, SV_None, loopingPlaylist),
    SP_FLOAT("silenceBreak", PRM_SilenceBreak, RT_Silence, SV_None, silenceBreak),
    SP_FLOAT("silenceRandom", PRM_SilenceRandom, RT_Silence, SV_None, silenceRandom),
    {SoundParams::VK_Envelope, "envelope", SoundParams::PRM_Envelope, SoundParams::RT_None, SoundParams::SV_None,
     nullptr, nullptr},
    {SoundParams::VK_Effects, "effects", SoundParams::PRM_Effects, SoundParams::RT_None, SoundParams::SV_None,
     nullptr, nullptr},
};

#undef SP_INT
#undef SP_FLOAT

// Compares the one parameter the row describes. GetInfo calls it for each row to find what a file
// with old keys changed against its folder.
bool soundParamEqual(const SoundParamDesc& desc, const SoundParams& a, const SoundParams& b) {
  switch (desc.kind) {
    case SoundParams::VK_Enum:
    case SoundParams::VK_Integer:
      return a.*desc.intField == b.*desc.intField;
    case SoundParams::VK_Float:
      return a.*desc.floatField == b.*desc.floatField;
    case SoundParams::VK_Envelope:
      return a.envelope[0] == b.envelope[0];
    case SoundParams::VK_Effects:
      return a.effects == b.effects;
  }
  dbAssert(!"value kind outside the description table");
  return true;
}
