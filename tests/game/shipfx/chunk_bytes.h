#pragma once
// Model-chunk payloads as a model file holds them (little-endian words and floats, strings as
// a 32-bit length and the bytes), and a chunk reading them from memory.

#include <cstdint>
#include <string>
#include <vector>

#include "core/iff.h"

namespace shipfxtest {

struct Bytes {
  std::vector<uint8_t> data;
  void u32(uint32_t v) { data.insert(data.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
  void f32(float v) { data.insert(data.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
  void str(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    data.insert(data.end(), s.begin(), s.end());
  }
};

// A chunk over bytes already in memory.
struct MemoryChunk {
  explicit MemoryChunk(const Bytes& bytes) : chunk(nullptr, false) {
    chunk.data = bytes.data;
    chunk.size = static_cast<uint32_t>(bytes.data.size());
  }
  IFFChunk chunk;
};

}  // namespace shipfxtest
