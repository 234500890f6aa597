/*
 * Answers the sound engine's calls and turns names of the sound tree into patches and samples.
 * File calls share one table of streams: FileOpen hands out a slot number plus one, and the other
 * calls look it up again through Data::stream, holding the lock throughout. PatchCreate runs
 * VR2Patch::Open, which copies the parameters first, because the destination they give decides
 * which files may become samples. Random numbers and time go through replaceable function
 * pointers, each with a fallback while none is set.
 */
#include "sound/soundhost.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/mempool.h"
#include "core/platfile.h"
#include "core/stdrandom.h"
#include "core/strings.h"
#include "sound/soundparammanager.h"

namespace {

std::atomic<SoundRandomSource> s_randomSource{nullptr};
std::atomic<SoundTimeSource> s_timeSource{nullptr};
seInterfaceFuncImpl* s_hostInstance = nullptr;

// The sound's own stream: three draws of the C standard's example generator make 32 bits.
StdRandomSequence s_ownSequence;

// Loads the pointer once, so the test and the call see the same source even if
// soundSetRandomSource runs in between.
uint32_t nextRandom() {
  const SoundRandomSource source = s_randomSource.load(std::memory_order_relaxed);
  return source != nullptr ? source() : soundOwnRandom();
}

// Whether name's extension (after its last ".") is extension, in any case.
bool hasExtension(const char* name, const char* extension) {
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && strimatch(dot + 1, extension);
}

}  // namespace

void soundSetRandomSource(SoundRandomSource source) { s_randomSource.store(source, std::memory_order_relaxed); }

uint32_t soundOwnRandom() {
  const uint32_t a = static_cast<uint32_t>(s_ownSequence.Next());
  const uint32_t b = static_cast<uint32_t>(s_ownSequence.Next());
  const uint32_t c = static_cast<uint32_t>(s_ownSequence.Next());
  // Each draw has 15 bits: a fills bits 17 to 31, b bits 2 to 16, and c overlaps b in bits 2 to
  // 14, so only the two lowest bits come from c alone. The draws are separate statements because
  // the order of evaluation inside one expression is not fixed.
  return (a << 17) ^ (b << 2) ^ c;
}

void soundSetTimeSource(SoundTimeSource source) { s_timeSource.store(source, std::memory_order_relaxed); }

// ---- seInterfaceFuncImpl -------------------------------------------------------------------------

struct seInterfaceFuncImpl::Data {
  MemoryPoolObj pool{"SoundMan", 0};
  Plat::CriticalSection lock;
  // Slot i is handle i + 1; an empty proxy is a free slot.
  std::vector<ByteStreamProxy> streams;

  // The open stream of a handle, or null; call with the lock held.
  ByteStream* stream(unsigned long handle) {
    // Handles run from 1 to streams.size(); 0 is what FileOpen answers on failure. A closed slot
    // passes this test and gives null from its empty proxy, so callers need only one check.
    if (handle == 0 || handle > streams.size()) return nullptr;
    return streams[handle - 1].get();
  }
};

seInterfaceFuncImpl::seInterfaceFuncImpl() : m_data(std::make_unique<Data>()) {}

seInterfaceFuncImpl::~seInterfaceFuncImpl() {
  if (s_hostInstance == this) s_hostInstance = nullptr;
}

seInterfaceFuncImpl* seInterfaceFuncImpl::Instance() { return s_hostInstance; }

void seInterfaceFuncImpl::SetInstance(seInterfaceFuncImpl* instance) { s_hostInstance = instance; }

PatchBase* seInterfaceFuncImpl::PatchCreate(const char* name) {
  if (name == nullptr || hasExtension(name, "pat")) return nullptr;
  auto patch = std::make_unique<VR2Patch>();
  if (!patch->Open(name)) return nullptr;
  return patch.release();
}

void seInterfaceFuncImpl::PatchDestroy(PatchBase* patch) { delete patch; }

bool seInterfaceFuncImpl::PatchSave(const PatchBase* patch, const char* name) {
  return patch != nullptr && patch->Save(name);
}

SampleBase* seInterfaceFuncImpl::SampleCreate(const char* name) {
  if (name == nullptr || hasExtension(name, "smp")) return nullptr;
  VR2Sample* sample = new VR2Sample();
  sample->Open(name);
  return sample;
}

void seInterfaceFuncImpl::SampleDestroy(SampleBase* sample) { delete sample; }

bool seInterfaceFuncImpl::SampleSave(const SampleBase* sample, const char* name) {
  return sample != nullptr && sample->Save(name);
}

unsigned long seInterfaceFuncImpl::FileOpen(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  Plat::CriticalLock hold(m_data->lock);
  ByteStreamProxy stream = FilePath::OpenStream(name, SM_Read);
  if (!stream) return 0;
  std::vector<ByteStreamProxy>& streams = m_data->streams;
  // Handles are reused: with 1, 2 and 3 open, closing 2 makes the next FileOpen answer 2 again.
  // Closed slots are not erased, because that would shift the handles of the streams behind them.
  for (std::size_t slot = 0; slot < streams.size(); ++slot) {
    if (!streams[slot]) {
      streams[slot] = std::move(stream);
      return slot + 1;
    }
  }
  streams.push_back(std::move(stream));
  return streams.size();
}

int seInterfaceFuncImpl::FileClose(unsigned long handle) {
  Plat::CriticalLock hold(m_data->lock);
  if (m_data->stream(handle) == nullptr) return -1;
  m_data->streams[handle - 1].reset();
  return 0;
}

long seInterfaceFuncImpl::FileTell(unsigned long handle) {
  Plat::CriticalLock hold(m_data->lock);
  ByteStream* stream = m_data->stream(handle);
  return stream != nullptr ? static_cast<long>(stream->GetPos()) : -1;
}

int seInterfaceFuncImpl::FileSeek(unsigned long handle, long offset, FileSeekOrigin origin) {
  Plat::CriticalLock hold(m_data->lock);
  ByteStream* stream = m_data->stream(handle);
  if (stream == nullptr) return -1;
  // The result is checked for being negative before the cast to unsigned long below, where -1
  // would turn into a huge position. With a length of 100, SeekEnd and -20 give 80, while -120
  // gives -20 and is refused. A target past the end is left for SetPos to judge.
  long target;
  switch (origin) {
    case SeekStart:
      if (offset < 0) return -1;
      target = offset;
      break;
    case SeekCurrent:
      target = static_cast<long>(stream->GetPos()) + offset;
      if (target < 0) return -1;
      break;
    case SeekEnd:
      if (offset > 0) return -1;
      target = static_cast<long>(stream->GetLen()) + offset;
      if (target < 0) return -1;
      break;
    default:
      return -1;
  }
  return stream->SetPos(static_cast<unsigned long>(target)) ? 0 : -1;
}

unsigned long seInterfaceFuncImpl::FileRead(unsigned long handle, void* buffer, unsigned int count) {
  Plat::CriticalLock hold(m_data->lock);
  ByteStream* stream = m_data->stream(handle);
  if (stream == nullptr || buffer == nullptr) return 0;
  return stream->Read(buffer, count);
}

bool seInterfaceFuncImpl::FileEOF(unsigned long handle) {
  Plat::CriticalLock hold(m_data->lock);
  ByteStream* stream = m_data->stream(handle);
  // A refused handle counts as the end of the file, so a loop that reads until FileEOF stops
  // instead of spinning on reads of 0 bytes.
  return stream == nullptr || stream->GetPos() == stream->GetLen();
}

int seInterfaceFuncImpl::OpenFileCount() {
  Plat::CriticalLock hold(m_data->lock);
  int count = 0;
  for (const ByteStreamProxy& stream : m_data->streams) count += stream ? 1 : 0;
  return count;
}

float seInterfaceFuncImpl::Rand() { return static_cast<float>(static_cast<double>(nextRandom()) / 4294967296.0); }

unsigned long seInterfaceFuncImpl::RandRange(unsigned long low, unsigned long high) {
  // The engine asks for 0 to (total weight - 1): with no weight that range is empty.
  if (high < low) return low;
  // The range includes both ends: low 3 and high 7 span 5 values, and a random 12 gives 3 + 12 % 5
  // = 5. The full range of the type wraps this sum to 0, which is caught before the modulo.
  const unsigned long span = high - low + 1;
  if (span == 0) return low;
  return low + nextRandom() % span;
}

void* seInterfaceFuncImpl::MemAlloc(unsigned int size) { return MemPoolAlloc(m_data->pool.m_pool, size); }

void seInterfaceFuncImpl::MemFree(void* block) {
  if (block != nullptr) MemPoolFree(m_data->pool.m_pool, block);
}

void seInterfaceFuncImpl::DbgPrint(const char*, ...) {}

void seInterfaceFuncImpl::DbgTrace(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // The finished text goes through "%s", so a percent sign in it is not read as a format again.
  dbTracef("%s", text);
}

float seInterfaceFuncImpl::GetTime() {
  const SoundTimeSource source = s_timeSource.load(std::memory_order_relaxed);
  return source != nullptr ? source() : 0.0f;
}

// ---- VR2Patch and VR2Sample ------------------------------------------------------------------

bool VR2Patch::Save(const char*) const { return false; }

bool VR2Patch::Open(const char* name) {
  SoundParamManager* manager = SoundParamManager::Instance();
  if (name == nullptr || manager == nullptr) return false;
  const bool isFolder = FilePath::GetFileType(name, SM_Read) == FILEPATH_TYPE_FOLDER;
  SoundParamManager::SoundInfo info;
  if (!manager->GetInfo(name, isFolder, info)) return false;
  if (isFolder && !info.randSampContainer) return false;

  const SoundParams& params = info.params;
  m_priority = params.priority;
  m_volume = params.volume;
  m_volumeRandBound = params.volumeRand;
  m_frequency = params.frequency;
  m_frequencyRandBound = params.frequencyRand;
  m_doppler = params.doppler;
  m_coneInnerAngle = params.coneMin;
  m_coneOuterAngle = params.coneMax;
  m_maxPolyphony = static_cast<unsigned char>(params.maxPolyphony);
  m_type3D = static_cast<short>(params.type3D);
  m_cardiodScale = params.cardiodScale;
  m_cardiodLowFreq = params.cardiodLowFreq;
  m_cardiodHighFreq = params.cardiodHighFreq;
  m_silenceBreak = params.silenceBreak;
  m_silenceRandom = params.silenceRandom;
  for (int i = 0; i < SoundParams::kEnvelopePoints; ++i) m_envelope[i] = params.envelope[i];
  m_effects = params.effects;
  m_is3D = params.destination == 2;  // DT_3D
  m_reverbLevel = params.envelope[0].reverb;
  // The distances come from two points of the envelope, 1 for the near one and 4 for the far one.
  // The square is kept because SoundManager::PlayPatch compares squared distances and so needs no
  // root.
  m_minDistance = params.envelope[1].distance;
  m_maxDistance = params.envelope[4].distance;
  m_maxDistanceSq = m_maxDistance * m_maxDistance;
  // Must be set before m_destination, which reads it for coded sounds: with compression 2, patch 0
  // or 3 goes to destination 5 and another patch to 4; with compression 0 or 1 the patch number is
  // the destination itself.
  m_streamed = params.patch == 0 || params.patch == 3;  // PT_Stream, PT_StreamPlayList
  // Coded sounds go to the codec's destinations: the streaming one or the mixer's.
  m_destination = params.compression < 2 ? params.patch : (m_streamed ? 5 : 4);
  // No playlist gives 1, a playlist that does not loop 16, a looping one 32 with randContainer set
  // and 8 without; randContainer has no effect unless the playlist loops.
  m_playlistMode = 1;
  if (params.playlist != 0) {
    m_playlistMode = 16;
    if (params.loopingPlaylist != 0) m_playlistMode = params.randContainer != 0 ? 32 : 8;
  }
  m_activePlays = 0;
  m_lastChosenIndex = 0;
  m_lastPlayTime = kNeverPlayed;

  std::vector<std::string> names;
  FilePath::FindState listing;
  char entry[FILEPATH_SIZE];
  if (isFolder) {
    const std::string pattern = std::string(name) + "/*";
    for (bool more = FilePath::FindFirst(pattern.c_str(), entry, &listing); more;
         more = FilePath::FindNext(entry, &listing))
      if (SoundParamManager::IsValidForDest(entry, static_cast<int>(m_destination)))
        names.push_back(std::string(name) + "/" + entry);
  }
  // Reached for plain names and also for a folder that held nothing suited, which then falls back
  // on a file beside it with the folder's name. The first suited file is enough, so the loop stops
  // there.
  if (names.empty()) {
    const std::string pattern = std::string(name) + ".*";
    char alias[FILEPATH_SIZE];
    char folder[FILEPATH_SIZE];
    // The folder search may have used this state, so the new search starts from a fresh one.
    listing = FilePath::FindState{};
    if (FilePath::SplitPath(name, alias, folder, nullptr, nullptr)) {
      for (bool more = FilePath::FindFirst(pattern.c_str(), entry, &listing); more;
           more = FilePath::FindNext(entry, &listing)) {
        if (SoundParamManager::IsValidForDest(entry, static_cast<int>(m_destination))) {
          names.push_back(std::string(alias) + folder + entry);
          break;
        }
      }
    }
  }

  bool haveFormat = false;
  for (const std::string& file : names) {
    long rate = 0;
    short bits = 0;
    long channels = 0;
    long codecBits = 0;
    const SampleID sample =
        AddSample(file.c_str(), 0, 5, static_cast<int>(GetSampleTotal()), rate, bits, channels, codecBits);
    // Clamped before the comparison, so a file at 48000 and one at 44100 count as the same format.
    if (rate < 0 || rate > 44100) rate = 44100;
    // A variant that did not load, or of another format than the first, cannot play in its place.
    if (!sample.IsValid() || (haveFormat && (rate != m_sampleRate || bits != m_bitsPerSample ||
                                             channels != m_channels || codecBits != m_codecBitsPerFrame))) {
      RemoveSample(sample);
      continue;
    }
    if (!haveFormat) {
      m_sampleRate = rate;
      m_bitsPerSample = bits;
      m_channels = static_cast<short>(channels);
      m_codecBitsPerFrame = codecBits;
      haveFormat = true;
    }
  }
  return GetSampleTotal() > 0;
}

bool VR2Patch::IsLooping() {
  const SampleID first = GetSample(SampleID::ID_Invalid);
  return first.IsValid() && first.operator->() != nullptr && first->m_looping;
}

bool VR2Sample::Save(const char*) const { return false; }

bool VR2Sample::Open(const char* name) {
  SoundParamManager* manager = SoundParamManager::Instance();
  SoundParamManager::SoundInfo info;
  if (name == nullptr || manager == nullptr || !manager->GetInfo(name, false, info)) return false;
  m_fileName = name;
  m_loopCount = info.params.loopCount;
  m_loopCountRandBound = info.params.loopCountRand;
  m_loopStart = info.params.loopStart;
  m_loopEnd = info.params.loopEnd;
  m_startOffset = info.params.startOffset;
  // Only a count of 1 does not loop; every other count, 0 included, marks the sample as looping.
  m_looping = m_loopCount != 1;
  return true;
}
