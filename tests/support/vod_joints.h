#pragma once
// Reads the joint records of a model file's hierarchy (the HIER chunk inside DTRM) as the
// tests need them: name, parent and the twelve floats (position, rotation, an unused vector,
// axis) of each record.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/iff.h"
#include "core/streams/ramstream.h"

namespace vr2test {

struct VodJointRecord {
  std::string name;
  std::string parent;
  std::array<float, 12> values{};
};

/// The records in file order; false in ok when the chunk is damaged or there is none.
inline std::vector<VodJointRecord> vodJoints(const std::vector<uint8_t>& bytes, bool* ok = nullptr) {
  struct Result {
    std::vector<VodJointRecord> joints;
    bool read = false;
  } result;
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  IFF iff;
  iff.attach(&stream);
  iff.addHandler(IFFId("DTRM"), IFF_FORM, [](IFF* reader, IFFChunk*, void* out, void*) {
    reader->addHandler(IFFId("HIER"), IFF_DATA, [](IFF*, IFFChunk* chunk, void* out, void*) {
      auto& r = *static_cast<Result*>(out);
      uint32_t count = 0;
      if (!chunk->read(&count, 1, 4)) return 1;
      for (uint32_t i = 0; i < count; ++i) {
        VodJointRecord joint;
        uint8_t tail[3];
        if (!chunk->read(joint.name) || !chunk->read(joint.parent) || !chunk->read(joint.values.data(), 12, 4) ||
            !chunk->read(tail, 3, 1))
          return 1;
        r.joints.push_back(joint);
      }
      r.read = true;
      return 0;
    }, out, nullptr, 1);
    return reader->parse();
  }, &result, nullptr, 0);
  const bool parsed = iff.parse() == 0 && !iff.hasFailed() && result.read;
  if (ok) *ok = parsed;
  return result.joints;
}

}  // namespace vr2test
