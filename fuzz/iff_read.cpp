// Walks arbitrary bytes as a chunked file, reading every payload encoding, and loads them in
// the flat form: neither may read outside the input, crash or loop.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/iff.h"
#include "core/streams/ramstream.h"

namespace {

int readEverything(IFF* iff, IFFChunk* chunk, void*, void*) {
  if (chunk->kind == IFF_FORM) return iff->parse();
  std::string text;
  std::unique_ptr<char[]> array;
  char buffer[16];
  bool flag;
  wchar_t wide;
  uint32_t words[2];
  const uint32_t start = chunk->start;
  chunk->read(text);
  iff->stream()->SetPos(start);
  chunk->read(array);
  iff->stream()->SetPos(start);
  chunk->read(static_cast<int>(sizeof(buffer)), buffer);
  chunk->read(flag);
  chunk->read(wide);
  chunk->read(words, 2, 4);
  iff->skip(3);
  return chunk->id == IFFId("STOP") ? 1 : 0;  // ends its level early
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    RamStream stream;
    stream.Attach(const_cast<uint8_t*>(data), size, false, SM_Read);
    IFF iff;
    iff.attach(&stream);
    iff.addHandler(IFFId("HEAD"), readEverything, nullptr, nullptr, 1);
    iff.setDefaultHandler(readEverything, nullptr, nullptr);
    iff.parse();
  }
  {
    RamStream stream;
    stream.Attach(const_cast<uint8_t*>(data), size, false, SM_Read);
    IFF iff;
    iff.attach(&stream);
    std::unique_ptr<IFF::ChunkList> list = iff.load();
    if (list) {
      RamStream out;
      out.Open(0);
      IFF writer;
      writer.attach(&out);
      writer.save(*list);
    }
  }
  return 0;
}
