/*
 * Packs arrays of FatVertex into a vertex buffer, attribute by attribute, and binds that buffer
 * for drawing through the rndTable. VertexArray holds the CPU copy, the count and the component
 * mask, and passes the buffer work to the implementation its constructor picked. The usual path is
 * set or own, then optimize, which creates and fills the buffer, then apply before drawing and
 * unapply after it. Both implementations share the packing helpers and differ in where the packed
 * bytes go. Replacing the vertices destroys the old buffer first, so the array must be unapplied
 * by then.
 */
#include "model/mesh/vertexarray.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/debug.h"
#include "model/mesh/gfxoptions.h"
#include "render/rndtable.h"

namespace {

// At most one position format is packed: a mask with both vcPosition3 and vcPosition4 yields three
// floats. Zero means no position, and streamsOf then adds no position stream.
unsigned int positionBits(unsigned int mask) {
  if (mask & vcPosition3) return vcPosition3;
  if (mask & vcPosition2) return vcPosition2;
  if (mask & vcPosition4) return vcPosition4;
  return 0;
}

uint8_t colourByte(float c) {
  // Beyond 0..1 the conversion to a byte is undefined: clamp first.
  const float clamped = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
  // The cast truncates, so 0.5 gives 127.5 and is stored as 127. NaN fails the test against 0
  // above and ends up as 0.
  return static_cast<uint8_t>(clamped * 255.0f);
}

// One attribute of n vertices, packed at its stride into dst.
void packAttribute(unsigned int attribute, int n, const FatVertex* v, uint8_t* dst, int stride) {
  // The source advances by whole vertices and the destination by its stride, so one loop serves
  // both tightly packed and spaced layouts.
  for (int i = 0; i < n; ++i, dst += stride) {
    const FatVertex& f = v[i];
    switch (attribute) {
      case vcPosition3: std::memcpy(dst, f.position, 12); break;
      case vcPosition2: std::memcpy(dst, f.position, 8); break;
      case vcPosition4: std::memcpy(dst, f.position, 16); break;
      case vcNormal: {
        // A normal is written as 16 bytes, the three components followed by a zero.
        const float normal[4] = {f.normal[0], f.normal[1], f.normal[2], 0.0f};
        std::memcpy(dst, normal, 16);
        break;
      }
      case vcColour:
        for (int c = 0; c < 4; ++c) dst[c] = colourByte(f.colour[c]);
        break;
      case vcAttribute6: std::memcpy(dst, f.tangent, 12); break;
      case vcAttribute7: std::memcpy(dst, f.binormal, 12); break;
      case vcUV0: std::memcpy(dst, f.uv[0], 8); break;
      case vcUV1: std::memcpy(dst, f.uv[1], 8); break;
      case vcUV2: std::memcpy(dst, f.uv[2], 8); break;
      case vcUV3: std::memcpy(dst, f.uv[3], 8); break;
      default: break;
    }
  }
}

// Where one attribute lies in a buffer. Writing through mapped memory uses address, while the
// sub-range upload has no mapping and uses offset instead.
struct Stream {
  unsigned int attribute;
  void* address;
  int offset;
  int stride;
};

// The attributes of mask in writing order, with where they lie in d.
std::vector<Stream> streamsOf(unsigned int mask, const VertexBufferDescriptor& d) {
  std::vector<Stream> streams;
  if (const unsigned int position = positionBits(mask)) streams.push_back({position, d.position, d.positionOffset, d.positionStride});
  if (mask & vcNormal) streams.push_back({vcNormal, d.normal, d.normalOffset, d.normalStride});
  if (mask & vcColour) streams.push_back({vcColour, d.colour, d.colourOffset, d.colourStride});
  if (mask & vcAttribute6) streams.push_back({vcAttribute6, d.attribute6, d.attribute6Offset, d.attribute6Stride});
  if (mask & vcAttribute7) streams.push_back({vcAttribute7, d.attribute7, d.attribute7Offset, d.attribute7Stride});
  // Shifting vcUV0 by the set number relies on the four texture set bits being consecutive. The
  // sets have their own addresses and offsets but share one stride.
  for (unsigned int set = 0; set < 4; ++set)
    if (mask & (vcUV0 << set)) streams.push_back({vcUV0 << set, d.uv[set], d.uvOffset[set], d.uvStride});
  return streams;
}

}  // namespace

void doWriteVertexRange(unsigned int mask, int first, int n, const VertexBufferDescriptor& d, const FatVertex* vertices) {
  // Here first counts from the start of the descriptor, while vertices is read from its own
  // element 0.
  if (n <= 0 || first < 0 || vertices == nullptr) return;
  for (const Stream& s : streamsOf(mask, d)) {
    if (s.address == nullptr || s.stride <= 0) continue;
    // With first 10 and a stride of 12, writing starts 120 bytes into the attribute.
    packAttribute(s.attribute, n, vertices, static_cast<uint8_t*>(s.address) + static_cast<std::size_t>(first) * s.stride, s.stride);
  }
}

// ---------------------------------------------------------------------------------------------
// VertexArrayBasic

void VertexArrayBasic::create(rndTable* gl, unsigned int mask, int count) {
  // Releasing the previous buffer first keeps a repeated create from losing its handle.
  destroy(gl);
  handle = gl->createVertexBuffer(mask, count);
}

void VertexArrayBasic::destroy(rndTable* gl) {
  // Zero stands for no buffer, which makes a repeated destroy harmless.
  if (handle == 0) return;
  gl->releaseVertexBuffer(handle);
  handle = 0;
}

VertexBufferDescriptor* VertexArrayBasic::lock(rndTable* gl, unsigned int, int first, int count) {
  return gl->lockVertexBuffer(handle, first, count);
}

bool VertexArrayBasic::unlock(rndTable* gl, unsigned int, int first, int count) {
  return gl->unlockVertexBuffer(handle, first, count);
}

bool VertexArrayBasic::apply(rndTable* gl, unsigned int mask, int first, int count) {
  return gl->applyVertexBufferWithMask(handle, mask, first, count);
}

bool VertexArrayBasic::unapply(rndTable* gl, unsigned int) { return gl->unapplyVertexBuffer(handle); }

bool VertexArrayBasic::reapply(rndTable* gl, unsigned int mask) { return gl->reapplyVertexBuffer(handle, mask); }

void VertexArrayBasic::writeVertexRange(rndTable* gl, unsigned int mask, int total, int first, int n, const FatVertex* vertices) {
  // The lock covers the buffer from vertex 0, so first can index the descriptor directly.
  VertexBufferDescriptor* d = lock(gl, mask, 0, total);
  if (d == nullptr) return;
  doWriteVertexRange(mask, first, n, *d, vertices);
  unlock(gl, mask, 0, total);
}

// ---------------------------------------------------------------------------------------------
// VertexArrayVBO

void VertexArrayVBO::create(rndTable* gl, unsigned int, int) {
  // Only the name is made here; lock allocates the storage, once the mask and count give its size.
  destroy(gl);
  name = gl->createVBO();
}

void VertexArrayVBO::destroy(rndTable* gl) {
  if (name == 0) return;
  gl->deleteVBO(name);
  name = 0;
}

VertexBufferDescriptor* VertexArrayVBO::lock(rndTable* gl, unsigned int mask, int, int count) {
  if (name == 0) return nullptr;
  gl->bindVBO(name);
  int vertexSize = 0, totalSize = 0;
  gl->fillVertexBufferDescriptor(mask, count, vertexSize, totalSize, descriptor);
  // Null data allocates new storage of that size and drops the old contents, so every vertex has
  // to be written after a lock. Partial writes therefore take another route in writeVertexRange.
  gl->setDataVBO(static_cast<unsigned long>(totalSize), nullptr, static_cast<VertexBufferObjectUsage>(usage));
  void* base = gl->mapVBO(static_cast<VertexBufferObjectAccess>(kWriteOnly));
  if (base == nullptr) return nullptr;
  gl->setVertexBufferDescriptorBase(descriptor, base);
  return &descriptor;
}

bool VertexArrayVBO::unlock(rndTable* gl, unsigned int, int, int) {
  if (name == 0) return false;
  // Neither mapping nor unmapping takes a name, so the buffer bound by lock must still be bound
  // here.
  gl->unMapVBO();
  return true;
}

bool VertexArrayVBO::apply(rndTable* gl, unsigned int mask, int first, int count) {
  if (name == 0) return false;
  // The last lock left pointers into the mapping in the descriptor. A null base turns them into
  // offsets, which is what a bound buffer object expects.
  gl->setVertexBufferDescriptorBase(descriptor, nullptr);
  gl->bindVBO(name);
  gl->applyVBO(mask, descriptor, first, count, true);
  return true;
}

bool VertexArrayVBO::unapply(rndTable* gl, unsigned int mask) {
  gl->applyVBO(mask, descriptor, 0, 0, false);
  return true;
}

bool VertexArrayVBO::reapply(rndTable* gl, unsigned int mask) {
  gl->applyVBO(mask, descriptor, 0, 0, false);
  return true;
}

void VertexArrayVBO::writeVertexRange(rndTable* gl, unsigned int mask, int total, int first, int n, const FatVertex* vertices) {
  // A full write may discard the old storage, so it goes through lock. VertexArray clips n to the
  // count, so first is 0 in this case.
  if (n == total) {
    VertexBufferDescriptor* d = lock(gl, mask, 0, total);
    if (d != nullptr) doWriteVertexRange(mask, first, n, *d, vertices);
    unlock(gl, mask, 0, total);
    return;
  }
  if (name == 0) return;
  gl->bindVBO(name);
  int vertexSize = 0, totalSize = 0;
  // The layout is computed for the whole buffer, not for n, because attribute offsets can depend
  // on the total count.
  gl->fillVertexBufferDescriptor(mask, total, vertexSize, totalSize, descriptor);
  // Shared by all buffers and only ever grown, so it relies on the single-thread rule.
  static std::vector<uint8_t> scratch;
  for (const Stream& s : streamsOf(mask, descriptor)) {
    if (s.stride <= 0) continue;
    const std::size_t bytes = static_cast<std::size_t>(s.stride) * static_cast<std::size_t>(n);
    if (scratch.size() < bytes) scratch.resize(bytes);
    packAttribute(s.attribute, n, vertices, scratch.data(), s.stride);
    // For an attribute at offset 1200 with stride 12, vertex 10 starts at byte 1320. The upload
    // spans n whole strides, so each attribute needs a run of its own in the buffer.
    const unsigned long offset = static_cast<unsigned long>(s.offset) + static_cast<unsigned long>(first) * static_cast<unsigned long>(s.stride);
    gl->setSubDataVBO(offset, static_cast<unsigned long>(bytes), scratch.data());
  }
}

// ---------------------------------------------------------------------------------------------
// VertexArray

VertexArray* VertexArray::create() { return Constructor::getInstance()->createVertexArray(); }

VertexArray::VertexArray() {
  gfxOptionsManager* options = gfxOptionsManager::instance();
  // Without graphics options the client memory implementation is used. The pointer refers to a
  // member of this same object.
  m_impl = options != nullptr && options->useVBO() ? static_cast<VertexArrayI*>(&m_vbo) : &m_basic;
}

VertexArray::~VertexArray() { clear(); }

void VertexArray::clear() {
  if (m_applied) {
    g_dbFilename = "VertexArray";
    g_dbLineNum = 0;
    dbFatalfAux("VertexArray::clear() ... shouldn't be applied");
  }
  // optimize may have freed the copy while the buffer lives on, so a null copy alone is not enough
  // to stop here; the count must be 0 too.
  if (m_count == 0 && !m_vertices) return;
  m_count = 0;
  m_mask = 0;
  m_vertices.reset();
  if (rndTable* gl = Core::getTable()) m_impl->destroy(gl);
}

void VertexArray::set(int count, const FatVertex* vertices, unsigned int mask) {
  // This frees the current copy, so vertices must not point into this array's own storage.
  clear();
  m_count = std::max(count, 0);
  m_mask = mask;
  // The elements start value-initialised, and stay so when vertices is null.
  m_vertices = std::make_unique<FatVertex[]>(static_cast<std::size_t>(m_count));
  if (m_count > 0 && vertices != nullptr) std::copy(vertices, vertices + m_count, m_vertices.get());
}

void VertexArray::own(int count, std::unique_ptr<FatVertex[]> vertices, unsigned int mask) {
  clear();
  m_count = std::max(count, 0);
  m_mask = mask;
  m_vertices = std::move(vertices);
}

void VertexArray::setUsage(int usage) {
  if (usage == Static) m_vbo.usage = VertexArrayVBO::kStaticDraw;
  else if (usage == Dynamic) m_vbo.usage = VertexArrayVBO::kDynamicDraw;
}

bool VertexArray::optimize(bool release) {
  rndTable* gl = Core::getTable();
  if (m_count == 0 || !m_vertices || gl == nullptr) return false;
  m_impl->create(gl, m_mask, m_count);
  m_impl->writeVertexRange(gl, m_mask, m_count, 0, m_count, m_vertices.get());
  // After this the buffer is the sole holder of the vertices, and another optimize returns false
  // until set or own supplies new ones.
  if (release) m_vertices.reset();
  return true;
}

void VertexArray::writeVertexRange(int first, int n, const FatVertex* vertices) {
  rndTable* gl = Core::getTable();
  if (gl == nullptr || first < 0 || n <= 0 || first >= m_count) return;
  // With 100 vertices, first 90 and n 20, ten are written. The CPU copy is not updated, so a later
  // optimize from it brings the old values back.
  n = std::min(n, m_count - first);
  m_impl->writeVertexRange(gl, m_mask, m_count, first, n, vertices);
}

void VertexArray::setRange(int start, int count) {
  m_rangeStart = start;
  m_rangeCount = count;
}

bool VertexArray::apply(unsigned int mask) {
  rndTable* gl = Core::getTable();
  if (m_applied || gl == nullptr) return false;
  // Bits outside the own mask are dropped, since the buffer holds no data for them.
  mask = (mask == 0 ? m_mask : mask) & m_mask;
  const int start = m_rangeStart == -1 ? 0 : m_rangeStart;
  const int count = m_rangeCount == -1 ? m_count : m_rangeCount;
  if (m_impl->apply(gl, mask, start, count)) m_applied = true;
  return m_applied;
}

bool VertexArray::unapply() {
  rndTable* gl = Core::getTable();
  if (!m_applied || gl == nullptr) return false;
  // The full mask is passed, which also covers an apply that bound only some of the attributes.
  if (m_impl->unapply(gl, m_mask)) m_applied = false;
  return !m_applied;
}
