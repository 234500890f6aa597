// Reads arbitrary bytes as a sample file (WAVE, AIFF, AIFC, MPEG) through host services over
// the input, then its sound data where the header says it lies: no read may leave the input,
// crash or loop, and every accepted header's data lies inside it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/sampleio.h"
#include "sound/seinterfacefunc.h"

namespace {

// One file, handle 1, over the fuzzer's bytes; everything else refuses.
class BytesHost final : public seInterfaceFunc {
 public:
  BytesHost(const uint8_t* data, size_t size) : m_data(data), m_size(static_cast<long>(size)) {}
  PatchBase* PatchCreate(const char*) override { return nullptr; }
  void PatchDestroy(PatchBase*) override {}
  bool PatchSave(const PatchBase*, const char*) override { return false; }
  SampleBase* SampleCreate(const char*) override { return nullptr; }
  void SampleDestroy(SampleBase*) override {}
  bool SampleSave(const SampleBase*, const char*) override { return false; }
  unsigned long FileOpen(const char*) override { return 1; }
  int FileClose(unsigned long) override { return 0; }
  long FileTell(unsigned long handle) override { return handle == 1 ? m_position : -1; }
  int FileSeek(unsigned long handle, long offset, FileSeekOrigin origin) override {
    if (handle != 1) return -1;
    const long base = origin == SeekStart ? 0 : origin == SeekCurrent ? m_position : m_size;
    const long target = base + offset;
    if (target < 0 || target > m_size) return -1;
    m_position = target;
    return 0;
  }
  unsigned long FileRead(unsigned long handle, void* buffer, unsigned int count) override {
    if (handle != 1) return 0;
    const long n = count < static_cast<unsigned long>(m_size - m_position) ? static_cast<long>(count) : m_size - m_position;
    std::memcpy(buffer, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return static_cast<unsigned long>(n);
  }
  bool FileEOF(unsigned long handle) override { return handle != 1 || m_position == m_size; }
  float Rand() override { return 0.0f; }
  unsigned long RandRange(unsigned long low, unsigned long) override { return low; }
  void* MemAlloc(unsigned int size) override { return std::malloc(size); }
  void MemFree(void* block) override { std::free(block); }
  void DbgPrint(const char*, ...) override {}
  void DbgTrace(const char*, ...) override {}
  float GetTime() override { return 0.0f; }

 private:
  const uint8_t* m_data;
  long m_size;
  long m_position = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BytesHost host(data, size);
  SampleHeader header;
  if (iffGetPCMType(host, 1, header) <= 0) return 0;
  if (header.dataOffset < 0 || header.dataSize < 0 || header.dataOffset + header.dataSize > static_cast<long>(size))
    std::abort();
  std::vector<uint8_t> buffer(static_cast<size_t>(header.dataSize));
  iffReadPCMData(host, 1, header.dataOffset, header.format, header.dataSize, buffer.data());
  return 0;
}
