#include "sound/seinterface.h"

#include <algorithm>
#include <string>

#include "sound/sampleio.h"

seInterface* seInterface::s_instance = nullptr;

long seInterface::Initialize(const char* rootPath, long hostHandle, const seDestModeInfo* mode,
                             seInterfaceFunc* services, const char* deviceName) {
  if (s_instance != nullptr || rootPath == nullptr || mode == nullptr || services == nullptr) return -1;
  seInterface* engine = new seInterface();
  engine->m_rootPath = rootPath;
  if (engine->m_rootPath.empty() || (engine->m_rootPath.back() != '/' && engine->m_rootPath.back() != '\\'))
    engine->m_rootPath += "/";
  engine->m_hostHandle = hostHandle;
  engine->m_deviceName = deviceName != nullptr ? deviceName : "";
  engine->m_bits = mode->bits;
  engine->m_channels = mode->channels;
  engine->m_rate = mode->rate;
  engine->m_services = services;
  engine->m_soundDataEnabled = mode->soundData != 0;
  s_instance = engine;
  return 0;
}

void seInterface::Shutdown() {
  delete s_instance;
  s_instance = nullptr;
}

seInterface::~seInterface() {
  Flush();
  // Records still referenced outlive the engine only as dangling names: drop them with it.
  for (PatchID::Info* info : m_patches) {
    m_services->PatchDestroy(info->patch);
    info->patch = nullptr;
  }
  for (SampleID::Info* info : m_samples) {
    if (info->sample != nullptr) {
      m_services->MemFree((*info->sample).m_data);
      m_services->SampleDestroy(info->sample);
    }
    info->sample = nullptr;
  }
}

void seInterface::LoadPatchID(PatchID& patch, const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') {
    patch = PatchID::ID_Invalid;
    return;
  }
  auto found = m_patches.find(fileName);
  if (found != m_patches.end()) {
    patch = PatchID(*found);
    return;
  }
  PatchBase* made = m_services->PatchCreate(fileName);
  if (made == nullptr) {
    patch = PatchID::ID_Invalid;
    return;
  }
  PatchID loaded(fileName, made);
  m_patches.push_back(loaded.GetInfo());
  patch = loaded;
}

void seInterface::LoadSampleID(SampleID& sample, const char* fileName, long destination, bool streamed, long& rate,
                               short& bits, long& channels, long& codecBits) {
  (void)destination;
  if (fileName == nullptr || !m_samplesEnabled || !m_soundDataEnabled) {
    sample = SampleID::ID_Invalid;
    return;
  }
  SampleBase* made = m_services->SampleCreate(fileName);
  if (made == nullptr) {
    sample = SampleID::ID_Invalid;
    return;
  }
  void* data = nullptr;
  long dataSize = 0;
  long frames = 0;
  long marker1 = 0;
  long marker2 = 0;
  long dataOffset = 0;
  if (SampleLoadWAV(fileName, data, dataSize, frames, bits, channels, rate, codecBits, marker1, marker2, dataOffset,
                    streamed) != 0) {
    m_services->SampleDestroy(made);
    sample = SampleID::ID_Invalid;
    return;
  }
  made->m_data = data;
  made->m_dataSize = dataSize;
  made->m_dataOffset = dataOffset;
  SampleID loaded(fileName, made);
  m_samples.push_back(loaded.GetInfo());
  sample = loaded;
}

long seInterface::SampleLoadWAV(const char* fileName, void*& data, long& dataSize, long& frames, short& bits,
                                long& channels, long& rate, long& codecBits, long& marker1, long& marker2,
                                long& dataOffset, bool streamed) {
  data = nullptr;
  if (!m_soundDataEnabled) return -1;
  const unsigned long handle = m_services->FileOpen(fileName);
  if (handle == 0) return -1;
  SampleHeader header;
  const int8_t type = iffGetPCMType(*m_services, handle, header);
  long result = 0;
  if (type <= 0 || header.dataOffset == -1) {
    result = -1;
  } else {
    frames = header.frames;
    bits = header.bits;
    channels = header.channels;
    rate = header.rate;
    codecBits = header.codecBits;
    marker1 = header.markers[1];
    marker2 = header.markers[2];
    dataSize = header.dataSize;
    dataOffset = header.dataOffset;
    if (!streamed) {
      if (header.dataSize < 1) {
        result = -1;
      } else {
        data = m_services->MemAlloc(static_cast<unsigned int>(header.dataSize));
        if (data == nullptr ||
            iffReadPCMData(*m_services, handle, header.dataOffset, header.format, header.dataSize, data) !=
                header.dataSize) {
          // A short read is a file that lies about its size: nothing half-filled is kept.
          m_services->MemFree(data);
          data = nullptr;
          result = -1;
        } else {
          dataOffset = 0;
        }
      }
    }
  }
  m_services->FileClose(handle);
  return result;
}

void seInterface::Flush() {
  for (auto info = m_patches.begin(); info != m_patches.end();) {
    if ((*info)->useCount > 0) {
      ++info;
      continue;
    }
    m_services->PatchDestroy((*info)->patch);
    delete *info;
    info = m_patches.erase(info, info + 1);
  }
  for (auto info = m_samples.begin(); info != m_samples.end();) {
    if ((*info)->useCount > 0) {
      ++info;
      continue;
    }
    if ((*info)->sample != nullptr) {
      m_services->MemFree((*info)->sample->m_data);
      m_services->SampleDestroy((*info)->sample);
    }
    delete *info;
    info = m_samples.erase(info);
  }
}
