/*
 * Connects sample and patch references to the engine that loads them, and keeps the lists they sit
 * in consistent. Both Load methods pass the reference itself to the engine's single instance, or
 * invalidate it when there is none. The patch list is sorted again after each change because its
 * lookup is a binary search. A patch changes its total weight together with its sample list.
 */
#include "sound/patch.h"

#include <algorithm>
#include <cstring>

#include "sound/seinterface.h"

const SampleID SampleID::ID_Invalid;
const PatchID PatchID::ID_Invalid;

// ---- SampleID ----------------------------------------------------------------------------------

SampleID::SampleID(const char* fileName, SampleBase* sample)
    : m_info(new Info{sample, 0, fileName != nullptr ? fileName : ""}) {}

// Without an engine the format outputs keep the caller's values.
void SampleID::Load(const char* fileName, long destination, bool streamed, long& rate, short& bits, long& channels,
                    long& codecBits) {
  if (seInterface::s_instance == nullptr) {
    *this = ID_Invalid;
    return;
  }
  seInterface::s_instance->LoadSampleID(*this, fileName, destination, streamed, rate, bits, channels, codecBits);
}

// ---- PatchID -----------------------------------------------------------------------------------

PatchID::PatchID(const char* fileName, PatchBase* patch)
    : m_info(new Info{fileName != nullptr ? fileName : "", patch, 0}) {}

void PatchID::Load(const char* fileName) {
  if (seInterface::s_instance == nullptr) {
    *this = ID_Invalid;
    return;
  }
  seInterface::s_instance->LoadPatchID(*this, fileName);
}

// ---- sePatchInfoList ---------------------------------------------------------------------------

namespace {

// Must order names just as the search in find does. Bytes decide, so "B" comes before "a".
bool infoNameLess(const PatchID::Info* a, const PatchID::Info* b) {
  return std::strcmp(a->fileName.c_str(), b->fileName.c_str()) < 0;
}

}  // namespace

sePatchInfoList::iterator sePatchInfoList::find(const char* name) {
  if (name == nullptr) return end();
  auto found = std::lower_bound(begin(), end(), name, [](const PatchID::Info* info, const char* key) {
    return std::strcmp(info->fileName.c_str(), key) < 0;
  });
  // The search stops at the first name not below the one wanted, which may be another: looking for
  // "b" among "a" and "c" lands on "c" and gives end().
  return found != end() && std::strcmp((*found)->fileName.c_str(), name) == 0 ? found : end();
}

// Invalidates iterators, as the entries may move. Equal names stay in the order added, so find
// returns the oldest.
void sePatchInfoList::push_back(PatchID::Info* info) {
  std::vector<PatchID::Info*>::push_back(info);
  sortByName();
}

sePatchInfoList::iterator sePatchInfoList::erase(iterator first, iterator last) {
  // Erasing invalidates first, so its position is kept as a number.
  const auto index = first - begin();
  std::vector<PatchID::Info*>::erase(first, last);
  sortByName();
  return begin() + index;
}

void sePatchInfoList::sortByName() { std::stable_sort(begin(), end(), infoNameLess); }

// ---- PatchBase ---------------------------------------------------------------------------------

PatchBase::PatchBase() {
  const SoundParams defaults;
  for (int i = 0; i < SoundParams::kEnvelopePoints; ++i) m_envelope[i] = defaults.envelope[i];
}

SampleID PatchBase::AddSample(const char* fileName, long position, long weight, int index, long& rate, short& bits,
                              long& channels, long& codecBits) {
  SampleID sample;
  sample.Load(fileName, m_destination, m_streamed, rate, bits, channels, codecBits);
  // Set only after Load, because a failed load may assign ID_Invalid, which resets these three
  // fields as well.
  sample.m_index = index;
  sample.m_weight = weight;
  sample.m_position = position;
  m_samples.push_back(sample);
  m_totalWeight += weight;
  return sample;
}

bool PatchBase::RemoveSample(const SampleID& sample) {
  auto found = std::find(m_samples.begin(), m_samples.end(), sample);
  if (found == m_samples.end()) return false;
  // Subtracts the weight stored in the list, read before the erase; the argument may share the
  // record but carry another weight.
  m_totalWeight -= found->m_weight;
  m_samples.erase(found);
  return true;
}

// Samples with index -1 and 0 both answer to 0, and the earlier one wins; asking for -1 finds
// nothing.
SampleID PatchBase::GetSample(int index) const {
  for (const SampleID& sample : m_samples)
    if ((sample.m_index < 0 ? 0 : sample.m_index) == index) return sample;
  return SampleID::ID_Invalid;
}

// Only the validity of previous counts, not its place in the list, so two walks over one patch
// disturb each other. With three samples the cursor goes 0, 1, 2, then 3, which returns the
// invalid reference.
SampleID PatchBase::GetSample(const SampleID& previous) {
  m_cursor = previous.IsValid() ? m_cursor + 1 : 0;
  if (m_cursor < 0 || m_cursor >= static_cast<long>(m_samples.size())) return SampleID::ID_Invalid;
  return m_samples[static_cast<std::size_t>(m_cursor)];
}
