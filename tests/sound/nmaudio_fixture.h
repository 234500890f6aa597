#pragma once
// The streamed-audio device over a capturing sink: a host of in-memory files whose memory can
// be refused, coded tones made by sndtool's encoder, and mixing by hand, buffer by buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sndtool.h"
#include "sound/nmaudio/nmaudio.h"
#include "sound/sedevice.h"
#include "sound/seinterfacefunc.h"

namespace soundtest {

/// Keeps what the mixer hands out; the test says how many buffers have played.
class CapturingSink final : public NMAudioSink {
 public:
  const char* StartDevice() override {
    ++starts;
    return failStart ? "alcOpenDevice" : nullptr;
  }
  const char* InitBuffers() override { return nullptr; }
  int Processed() override { return endless ? 1 : allowed.exchange(0); }
  void Refill(const int16_t* frames, int bytes) override {
    if (!endless) captured.insert(captured.end(), frames, frames + bytes / 2);
  }
  void RestartIfStopped() override {}
  void Stop() override { ++stops; }

  std::atomic<int> allowed{0};
  std::atomic<bool> endless{false};  ///< a buffer is always ready; nothing is kept
  bool failStart = false;
  int starts = 0;
  int stops = 0;
  std::vector<int16_t> captured;
};

/// Files by name, memory that can be refused, trace lines kept.
class MemoryHost final : public seInterfaceFunc {
 public:
  PatchBase* PatchCreate(const char*) override { return nullptr; }
  void PatchDestroy(PatchBase*) override {}
  bool PatchSave(const PatchBase*, const char*) override { return false; }
  SampleBase* SampleCreate(const char*) override { return nullptr; }
  void SampleDestroy(SampleBase*) override {}
  bool SampleSave(const SampleBase*, const char*) override { return false; }
  unsigned long FileOpen(const char* name) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (name == nullptr || files.count(name) == 0) return 0;
    m_open[++m_next] = {name, 0};
    return m_next;
  }
  int FileClose(unsigned long handle) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open.erase(handle) == 1 ? 0 : -1;
  }
  long FileTell(unsigned long handle) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open.count(handle) ? m_open[handle].second : -1;
  }
  int FileSeek(unsigned long handle, long offset, FileSeekOrigin) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_open.count(handle)) return -1;
    m_open[handle].second = offset;
    return 0;
  }
  unsigned long FileRead(unsigned long handle, void* buffer, unsigned int count) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_open.count(handle)) return 0;
    auto& [name, at] = m_open[handle];
    const std::string& file = files[name];
    const long left = std::max(0L, static_cast<long>(file.size()) - at);
    const long read = std::min({left, static_cast<long>(count), readLimit});
    if (read > 0) std::memcpy(buffer, file.data() + at, static_cast<size_t>(read));
    at += std::max(read, 0L);
    return static_cast<unsigned long>(std::max(read, 0L));
  }
  bool FileEOF(unsigned long) override { return false; }
  float Rand() override { return 0.0f; }
  unsigned long RandRange(unsigned long low, unsigned long) override { return low; }
  void* MemAlloc(unsigned int size) override { return refuseMemory ? nullptr : ::operator new(size); }
  void MemFree(void* block) override { ::operator delete(block); }
  void DbgPrint(const char*, ...) override {}
  void DbgTrace(const char* format, ...) override {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(m_mutex);
    traces.push_back(line);
  }
  float GetTime() override { return 0.0f; }
  int OpenFiles() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<int>(m_open.size());
  }
  std::string Traces() {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::string all;
    for (const std::string& line : traces) all += line;
    return all;
  }

  std::map<std::string, std::string> files;
  bool refuseMemory = false;
  long readLimit = 1L << 30;  ///< bytes one FileRead gives at most
  std::vector<std::string> traces;

 private:
  std::mutex m_mutex;
  std::map<unsigned long, std::pair<std::string, long>> m_open;
  unsigned long m_next = 0;
};

/// A sound coded by sndtool: its blocks, and its ".nmx" file with the blocks' offset in it.
struct CodedSound {
  std::string blocks;
  std::string file;
  long offset = 0;
  int channels = 1;
};

inline CodedSound codedSound(const std::string& recipe) {
  SndSound sound;
  std::string error;
  EXPECT_TRUE(sndFromRecipe(recipe, sound, error)) << error;
  int count = 0;
  const std::vector<uint8_t> blocks = sndEncode(sound, count);
  const std::vector<uint8_t> file = sndAifcFile(sound);
  CodedSound coded;
  coded.blocks.assign(blocks.begin(), blocks.end());
  coded.file.assign(file.begin(), file.end());
  coded.offset = static_cast<long>(coded.file.rfind(coded.blocks));
  coded.channels = sound.channels;
  return coded;
}

/// A device with both providers running over a capturing sink.
class NMAudioFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    nmaSetSink(&sink);
    device = CreateNMADevice();
    device->Open(0, "", 0, 16, 2, 22050, 0);
    device->FuncSetup(&host);
    ASSERT_EQ(device->ProviderCreate("nmaudio", 4), 0);
    ASSERT_EQ(device->ProviderCreate("nmx streamer", 5), 0);
    device->ListenerSetOrientation(0, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    Settle();
  }
  void TearDown() override {
    for (auto& [handle, destination] : made) {
      device->ChannelStop(&handle, destination);
      // A stopped stream plays out the halves it has.
      for (int i = 0; i < 80 && device->ChannelStatus(&handle, destination) != 0; ++i) Mix(1);
      device->ChannelReset(&handle, destination);
      EXPECT_EQ(device->ChannelRelease(&handle, destination), 0);
    }
    device->ProviderRelease(0);
    device->ProviderRelease(0);
    device->Release();
    nmaSetSink(nullptr);
  }

  /// Mixes count buffers (1024 frames each) now; the frames mixed, left and right alternating.
  std::vector<int16_t> Mix(int count) {
    std::vector<int16_t> frames;
    for (int i = 0; i < count; ++i) {
      sink.allowed += 1;
      nmaMixerPass();
    }
    frames.swap(sink.captured);
    return frames;
  }
  /// Streams and mixes in turn, count buffers.
  std::vector<int16_t> StreamAndMix(int count) {
    std::vector<int16_t> frames;
    for (int i = 0; i < count; ++i) {
      nmaStreamerPass();
      const std::vector<int16_t> more = Mix(1);
      frames.insert(frames.end(), more.begin(), more.end());
    }
    return frames;
  }
  long Create(long destination) {
    long handle = -1;
    device->ChannelCreate(&handle, destination, 0);
    if (handle != -1) made.push_back({handle, destination});
    return handle;
  }
  /// A memory channel holding sound's blocks (kept by the fixture), not started.
  long Memory(const CodedSound& sound) {
    long handle = Create(4);
    keep.push_back(sound.blocks);
    device->ChannelSetData(&handle, 4, keep.back().data(), static_cast<long>(keep.back().size()), "memory.nmx", 16,
                           sound.channels, 22050, 1024, 0);
    device->ChannelSetLoop(&handle, 4, 1, 0, -1);
    return handle;
  }
  /// A streamed channel reading sound's file once, not started.
  long Stream(const CodedSound& sound, const char* name = "stream.nmx") {
    host.files[name] = sound.file;
    long handle = Create(5);
    device->ChannelSetData(&handle, 5, nullptr, static_cast<long>(sound.blocks.size()), name, 16, sound.channels,
                           22050, 1024, sound.offset);
    device->ChannelSetLoop(&handle, 5, 1, 0, -1);
    return handle;
  }
  /// Mixes silence until the synthesis carries nothing of earlier sounds.
  void Settle() { Mix(2); }

  CapturingSink sink;
  MemoryHost host;
  seDevice* device = nullptr;
  std::vector<std::pair<long, long>> made;
  std::vector<std::string> keep;
};

}  // namespace soundtest
