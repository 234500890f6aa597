/*
 * Holds vertex data in client memory and points OpenGL's vertex arrays at it. A buffer is created
 * from a component mask and a count, filled through the descriptor that locking returns, unlocked,
 * applied before drawing and unapplied after it. Every descriptor is laid out by the same routine,
 * one block per component, and becomes usable once a base address is added. Callers with memory of
 * their own can fill a descriptor and bind it directly, or point single streams. Handles lead to
 * the buffers through one map, which startup empties.
 */
#include "render/rglvertexbuffer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <new>

#include "render/gldispatch.h"
#include "render/rglcaps.h"
#include "render/rglerror.h"
#include "render/rglstate.h"
#include "render/rgltexture.h"
#include "render/rndtable.h"

namespace {

// The descriptor's pointers lead into memory, which this record owns, so they are valid just as
// long as the record lives.
struct VertexBuffer {
  bool locked = false;
  unsigned int mask = 0;
  unsigned int handle = 0;
  int size = 0;
  std::unique_ptr<unsigned char[]> memory;
  VertexBufferDescriptor descriptor;
};

std::map<unsigned int, VertexBuffer> vbMap;
// Raised before use, so the first handle is 1 and 0 can mean failure. Startup doesn't reset it,
// which keeps an old handle from matching a newer buffer.
unsigned int _vbHandle = 0;

VertexBuffer* find(unsigned int handle) {
  auto it = vbMap.find(handle);
  return it == vbMap.end() ? nullptr : &it->second;
}

void* at(void* base, int offset) { return static_cast<unsigned char*>(base) + offset; }

// A descriptor has four coordinate sets, so units beyond the fourth are left alone even if the
// card has them.
unsigned int unitsTouched() {
  return rglState.numTextureUnits < 4 ? rglState.numTextureUnits : 4;
}

// Lays out count vertices; false when the sizes do not fit an int.
bool layout(unsigned int mask, int count, int& vertexSize, int& totalSize,
            VertexBufferDescriptor& d) {
  // For 100 vertices with position, normal, colour and one coordinate set, the blocks start at 0,
  // 1600, 3200 and 3600; a vertex takes 44 bytes and the whole 4400.
  d = VertexBufferDescriptor{};
  vertexSize = 0;
  totalSize = 0;
  int64_t total = 0;
  bool fits = count >= 0;
  auto stream = [&](bool present, void*& pointer, int& offset, int& stride, int size) {
    if (!present) return;
    offset = static_cast<int>(total);
    // Until a base is set, the pointer holds the bare offset, so it can't be read through yet.
    pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(total));
    stride = size;
    vertexSize += size;
    // Summed in 64 bits so that overflow is seen rather than wrapped: 200,000,000 positions need
    // 3,200,000,000 bytes, above the int limit of 2,147,483,647. totalSize then stays 0.
    total += int64_t{count} * size;
    if (total > INT32_MAX) fits = false;
  };
  int uvStride = 0;
  // A position takes 16 bytes whichever position bit is set; bindDescriptor picks how many of its
  // floats are read.
  stream(mask & (vcPosition3 | vcPosition4 | vcPosition2), d.position, d.positionOffset,
         d.positionStride, 16);
  stream(mask & vcNormal, d.normal, d.normalOffset, d.normalStride, 16);
  stream(mask & vcColour, d.colour, d.colourOffset, d.colourStride, 4);
  stream(mask & vcAttribute6, d.attribute6, d.attribute6Offset, d.attribute6Stride, 12);
  stream(mask & vcAttribute7, d.attribute7, d.attribute7Offset, d.attribute7Stride, 12);
  for (unsigned int set = 0; set < 4; ++set)
    stream(mask & (vcUV0 << set), d.uv[set], d.uvOffset[set], uvStride, 8);
  // All sets share one stride. An absent set leaves the variable untouched, so a single present
  // set is enough to make it 8.
  d.uvStride = uvStride;
  if (!fits) return false;
  totalSize = static_cast<int>(total);
  return true;
}

void pointAttribute(unsigned int index, bool present, int stride, const void* pointer) {
  if (!rglCan[eCanVertexProgram]) return;
  if (present) {
    ogl::EnableVertexAttribArrayARB(index);
    // The normalise flag affects integer data only, so GL_TRUE changes nothing for these floats.
    ogl::VertexAttribPointerARB(index, 3, GL_FLOAT, GL_TRUE, stride, pointer);
  } else {
    ogl::DisableVertexAttribArrayARB(index);
  }
}

// Acts on the client unit selected last, so the caller must select the unit first.
void pointUnit(unsigned int unit, const VertexBufferDescriptor& d) {
  // A unit without its own stream reads coordinate set 0.
  const void* pointer = d.uv[unit] != nullptr ? d.uv[unit] : d.uv[0];
  ogl::TexCoordPointer(2, GL_FLOAT, d.uvStride, pointer);
}

// Components missing from the mask have their arrays disabled, or OpenGL would go on reading the
// previous buffer's pointers. The position array is the exception: without a position bit it stays
// as it was. The last unit visited remains the client-active one.
void bindDescriptor(unsigned int mask, const VertexBufferDescriptor& d) {
  if (mask & (vcPosition3 | vcPosition2 | vcPosition4)) {
    // If several position bits are set, three components win over two, and two over four.
    const GLint size = (mask & vcPosition3) ? 3 : (mask & vcPosition2) ? 2 : 4;
    ogl::EnableClientState(GL_VERTEX_ARRAY);
    ogl::VertexPointer(size, GL_FLOAT, d.positionStride, d.position);
  }
  if (mask & vcNormal) {
    ogl::EnableClientState(GL_NORMAL_ARRAY);
    ogl::NormalPointer(GL_FLOAT, d.normalStride, d.normal);
  } else {
    ogl::DisableClientState(GL_NORMAL_ARRAY);
  }
  if (mask & vcColour) {
    ogl::EnableClientState(GL_COLOR_ARRAY);
    ogl::ColorPointer(4, GL_UNSIGNED_BYTE, d.colourStride, d.colour);
  } else {
    ogl::DisableClientState(GL_COLOR_ARRAY);
  }
  pointAttribute(6, mask & vcAttribute6, d.attribute6Stride, d.attribute6);
  pointAttribute(7, mask & vcAttribute7, d.attribute7Stride, d.attribute7);
  for (unsigned int unit = 0; unit < unitsTouched(); ++unit) {
    rglSetClientTextureUnit(static_cast<int>(unit));
    const bool wanted = (mask & (vcUV0 << unit)) && (d.uv[unit] != nullptr || d.uv[0] != nullptr);
    if (wanted) {
      ogl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
      pointUnit(unit, d);
    } else {
      ogl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
}

// Moves the colour and coordinate pointers only and enables nothing, so it relies on an earlier
// bindDescriptor having enabled those arrays.
void adjustDescriptor(unsigned int mask, const VertexBufferDescriptor& d) {
  if (mask & vcColour) ogl::ColorPointer(4, GL_UNSIGNED_BYTE, d.colourStride, d.colour);
  for (unsigned int unit = 0; unit < unitsTouched(); ++unit) {
    if (!(mask & (vcUV0 << unit))) continue;
    rglSetClientTextureUnit(static_cast<int>(unit));
    ogl::TexCoordPointer(2, GL_FLOAT, d.uvStride, d.uv[unit]);
  }
}

bool applyBuffer(unsigned int handle, unsigned int mask, int first, int count) {
  VertexBuffer* vb = find(handle);
  if (vb == nullptr) return false;
  bindDescriptor(mask, vb->descriptor);
  // Locking covers the arrays as they stand, so it comes after the pointers are set. Each lock
  // needs its rglUnapplyVertexBuffer before the next, since OpenGL refuses a second one.
  if (rglCan[eCanCompileArrays]) ogl::LockArraysEXT(first, count);
  return true;
}

}  // namespace

void rglFillVertexBufferDescriptor(unsigned int mask, int count, int& vertexSize, int& totalSize,
                                   VertexBufferDescriptor& d) {
  if (!layout(mask, count, vertexSize, totalSize, d))
    rglSetError("fillVertexBufferDescriptor", "vertex buffer too large");
}

// An absent stream has offset 0, so its pointer becomes base itself rather than null. The mask,
// not the pointer, tells which streams exist.
void rglSetVertexBufferDescriptorBase(VertexBufferDescriptor& d, void* base) {
  d.base = base;
  d.position = at(base, d.positionOffset);
  d.normal = at(base, d.normalOffset);
  d.colour = at(base, d.colourOffset);
  d.attribute6 = at(base, d.attribute6Offset);
  d.attribute7 = at(base, d.attribute7Offset);
  for (int set = 0; set < 4; ++set) d.uv[set] = at(base, d.uvOffset[set]);
}

// The memory starts zeroed. A count of 0 is accepted and gets one byte; a negative count is
// refused like one that is too large.
unsigned int rglCreateVertexBuffer(unsigned int mask, int count) {
  VertexBuffer vb;
  int vertexSize = 0;
  if (!layout(mask, count, vertexSize, vb.size, vb.descriptor)) {
    rglSetError("createVertexBuffer", "vertex buffer too large");
    return 0;
  }
  // Handle 0 is refused by every operation, so a failed allocation answers it.
  vb.memory.reset(new (std::nothrow) unsigned char[vb.size > 0 ? vb.size : 1]());
  if (!vb.memory) {
    rglSetError("createVertexBuffer", "out of memory");
    return 0;
  }
  rglSetVertexBufferDescriptorBase(vb.descriptor, vb.memory.get());
  vb.mask = mask;
  vb.handle = ++_vbHandle;
  const unsigned int handle = vb.handle;
  // Moving the record hands over the allocation without relocating it, so the descriptor pointers
  // set above stay right.
  vbMap.emplace(handle, std::move(vb));
  return handle;
}

// Frees the memory at once. Arrays still pointing into it must not be drawn from until another
// buffer is applied.
bool rglReleaseVertexBuffer(unsigned int handle) { return vbMap.erase(handle) == 1; }

// The range arguments are ignored: the whole buffer is opened. The returned descriptor belongs to
// the buffer and ends with it. The flag only pairs lock with unlock; applying doesn't look at it.
VertexBufferDescriptor* rglLockVertexBuffer(unsigned int handle, int, int) {
  VertexBuffer* vb = find(handle);
  if (vb == nullptr || vb->locked) return nullptr;
  vb->locked = true;
  return &vb->descriptor;
}

bool rglUnlockVertexBuffer(unsigned int handle, int, int) {
  VertexBuffer* vb = find(handle);
  if (vb == nullptr || !vb->locked) return false;
  vb->locked = false;
  return true;
}

bool rglApplyVertexBuffer(unsigned int handle, int first, int count) {
  VertexBuffer* vb = find(handle);
  return vb != nullptr && applyBuffer(handle, vb->mask, first, count);
}

// The mask should name only components the buffer was created with, since the others have no block
// of their own.
bool rglApplyVertexBufferWithMask(unsigned int handle, unsigned int mask, int first, int count) {
  return applyBuffer(handle, mask, first, count);
}

bool rglReapplyVertexBuffer(unsigned int handle, unsigned int mask) {
  VertexBuffer* vb = find(handle);
  if (vb == nullptr) return false;
  adjustDescriptor(mask, vb->descriptor);
  return true;
}

// Ends the array lock but leaves the arrays enabled and pointing at the buffer. Call it before
// releasing: an unknown handle returns early and the lock would stay in place.
bool rglUnapplyVertexBuffer(unsigned int handle) {
  if (find(handle) == nullptr) return false;
  if (rglCan[eCanCompileArrays]) ogl::UnlockArraysEXT();
  return true;
}

// Every component in the mask gets the same address, so streams at different places take one call
// each. Positions aren't handled, and arrays outside the mask keep their state.
bool rglApplyVertexStream(unsigned int mask, const void* data, int stride) {
  if (mask & vcNormal) {
    ogl::EnableClientState(GL_NORMAL_ARRAY);
    ogl::NormalPointer(GL_FLOAT, stride, data);
  }
  if (mask & vcColour) {
    ogl::EnableClientState(GL_COLOR_ARRAY);
    ogl::ColorPointer(4, GL_UNSIGNED_BYTE, stride, data);
  }
  for (unsigned int unit = 0; unit < unitsTouched(); ++unit) {
    if (!(mask & (vcUV0 << unit))) continue;
    rglSetClientTextureUnit(static_cast<int>(unit));
    ogl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
    ogl::TexCoordPointer(2, GL_FLOAT, stride, data);
  }
  return true;
}

bool rglUnapplyVertexStream(unsigned int mask) {
  if (mask & vcNormal) ogl::DisableClientState(GL_NORMAL_ARRAY);
  if (mask & vcColour) ogl::DisableClientState(GL_COLOR_ARRAY);
  for (unsigned int unit = 0; unit < unitsTouched(); ++unit) {
    if (!(mask & (vcUV0 << unit))) continue;
    rglSetClientTextureUnit(static_cast<int>(unit));
    ogl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  return true;
}

// Binds the caller's own descriptor, whose base must already be set. It takes no array lock, so
// the range is unused, and with apply false it does nothing.
void rglApplyVBO(unsigned int mask, const VertexBufferDescriptor& d, int, int, bool apply) {
  if (apply) bindDescriptor(mask, d);
}

void rglReapplyVBO(unsigned int mask, const VertexBufferDescriptor& d) { adjustDescriptor(mask, d); }

void rglEnableArrayElement(unsigned int array) { ogl::EnableClientState(array); }
void rglDisableArrayElement(unsigned int array) { ogl::DisableClientState(array); }

void rglEnableVertexAttribute(unsigned int index) {
  if (rglCan[eCanVertexProgram]) ogl::EnableVertexAttribArrayARB(index);
}

void rglDisableVertexAttribute(unsigned int index) {
  if (rglCan[eCanVertexProgram]) ogl::DisableVertexAttribArrayARB(index);
}

void rglVertexAttributePointer(unsigned int index, int size, unsigned int type, bool normalized,
                               unsigned long stride, const void* pointer) {
  if (rglCan[eCanVertexProgram])
    ogl::VertexAttribPointerARB(index, size, type, normalized, static_cast<GLsizei>(stride),
                                pointer);
}

// Buffer objects are never created: every vertex is drawn from client memory.
unsigned int rglCreateVBO() { return 0; }
void rglDeleteVBO(unsigned int) {}
bool rglIsValidVBO(unsigned int) { return false; }
void rlgBindVBO(unsigned int) {}
void rglSetDataVBO(unsigned long, const void*, VertexBufferObjectUsage) {}
void rglSetSubDataVBO(unsigned long, unsigned long, const void*) {}
void rglGetSubDataVBO(unsigned long, unsigned long, void*) {}
void* rglMapVBO(VertexBufferObjectAccess) { return nullptr; }
bool rglUnMapVBO() { return false; }
void rglGetBufferParameterivVBO(VertexBufferObjectPName, int*) {}
void rglGetBufferPointervVBO(VertexBufferObjectPName, void**) {}

// Frees every buffer, so descriptors obtained by locking become invalid too.
void rglStartupVertexBuffer() { vbMap.clear(); }
