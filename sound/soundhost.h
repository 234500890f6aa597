#pragma once
// The game's side of the sound engine: seInterfaceFuncImpl, the services the engine asks of
// the game (files through the aliased file paths, memory from the pool "SoundMan", random
// numbers from the sound's random source, trace output and the sound clock), and the patch and
// sample classes VR2Patch and VR2Sample, which build patches from the sound tree: settings
// from the parameter files (soundparammanager.h), variants from the sound files beside them.
//
// Threads: the file services may be called from any thread (the engine's streamer reads files
// while the main thread opens and closes them); one lock guards the table of open files. The
// memory services rely on the pool's own lock. Patches and samples are made on the main
// thread. Failures are results (null, 0, -1), never fatal; bad handles are refused.

#include <cstdint>
#include <memory>

#include "sound/patch.h"
#include "sound/seinterfacefunc.h"

/// Where the sound's random numbers come from: the next 32-bit value of a stream.
using SoundRandomSource = uint32_t (*)();
/// Sets the source (null: the sound's own stream). The program sets the game's sound stream.
void soundSetRandomSource(SoundRandomSource source);
/// The next value of the sound's own stream, which serves while no other source is set.
uint32_t soundOwnRandom();

/// Where GetTime reads the sound clock: seconds of real time.
using SoundTimeSource = float (*)();
/// Sets the clock (null: no clock, GetTime answers 0). The sound manager sets its timer.
void soundSetTimeSource(SoundTimeSource source);

class seInterfaceFuncImpl final : public seInterfaceFunc {
 public:
  seInterfaceFuncImpl();
  ~seInterfaceFuncImpl() override;
  seInterfaceFuncImpl(const seInterfaceFuncImpl&) = delete;
  seInterfaceFuncImpl& operator=(const seInterfaceFuncImpl&) = delete;

  /// The program's instance (null until the program sets one); the sound manager hands it to
  /// the engine.
  static seInterfaceFuncImpl* Instance();
  static void SetInstance(seInterfaceFuncImpl* instance);

  /// Null for a null name or one ending in ".pat" (any case, files untouched); else a VR2Patch
  /// when its Open succeeds.
  PatchBase* PatchCreate(const char* name) override;
  void PatchDestroy(PatchBase* patch) override;
  bool PatchSave(const PatchBase* patch, const char* name) override;
  /// Null for a null name or one ending in ".smp"; else a VR2Sample, whatever its Open answered.
  SampleBase* SampleCreate(const char* name) override;
  void SampleDestroy(SampleBase* sample) override;
  bool SampleSave(const SampleBase* sample, const char* name) override;
  /// The first free slot + 1 (the table grows by one when none is free); 0 for a null or empty
  /// name or a file that does not open.
  unsigned long FileOpen(const char* name) override;
  int FileClose(unsigned long handle) override;
  long FileTell(unsigned long handle) override;
  /// From the start the offset must be at least 0; from the current position the result must
  /// be; from the end the offset must be at most 0. -1 otherwise.
  int FileSeek(unsigned long handle, long offset, FileSeekOrigin origin) override;
  unsigned long FileRead(unsigned long handle, void* buffer, unsigned int count) override;
  bool FileEOF(unsigned long handle) override;
  /// The next value of the random source / 2^32.
  float Rand() override;
  /// low + next value mod (high - low + 1); low when high is below low or the range spans all
  /// 2^32 values (which would take a modulo of 0).
  unsigned long RandRange(unsigned long low, unsigned long high) override;
  void* MemAlloc(unsigned int size) override;
  void MemFree(void* block) override;
  /// Dropped.
  __attribute__((format(printf, 2, 3))) void DbgPrint(const char* format, ...) override;
  /// At most 511 characters, written as one trace line.
  __attribute__((format(printf, 2, 3))) void DbgTrace(const char* format, ...) override;
  float GetTime() override;

  /// Files open now.
  int OpenFileCount();

 private:
  struct Data;
  std::unique_ptr<Data> m_data;
};

/// A patch built from the sound tree.
class VR2Patch final : public PatchBase {
 public:
  /// Refuses: patches are never written.
  bool Save(const char* name) const override;
  /// Settings from the name's parameters; variants: for a folder with "randSampContainer" its
  /// files, else the first file "<name>.*" suited to the destination. False when the name has
  /// no parameters, is a folder without "randSampContainer" or gives no sample that loads.
  bool Open(const char* name) override;
  /// Whether the first sample loops; false without samples.
  bool IsLooping();
};

/// A sample: its loop settings from the parameters of its file.
class VR2Sample final : public SampleBase {
 public:
  /// Refuses: samples are never written.
  bool Save(const char* name) const override;
  /// False, defaults kept, when the name has no parameters.
  bool Open(const char* name) override;
};
