#pragma once
// seInterfaceFunc: the services the sound engine asks of its host. The engine never touches
// files, memory, random numbers, the clock or the trace output itself; its patches and samples
// are made by the host too. The slot order is fixed: devices receive the same table.
//
// File handles are numbers the host hands out (0 is never valid); every file operation on a
// bad handle fails by its result. Which threads call what is the host's contract (see
// soundhost.h for the game's).

#include <cstdarg>

class PatchBase;
class SampleBase;

class seInterfaceFunc {
 public:
  /// Origins of FileSeek.
  enum FileSeekOrigin : int { SeekStart = 0, SeekCurrent = 1, SeekEnd = 2 };

  virtual ~seInterfaceFunc() = default;

  /// A new patch made from the file name; null on failure.
  virtual PatchBase* PatchCreate(const char* name) = 0;
  /// Deletes a patch (nothing for null).
  virtual void PatchDestroy(PatchBase* patch) = 0;
  /// Saves a patch under name; the status of its Save.
  virtual bool PatchSave(const PatchBase* patch, const char* name) = 0;
  /// A new sample made from the file name; null on failure.
  virtual SampleBase* SampleCreate(const char* name) = 0;
  /// Deletes a sample (nothing for null).
  virtual void SampleDestroy(SampleBase* sample) = 0;
  /// Saves a sample under name; the status of its Save.
  virtual bool SampleSave(const SampleBase* sample, const char* name) = 0;
  /// Opens a file for reading: its handle, 0 on failure.
  virtual unsigned long FileOpen(const char* name) = 0;
  /// Closes a file: 0, or -1 for a bad handle.
  virtual int FileClose(unsigned long handle) = 0;
  /// The read position, or -1 for a bad handle.
  virtual long FileTell(unsigned long handle) = 0;
  /// Moves the read position: 0 on success, -1 on failure (nothing moved).
  virtual int FileSeek(unsigned long handle, long offset, FileSeekOrigin origin) = 0;
  /// Reads up to count bytes into buffer: the bytes read (0 for a bad handle).
  virtual unsigned long FileRead(unsigned long handle, void* buffer, unsigned int count) = 0;
  /// Whether the position is at the end (true for a bad handle).
  virtual bool FileEOF(unsigned long handle) = 0;
  /// A random number from 0 to 1.
  virtual float Rand() = 0;
  /// A random number from low to high inclusive.
  virtual unsigned long RandRange(unsigned long low, unsigned long high) = 0;
  /// size bytes of sound data memory; null on failure.
  virtual void* MemAlloc(unsigned int size) = 0;
  /// Gives memory from MemAlloc back (nothing for null).
  virtual void MemFree(void* block) = 0;
  /// Debugging output the host may drop.
  __attribute__((format(printf, 2, 3))) virtual void DbgPrint(const char* format, ...) = 0;
  /// The engine's messages, written to the trace output.
  __attribute__((format(printf, 2, 3))) virtual void DbgTrace(const char* format, ...) = 0;
  /// Seconds of the host's sound clock.
  virtual float GetTime() = 0;
};
