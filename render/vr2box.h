#pragma once
// VR2Box: fast routines chosen once when the application sets up its systems and reached
// through VR2Box::s_pVR2Box. Here the only implementation is plain single-precision code.

#include "core/math/matrix.h"

class VR2Box {
 public:
  virtual ~VR2Box() = default;
  /// Copies bytes from source to destination, as memcpy.
  virtual void FastCopy4(void* destination, const void* source, unsigned long bytes) = 0;
  /// result = a × b for matrices of 16 floats in column order; result must be neither a nor b.
  virtual void Matrix4FastMultiply(matrix4& result, const matrix4& a, const matrix4& b) const = 0;

  /// Starts the routines for one more user; false (nothing changed) for a version other
  /// than 2.
  static bool Initialize(bool skipQuery, int version);
  /// Ends one user; the last one destroys the implementation.
  static void Shutdown();

  /// The chosen implementation; null while not started.
  static VR2Box* s_pVR2Box;
  /// The number of users.
  static int s_refCount;
};

class VR2Box_std : public VR2Box {
 public:
  void FastCopy4(void* destination, const void* source, unsigned long bytes) override;
  void Matrix4FastMultiply(matrix4& result, const matrix4& a, const matrix4& b) const override;
};

/// What the processor query fills.
struct _processor_info {
  char name[32] = "unknown";
  unsigned int features = 0;
};

/// The processor query: answers 0 and leaves the description as it is.
int _cpuid(_processor_info* info);
