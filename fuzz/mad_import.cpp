// Imports arbitrary bytes as an animation file and lists what loaded: the import may fail,
// but never read outside the input, crash, leak or loop, and whatever it accepts can be walked
// whole (every name, joint entry and curve index it hands out is valid).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/streams/ramstream.h"
#include "model/anim/madheader.h"
#include "model/anim/madwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(data), size, false, SM_Read);
  stream.SetStreamName("fuzz.mad");
  std::string error;
  if (std::unique_ptr<MadHeader> header = MadHeader::importStream(stream, nullptr, &error)) {
    const std::string listing = madDump(*header);
    for (int a = 0; a < header->getAnimationCount(); ++a) {
      const MadAnimation& animation = header->getAnimation(a);
      if (header->findAnimationByName(animation.name) == nullptr) __builtin_trap();
      for (int j = 0; j < animation.jointCount; ++j)
        for (int c = 0; c < animation.joints[j].curveCount; ++c)
          header->getCurve(animation.joints[j].curves[c])->evaluate(animation.startTime);
    }
  }
  return 0;
}
