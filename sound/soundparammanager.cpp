/*
 * Works out a sound's parameters by climbing its path to an ancestor already in the cache, then
 * coming back down and running each level's Lua file over the values of the folder above. GetInfo
 * does the climbing and caching, loadParams runs one file, and readParam takes one row of the
 * description table from it, checked and clamped. SetRootPath has to succeed first: the root entry
 * it caches is where the climb ends, and without it GetInfo finds nothing. Refresh keeps that
 * entry for the same reason.
 */
#include "sound/soundparammanager.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/strings.h"
#include "lua/luaconfig.h"

namespace {

SoundParamManager* s_instance = nullptr;

constexpr const char* SoundParamManager_ParamExt = "lua";
constexpr const char* SoundParamManager_RootFname = "root";

using LT = LuaConfig::LuaType;

// A number truncated toward zero into the 32-bit range (out-of-range numbers saturate).
int32_t truncateToInt(double value) {
  // NaN fails both limit tests below, and casting it or an out-of-range double to an integer is
  // undefined, so these cases are settled before the cast. 3.9 gives 3 and -3.9 gives -3.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The special value is tested before the range because it may lie outside it: a special of -1 is
// below every minimum in the range table, and clamping would turn it into an ordinary value.
template <class T>
T clampUnlessSpecial(T value, const SoundParamDesc& row) {
  if (value == SoundParams::getSpecialVal<T>(row.special)) return value;
  T minimum;
  T maximum;
  SoundParams::getRange<T>(row.range, minimum, maximum);
  return value < minimum ? minimum : value > maximum ? maximum : value;
}

// Walks the current table, which must hold at most capacity numbers, into out; false (out
// untouched) for more entries or an entry that is no number.
bool readNumberList(LuaConfig& config, float* out, int capacity, int& count) {
  // Values gather here first, which is what keeps out untouched on failure. The buffer has
  // kEqualizerBands places, so capacity must not be larger than that.
  float values[SoundParams::kEqualizerBands];
  LuaConfig::Iterator entry;
  count = 0;
  while (config.NextEntry(entry)) {
    if (entry.type != LT::LT_NUMBER || count >= capacity) return false;
    float value = 0.0f;
    if (!config.GetFloat(entry.key.c_str(), value)) return false;
    values[count++] = value;
  }
  // Copies just the entries read: a list of three replaces the first three numbers of out and
  // leaves the rest as they were.
  std::memcpy(out, values, sizeof(float) * static_cast<std::size_t>(count));
  return true;
}

// An optional "equalizer" of up to eight numbers into point; false when it is there but bad.
bool readEqualizer(LuaConfig& config, SoundParams::EnvelopePoint& point) {
  const LT type = config.GetType("equalizer");
  // No equalizer is not an error: the point keeps the bands it came with.
  if (type == LT::LT_NIL) return true;
  if (type != LT::LT_TABLE) return false;
  config.PushTable("equalizer");
  int count = 0;
  const bool ok = readNumberList(config, point.equalizer, SoundParams::kEqualizerBands, count);
  // Popped whether or not the list was good, so the caller's table is current again for its next
  // read.
  config.PopTable();
  return ok;
}

// One envelope point from the current table: "distance" and "volume" are required.
bool readEnvelopePoint(LuaConfig& config, SoundParams::EnvelopePoint& point) {
  if (!config.GetFloat("distance", point.distance) || !config.GetFloat("volume", point.volume)) return false;
  // The results of these two reads are ignored: a missing reverb or duration keeps the value the
  // point already had.
  config.GetFloat("reverb", point.reverb);
  config.GetInt("duration", point.duration);
  return readEqualizer(config, point);
}

// "envelope": up to five point tables; any bad point leaves every point as it was.
bool readEnvelope(LuaConfig& config, SoundParams& params) {
  if (config.GetType("envelope") != LT::LT_TABLE) return false;
  SoundParams::EnvelopePoint points[SoundParams::kEnvelopePoints];
  // Starting from the current points lets a table leave out optional keys and inherit them, while
  // the copy keeps params unchanged until every point has been read.
  std::memcpy(static_cast<void*>(points), static_cast<const void*>(params.envelope), sizeof(points));
  config.PushTable("envelope");
  LuaConfig::Iterator entry;
  int index = 0;
  bool ok = true;
  while (ok && config.NextEntry(entry)) {
    // The index is checked before the increment below uses it, so one table too many fails the
    // whole envelope instead of writing past the array.
    if (entry.type != LT::LT_TABLE || index >= SoundParams::kEnvelopePoints) {
      ok = false;
      break;
    }
    config.PushTable(entry.key.c_str());
    ok = readEnvelopePoint(config, points[index++]);
    config.PopTable();
  }
  config.PopTable();
  if (!ok) return false;
  // Points without a table of their own are written back with their old values: a file with two
  // tables changes points 0 and 1 and leaves the later ones inherited.
  for (int i = 0; i < SoundParams::kEnvelopePoints; ++i) params.envelope[i] = points[i];
  return true;
}

// "effects": every key is required.
bool readEffects(LuaConfig& config, SoundParams::EffectContainer& effects) {
  if (config.GetType("effects") != LT::LT_TABLE) return false;
  // Starts from defaults, not from the inherited effects, because a file must give the whole set;
  // effects is replaced in one step once everything has been read.
  SoundParams::EffectContainer read;
  config.PushTable("effects");
  struct IntKey {
    const char* key;
    int32_t SoundParams::EffectContainer::*field;
  };
  static constexpr IntKey kInts[] = {
      {"filterMinFreq", &SoundParams::EffectContainer::filterMinFreq},
      {"filterMaxFreq", &SoundParams::EffectContainer::filterMaxFreq},
      {"toneMinFreq", &SoundParams::EffectContainer::toneMinFreq},
      {"toneMaxFreq", &SoundParams::EffectContainer::toneMaxFreq},
      {"toneDuration", &SoundParams::EffectContainer::toneDuration},
      {"toneMute", &SoundParams::EffectContainer::toneMute},
      {"toneCount", &SoundParams::EffectContainer::toneCount},
      {"breakMaxRate", &SoundParams::EffectContainer::breakMaxRate},
      {"breakMaxDur", &SoundParams::EffectContainer::breakMaxDur},
      {"noiseMaxRate", &SoundParams::EffectContainer::noiseMaxRate},
      {"noiseMaxDur", &SoundParams::EffectContainer::noiseMaxDur},
  };
  struct FloatKey {
    const char* key;
    float SoundParams::EffectContainer::*field;
  };
  static constexpr FloatKey kFloats[] = {
      {"scaleLevel", &SoundParams::EffectContainer::scaleLevel},
      {"noiseLevel", &SoundParams::EffectContainer::noiseLevel},
      {"toneLevel", &SoundParams::EffectContainer::toneLevel},
      {"limiterLevel", &SoundParams::EffectContainer::limiterLevel},
      {"pitchShift", &SoundParams::EffectContainer::pitchShift},
  };
  // The first missing key makes ok false, and the short circuit then skips the remaining reads.
  bool ok = true;
  for (const IntKey& key : kInts) ok = ok && config.GetInt(key.key, read.*key.field);
  for (const FloatKey& key : kFloats) ok = ok && config.GetFloat(key.key, read.*key.field);
  ok = ok && config.GetFloat("distance", read.point.distance) && config.GetFloat("volume", read.point.volume) &&
       config.GetFloat("reverb", read.point.reverb) && config.GetInt("duration", read.point.duration);
  // readEqualizer accepts a missing equalizer, so the table test here is what makes it required
  // for effects.
  if (ok && config.GetType("equalizer") == LT::LT_TABLE) {
    ok = readEqualizer(config, read.point);
  } else {
    ok = false;
  }
  config.PopTable();
  if (ok) effects = read;
  return ok;
}

// The parameter of one row of the description table, when the file sets it.
bool readParam(LuaConfig& config, const SoundParamDesc& row, SoundParams& params) {
  switch (row.kind) {
    case SoundParams::VK_Enum: {
      int value = 0;
      if (!config.GetInt(row.key, value)) return false;
      params.*row.intField = clampUnlessSpecial<int32_t>(value, row);
      return true;
    }
    case SoundParams::VK_Integer: {
      // Read as a double so that fractions and huge numbers reach truncateToInt intact: 44100.7
      // becomes 44100, and 3e9 saturates at INT32_MAX before the row's range cuts it down.
      double value = 0.0;
      if (!config.GetDouble(row.key, value)) return false;
      params.*row.intField = clampUnlessSpecial<int32_t>(truncateToInt(value), row);
      return true;
    }
    case SoundParams::VK_Float: {
      float value = 0.0f;
      if (!config.GetFloat(row.key, value)) return false;
      params.*row.floatField = clampUnlessSpecial<float>(value, row);
      return true;
    }
    case SoundParams::VK_Envelope:
      return readEnvelope(config, params);
    case SoundParams::VK_Effects:
      return readEffects(config, params.effects);
  }
  dbAssert(!"value kind outside the description table");
  return false;
}

// The part of a name before its last "/" or "\"; false when there is none.
bool parentOf(const std::string& name, std::string& parent) {
  // "snd/amb/wind.wav" gives "snd/amb". The result is shorter than the name each time, so
  // GetInfo's climb comes to an end.
  const std::size_t slash = name.find_last_of("/\\");
  if (slash == std::string::npos) return false;
  parent = name.substr(0, slash);
  return true;
}

// Takes an unsigned char because std::tolower is undefined for negative values, which a plain char
// above 127 can have.
int lowerSlash(unsigned char c) { return c == '\\' ? '/' : std::tolower(c); }

}  // namespace

// The cache's ordering, so names for which neither is less share one entry: "Sfx\A.wav" and
// "sfx/a.wav" are the same key.
bool SoundParamManager::Data::pathCmp(const std::string& a, const std::string& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = lowerSlash(static_cast<unsigned char>(a[i]));
    const int cb = lowerSlash(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

SoundParamManager::SoundParamManager() : m_data(std::make_unique<Data>()) {}
SoundParamManager::~SoundParamManager() = default;

void SoundParamManager::Initialize() {
  if (s_instance == nullptr) s_instance = new SoundParamManager();
}

SoundParamManager* SoundParamManager::Instance() { return s_instance; }

void SoundParamManager::Shutdown() {
  delete s_instance;
  s_instance = nullptr;
}

bool SoundParamManager::SetRootPath(const char* path) {
  if (path == nullptr || path[0] == '\0' || !FilePath::FileExists(path)) return false;
  const std::string root = path;
  const std::string rootFile = root + "/" + SoundParamManager_RootFname + "." + SoundParamManager_ParamExt;
  // The new root is loaded into a local first, so a failure leaves the old root and its cache in
  // place.
  SoundInfo info;
  if (!loadParams(rootFile, info)) return false;
  // The root's values are the base that everything inherits, so they do not count as changes. The
  // old cache has to go because its entries were built on the former root.
  info.changed.reset();
  m_data->cache.clear();
  m_data->cache[root] = info;
  m_data->rootPath = root;
  return true;
}

// With "snd" as root, "snd/amb/wind.wav" climbs to "snd/amb" and then to the cached "snd"; on the
// way back snd/amb/amb.lua and then snd/amb/wind.lua are applied. A cached entry is returned
// without looking at its folder again, so a changed folder reaches cached children after Refresh
// or once they are marked for recompute.
bool SoundParamManager::GetInfo(const char* name, bool isFolder, SoundInfo& info) {
  if (name == nullptr) return false;
  const std::string key = name;
  auto found = m_data->cache.find(key);
  if (found != m_data->cache.end()) {
    info = found->second;
    if (!info.recompute) return true;
  }
  std::string parent;
  // No separator is left and no ancestor was cached, so the name is not below the root.
  if (!parentOf(key, parent)) return false;
  SoundInfo parentInfo;
  if (!GetInfo(parent.c_str(), true, parentInfo)) return false;
  SoundInfo own;
  // Just the parameters are inherited; the changed set and the container flag start empty and
  // describe this name alone.
  own.params = parentInfo.params;
  bool usedOldKeys = false;
  if (!loadParams(getParamsFilename(key, isFolder), own, &usedOldKeys)) own.ownFile = false;
  if (usedOldKeys) {
    // Old files carry no record of what they set: what differs from the folder's values counts.
    for (const SoundParamDesc& row : SoundParamManager_ParamDescTable)
      if (!soundParamEqual(row, own.params, parentInfo.params)) own.changed.set(row.type);
  }
  // Cached even when the name has no file of its own, which saves looking for it again. The new
  // entry has recompute cleared, so a marked entry is computed once.
  m_data->cache[key] = own;
  info = own;
  return true;
}

bool SoundParamManager::IsValidForDest(const char* fileName, int dest) {
  if (fileName == nullptr) return false;
  const char* dot = std::strrchr(fileName, '.');
  const char* extension = dot != nullptr ? dot + 1 : "";
  static constexpr const char* kPcm[] = {"aiff", "aif", "wav"};
  const auto isPcm = [&] {
    for (const char* candidate : kPcm)
      if (strimatch(extension, candidate)) return true;
    return false;
  };
  switch (dest) {
    case 0:
    case 1:
      return isPcm() || strimatch(extension, "mp3");
    case 2:
    case 3:
      return isPcm();
    case 4:
    case 5:
      return strimatch(extension, "nmx");
    default:
      return false;
  }
}

void SoundParamManager::Refresh() {
  for (auto entry = m_data->cache.begin(); entry != m_data->cache.end();) {
    // Neither name sorting before the other means they are the same cache key, so the root is
    // recognised whatever its case or slashes. erase returns the next entry, which keeps the loop
    // valid.
    const bool isRoot = !Data::pathCmp(entry->first, m_data->rootPath) && !Data::pathCmp(m_data->rootPath, entry->first);
    entry = isRoot ? std::next(entry) : m_data->cache.erase(entry);
  }
}

// The root is tested first because it is a folder too and would otherwise be given a file named
// after itself. For files the extension is dropped, so "snd/wind.wav" and "snd/wind.mp3" share
// "snd/wind.lua".
std::string SoundParamManager::getParamsFilename(const std::string& name, bool isFolder) const {
  std::string file;
  if (isFolder && strimatch(name.c_str(), m_data->rootPath.c_str())) {
    file = name + "/" + SoundParamManager_RootFname;
  } else if (isFolder) {
    const std::size_t slash = name.find_last_of("/\\");
    file = name + "/" + (slash == std::string::npos ? name : name.substr(slash + 1));
  } else {
    const std::size_t dot = name.find_last_of('.');
    file = dot == std::string::npos ? name : name.substr(0, dot);
  }
  return file + "." + SoundParamManager_ParamExt;
}

void SoundParamManager::luaSetup(LuaConfig& config) {
  static constexpr struct {
    const char* name;
    double value;
  } kConstants[] = {
      {"CT_None", 0},        {"CT_MP3", 1},          {"CT_NMA_BR176", 2},      {"CT_NMA_BR88", 3},
      {"CT_NMA_BR44", 4},    {"CT_NMA_BR22", 5},     {"DT_Stream", 0},         {"DT_2D", 1},
      {"DT_3D", 2},          {"DT_StreamPlayList", 3}, {"PT_Stream", 0},       {"PT_2D", 1},
      {"PT_3D", 2},          {"PT_StreamPlayList", 3}, {"S3_None", 0},         {"S3_Cone", 1},
      {"S3_Cardiod", 2},
  };
  for (const auto& constant : kConstants) config.SetNumber(constant.name, constant.value);
  static constexpr struct {
    const char* name;
    SoundParams::SpecialValues which;
  } kSpecial[] = {
      {"SV_NoVolumeRandom", SoundParams::SV_NoVolumeRandom},   {"SV_FreqFromSource", SoundParams::SV_FreqFromSource},
      {"SV_NoFrequencyRand", SoundParams::SV_NoFrequencyRand}, {"SV_LoopEndAtSrcEnd", SoundParams::SV_LoopEndAtSrcEnd},
      {"SV_LoopForever", SoundParams::SV_LoopForever},         {"SV_NoLoopCountRand", SoundParams::SV_NoLoopCountRand},
  };
  // Taken from the same table that clampUnlessSpecial compares with, so a special name written in
  // a file is recognised when the value is read back.
  for (const auto& special : kSpecial) config.SetNumber(special.name, SoundParams::getSpecialVal<float>(special.which));
}

bool SoundParamManager::loadParams(const std::string& fileName, SoundInfo& info, bool* usedOldKeys) {
  if (!FilePath::FileExists(fileName.c_str())) return false;
  if (usedOldKeys != nullptr) *usedOldKeys = false;
  LuaConfig config("");
  // The constants must exist before the file runs, since its assignments may use them.
  luaSetup(config);
  if (!config.LoadFile(fileName.c_str())) {
    // A broken file is data like a missing one: the folder's values stand.
    dbTracef("SOUND -- parameter file %s failed to run; its folder's values stand", fileName.c_str());
    return false;
  }
  // A file that gives no version counts as version 1. Until here info is untouched, so both
  // failure returns leave the inherited values whole.
  int version = 1;
  config.GetInt("version", version);
  info.changed.reset();
  for (const SoundParamDesc& row : SoundParamManager_ParamDescTable)
    if (readParam(config, row, info.params)) info.changed.set(row.type);
  // Runs after the table loop, so an old top-level key overrides what an "envelope" in the same
  // file set for its points. The equalizer is looked at when no reverb number was read.
  if (version == 1) {
    float reverb = 0.0f;
    bool used = false;
    if (config.GetFloat("reverb", reverb)) {
      // Held to 0..1: -0.5 becomes 0 and 1.7 becomes 1.
      if (reverb != 0.0f) reverb = reverb < 0.0f ? 0.0f : reverb > 1.0f ? 1.0f : reverb;
      for (SoundParams::EnvelopePoint& point : info.params.envelope) point.reverb = reverb;
      used = true;
    } else if (config.GetType("equalizer") == LT::LT_TABLE) {
      float bands[SoundParams::kEqualizerBands];
      int count = 0;
      config.PushTable("equalizer");
      const bool ok = readNumberList(config, bands, SoundParams::kEqualizerBands, count);
      config.PopTable();
      if (ok) {
        for (SoundParams::EnvelopePoint& point : info.params.envelope)
          std::memcpy(point.equalizer, bands, sizeof(float) * static_cast<std::size_t>(count));
        used = true;
      }
    }
    if (used && usedOldKeys != nullptr) *usedOldKeys = true;
  }
  bool randSampContainer = false;
  config.GetBool("randSampContainer", randSampContainer);
  // Unlike the parameters, this flag is not inherited: a file that does not set it makes it false.
  info.randSampContainer = randSampContainer;
  return true;
}
