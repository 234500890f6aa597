#pragma once
// Patches and samples: a patch is a playable sound event (its settings and a weighted list of
// samples), a sample one sound file with its loop data. The host derives its classes from the
// bases here and fills them (soundhost.h); the engine hands out use-counted references to
// them, PatchID and SampleID, whose records it owns (seinterface.h frees records whose use
// count is 0 when it flushes). A record still referenced when the engine goes is handed over
// to its references: the last one to go frees it.
//
// Main thread, but for the use counts (atomic); nothing here reports or is fatal.

#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include "sound/soundparams.h"

class SampleBase;
class PatchBase;

/// A use-counted reference to an engine record (a struct with a useCount): copies share the
/// record and count themselves in it. The engine owns and frees the records, but for those it
/// marks orphaned when it shuts down while they are referenced: the last reference frees
/// those. The count is atomic: the engine's timer threads copy and drop references while the
/// main thread does.
template <class Info>
class UseCountedRef {
 public:
  UseCountedRef() = default;
  explicit UseCountedRef(Info* info) : m_info(info) { acquire(); }
  UseCountedRef(const UseCountedRef& other) : m_info(other.m_info) { acquire(); }
  UseCountedRef& operator=(const UseCountedRef& other) {
    if (m_info != other.m_info) {
      release();
      m_info = other.m_info;
      acquire();
    }
    return *this;
  }
  ~UseCountedRef() { release(); }
  Info* get() const { return m_info; }

 private:
  void acquire() {
    if (m_info != nullptr) ++m_info->useCount;
  }
  void release() {
    if (m_info != nullptr && --m_info->useCount == 0 && m_info->orphaned) delete m_info;
    m_info = nullptr;
  }
  Info* m_info = nullptr;
};

/// A shared reference to a loaded sample, with its place in a patch.
class SampleID {
 public:
  struct Info {
    SampleBase* sample = nullptr;
    std::atomic<long> useCount = 0;
    std::string fileName;
    /// Set by the engine as it goes while references remain (then sample is null).
    bool orphaned = false;
  };

  /// The invalid reference: no info, index 0, weight 5, position 0.
  SampleID() = default;
  /// A new info over sample with use count 1.
  SampleID(const char* fileName, SampleBase* sample);

  /// Equal when both share one info (the other fields are not compared).
  bool operator==(const SampleID& other) const { return GetInfo() == other.GetInfo(); }
  bool operator!=(const SampleID& other) const { return GetInfo() != other.GetInfo(); }
  bool IsValid() const { return GetInfo() != nullptr; }
  /// The sample (null for the invalid reference).
  SampleBase* operator->() const { return IsValid() ? GetInfo()->sample : nullptr; }
  /// The info's file name ("" for the invalid reference).
  const char* GetFileName() const { return IsValid() ? GetInfo()->fileName.c_str() : ""; }
  Info* GetInfo() const { return m_info.get(); }

  /// Has the engine load the sample file onto this reference; the file's rate, bits, channels
  /// and codec bits per frame come back. Invalid afterwards when the load failed.
  void Load(const char* fileName, long destination, bool streamed, long& rate, short& bits, long& channels,
            long& codecBits);

  static const SampleID ID_Invalid;

  int m_index = 0;
  long m_weight = 5;
  long m_position = 0;

 private:
  UseCountedRef<Info> m_info;
};

/// A shared reference to a loaded patch.
class PatchID {
 public:
  struct Info {
    std::string fileName;
    PatchBase* patch = nullptr;
    std::atomic<long> useCount = 0;
    /// Set by the engine as it goes while references remain (then patch is null).
    bool orphaned = false;
  };

  PatchID() = default;
  /// A new info over patch with use count 1.
  PatchID(const char* fileName, PatchBase* patch);
  /// A reference sharing info (use count + 1; null is the invalid reference).
  explicit PatchID(Info* info) : m_info(info) {}

  bool operator==(const PatchID& other) const { return GetInfo() == other.GetInfo(); }
  bool IsValid() const { return GetInfo() != nullptr && GetInfo()->patch != nullptr; }
  PatchBase* operator->() const { return GetInfo() != nullptr ? GetInfo()->patch : nullptr; }
  const char* GetFileName() const { return GetInfo() != nullptr ? GetInfo()->fileName.c_str() : ""; }
  Info* GetInfo() const { return m_info.get(); }
  /// Has the engine load (or share) the patch of fileName; invalid when that fails.
  void Load(const char* fileName);

  static const PatchID ID_Invalid;

 private:
  UseCountedRef<Info> m_info;
};

/// The loaded patches, kept sorted by file name (byte-wise).
class sePatchInfoList : public std::vector<PatchID::Info*> {
 public:
  /// The entry whose name equals name exactly, or end().
  iterator find(const char* name);
  void push_back(PatchID::Info* info);
  iterator erase(iterator first, iterator last);

 private:
  void sortByName();
};

/// The base of every patch. The fields are the engine's to read as it plays.
class PatchBase {
 public:
  PatchBase();
  virtual ~PatchBase() = default;
  PatchBase(const PatchBase&) = delete;
  PatchBase& operator=(const PatchBase&) = delete;
  /// Writes the patch under name; false when the kind cannot be saved.
  virtual bool Save(const char* name) const = 0;
  /// Fills the patch from name; false when it is no patch.
  virtual bool Open(const char* name) = 0;

  /// Loads a sample with the patch's destination and streaming and appends it (also when the
  /// load failed), adding weight to the total. The file's format comes back.
  SampleID AddSample(const char* fileName, long position, long weight, int index, long& rate, short& bits,
                     long& channels, long& codecBits);
  /// Removes the first sample equal to sample and its weight; false when there is none.
  bool RemoveSample(const SampleID& sample);
  long GetSampleTotal() const { return static_cast<long>(m_samples.size()); }
  /// The first sample whose index (negative counting as 0) equals index; invalid when none.
  SampleID GetSample(int index) const;
  /// Steps through the samples on the patch's one cursor: an invalid previous starts at the
  /// first, any other moves on by one; invalid past the end.
  SampleID GetSample(const SampleID& previous);

  static constexpr float kNeverPlayed = -std::numeric_limits<float>::infinity();

  long m_destination = 1;
  long m_priority = 50;
  bool m_is3D = true;
  float m_doppler = 0.0f;
  float m_reverbLevel = 0.0f;
  float m_minDistance = 10.0f;
  float m_maxDistance = 150.0f;
  float m_maxDistanceSq = 22500.0f;
  float m_coneInnerAngle = 360.0f;
  float m_coneOuterAngle = 360.0f;
  float m_coneOutsideVolume = 1.0f;
  short m_type3D = 8;
  short m_playlistMode = 1;
  unsigned char m_maxPolyphony = 2;
  unsigned char m_activePlays = 0;
  long m_lastChosenIndex = 0;
  long m_totalWeight = 0;
  /// The sound clock's time of the last start; kNeverPlayed before the first.
  float m_lastPlayTime = kNeverPlayed;
  std::vector<SampleID> m_samples;
  long m_cursor = 0;
  bool m_streamed = false;
  float m_volume = 1.0f;
  float m_volumeRandBound = -1.0f;
  long m_frequency = 22050;
  long m_frequencyRandBound = -1;
  short m_channels = 1;
  short m_bitsPerSample = 16;
  long m_sampleRate = 22050;
  long m_codecBitsPerFrame = 0;
  float m_cardiodScale = 0.0f;
  long m_cardiodLowFreq = 0;
  long m_cardiodHighFreq = 0;
  float m_silenceBreak = 0.0f;
  float m_silenceRandom = 0.0f;
  SoundParams::EnvelopePoint m_envelope[SoundParams::kEnvelopePoints];
  SoundParams::EffectContainer m_effects;
};

/// The base of every sample.
class SampleBase {
 public:
  SampleBase() = default;
  virtual ~SampleBase() = default;
  SampleBase(const SampleBase&) = delete;
  SampleBase& operator=(const SampleBase&) = delete;
  virtual bool Save(const char* name) const = 0;
  virtual bool Open(const char* name) = 0;

  bool m_looping = false;
  long m_loopCount = 1;
  long m_loopCountRandBound = 0;
  long m_loopStart = 0;
  long m_loopEnd = -1;
  long m_dataOffset = 0;
  long m_dataSize = 0;
  std::string m_fileName;
  long m_startOffset = 0;
  void* m_data = nullptr;
};
