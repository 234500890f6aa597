#pragma once
// The streamed-audio device: the engine's working output. It mixes the codec's blocks in
// software, memory sounds on destination 4 (provider "nmaudio") and sounds streamed from their
// files on destination 5 ("nmx streamer"), and hands the mix, 16-bit stereo at 22050 Hz, to
// one output sink: OpenAL in the program, a capturing sink in tests.
//
// Threads: a mixer thread and a streamer thread run from the first ProviderCreate to the last
// ProviderRelease; both passes, and every channel operation of the device, take the mixer lock.

#include <cstdint>

class seDevice;

/// Where the mixed sound goes: one queue of four buffers of 4096 bytes (1024 stereo frames).
/// Called under the mixer lock, from the thread that starts the output and from the mixer.
class NMAudioSink {
 public:
  virtual ~NMAudioSink() = default;
  /// Opens the output device; null on success, else the name of the call that failed.
  virtual const char* StartDevice() = 0;
  /// Makes the source and queues four silent buffers, then plays; null or the failing call.
  virtual const char* InitBuffers() = 0;
  /// Buffers played since the last look, ready for new sound.
  virtual int Processed() = 0;
  /// Takes back one played buffer, fills it with bytes (4096) of frames and queues it again.
  virtual void Refill(const int16_t* frames, int bytes) = 0;
  /// Plays the source again when it ran dry.
  virtual void RestartIfStopped() = 0;
  /// Stops and frees what StartDevice and InitBuffers made (what of it exists).
  virtual void Stop() = 0;
};

/// The OpenAL sink (platform/openal's forwarding functions).
NMAudioSink& nmaOpenALSink();
/// The sink the device's output uses from its next start (null: the OpenAL sink).
void nmaSetSink(NMAudioSink* sink);

/// The engine's factory for the library "seNMAudio.dll": a new device, recorded as the
/// process-wide device the mixer reads the listener from.
seDevice* CreateNMADevice();
/// Registers CreateNMADevice under "seNMAudio.dll" with the engine.
void nmaRegisterDevice();

/// One pass of each worker, as its thread runs it (tests drive them by hand between the
/// threads' own passes; both take the mixer lock).
void nmaMixerPass();
void nmaStreamerPass();
/// Blocks mixed since program start.
uint32_t nmaMixCount();
