#pragma once
// seInterface: the sound engine, one instance while it runs. So far it keeps the host's
// services and loads, shares and flushes patches and samples through them; destinations,
// channels and devices build on this record.
//
// Main thread only. Failures are results (-1, invalid references) and the host's DbgTrace.

#include <memory>

#include "sound/patch.h"
#include "sound/seinterfacefunc.h"

/// The output settings the host hands to the engine (seven 32-bit fields).
struct seDestModeInfo {
  long bits = 16;          ///< bits per output sample
  long channels = 2;       ///< output channels
  long rate = 44100;       ///< output sample rate in Hz
  long reserved3 = 1;      ///< the host sets 1; not read
  long soundData = 1;      ///< 0: the engine loads no samples
  long reserved5 = 0;      ///< the host sets 0; not read
  long environment = 0;    ///< default room type; not read
};

class seInterface {
 public:
  /// Starts the engine: -1 when it runs already or path, mode or services is null; 0 otherwise.
  /// The path gets a trailing "/" unless it ends in "/" or "\".
  static long Initialize(const char* rootPath, long hostHandle, const seDestModeInfo* mode, seInterfaceFunc* services,
                         const char* deviceName);
  /// Stops the engine (flushing what nobody holds); nothing when it does not run.
  static void Shutdown();
  /// The running engine, or null.
  static seInterface* s_instance;

  virtual ~seInterface();

  /// The host's services.
  seInterfaceFunc& Services() const { return *m_services; }
  /// The root path with its trailing separator.
  const char* RootPath() const { return m_rootPath.c_str(); }

  /// Makes patch refer to the loaded patch of fileName, loading it through the host when new;
  /// invalid for a null or empty name or when the host makes no patch.
  void LoadPatchID(PatchID& patch, const char* fileName);
  /// Loads the sample file onto sample through the host (a new record each time, never shared
  /// by name); invalid when sound data is off or the host or the file fails. The file's rate,
  /// bits, channels and codec bits per frame come back.
  void LoadSampleID(SampleID& sample, const char* fileName, long destination, bool streamed, long& rate, short& bits,
                    long& channels, long& codecBits);
  /// Reads a sample file's header and, unless streamed, its data (from the host's MemAlloc):
  /// 0, or -1 when sound data is off, the file does not open, its header is refused or its data
  /// cannot be read.
  long SampleLoadWAV(const char* fileName, void*& data, long& dataSize, long& frames, short& bits, long& channels,
                     long& rate, long& codecBits, long& marker1, long& marker2, long& dataOffset, bool streamed);
  /// Destroys the patches and samples whose use count is 0.
  void Flush();

  /// The loaded patches and samples.
  const sePatchInfoList& Patches() const { return m_patches; }
  const std::vector<SampleID::Info*>& Samples() const { return m_samples; }

 private:
  seInterface() = default;

  seInterfaceFunc* m_services = nullptr;
  sePatchInfoList m_patches;
  std::vector<SampleID::Info*> m_samples;
  long m_bits = 0;
  long m_channels = 0;
  long m_rate = 0;
  long m_hostHandle = 0;
  std::string m_rootPath;
  std::string m_deviceName;
  bool m_soundDataEnabled = false;
  // The default settings' enabled byte: set while the engine runs.
  bool m_samplesEnabled = true;
};
