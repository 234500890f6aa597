/*
 * Provides one shared object for memory copies and 4 by 4 matrix products, created by the first
 * Initialize and deleted by the Shutdown that matches the last user.
 */
#include "render/vr2box.h"

#include <cstring>

VR2Box* VR2Box::s_pVR2Box = nullptr;
int VR2Box::s_refCount = 0;

int _cpuid(_processor_info*) { return 0; }

bool VR2Box::Initialize(bool skipQuery, int version) {
  // The refusal comes before the count, so a failed call must not be paired with Shutdown.
  if (version != 2) return false;
  ++s_refCount;
  if (s_pVR2Box != nullptr) return true;
  _processor_info info;
  if (!skipQuery) _cpuid(&info);
  s_pVR2Box = new VR2Box_std();
  return true;
}

void VR2Box::Shutdown() {
  // A surplus Shutdown also lands here: deleting null does nothing and the count stays 0.
  if (s_refCount < 2) {
    delete s_pVR2Box;
    s_pVR2Box = nullptr;
    s_refCount = 0;
  } else {
    --s_refCount;
  }
}

void VR2Box_std::FastCopy4(void* destination, const void* source, unsigned long bytes) {
  std::memcpy(destination, source, bytes);
}

void VR2Box_std::Matrix4FastMultiply(matrix4& r, const matrix4& a, const matrix4& b) const {
  // Summed left to right with separate products, the same on every machine.
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      float sum = a.m[i] * b.m[4 * j];
      sum = sum + a.m[4 + i] * b.m[4 * j + 1];
      sum = sum + a.m[8 + i] * b.m[4 * j + 2];
      sum = sum + a.m[12 + i] * b.m[4 * j + 3];
      r.m[4 * j + i] = sum;
    }
  }
}
