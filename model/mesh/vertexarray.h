#pragma once
// VertexArray: fat vertices packed by a vertex component mask (render/rgltypes.h,
// VertexComponent) into a vertex buffer of the rendering table, and bound for drawing. Two
// implementations sit behind one interface: renderer vertex buffers in client memory
// (VertexArrayBasic) and vertex buffer objects (VertexArrayVBO), chosen when the array is
// constructed from the graphics options' buffer-object flag.
//
// Formats per vertex: positions as 3, 2 or 4 floats (priority 0x1, 0x1000, 0x800), the normal
// as 3 floats, the colour as 4 bytes (each component clamped to 0..1, times 255, truncated),
// texture sets as 2 floats, tangent and binormal as 3 floats each.
//
// Everything draws through the render core's table (Core::getTable). Clearing an applied array
// is a broken invariant of its owner and fatal. Main thread only.

#include <cstdint>
#include <memory>

#include "render/core.h"
#include "render/rgltypes.h"

struct rndTable;

/// Writes vertices first to first + n - 1 of the attributes in mask through descriptor d.
/// Nothing else of the destination is touched.
void doWriteVertexRange(unsigned int mask, int first, int n, const VertexBufferDescriptor& d, const FatVertex* vertices);

/// One implementation of a vertex array's buffer.
class VertexArrayI {
 public:
  virtual ~VertexArrayI() = default;
  virtual void create(rndTable* gl, unsigned int mask, int count) = 0;
  virtual void destroy(rndTable* gl) = 0;
  /// The descriptor to write through, or null without a buffer.
  virtual VertexBufferDescriptor* lock(rndTable* gl, unsigned int mask, int first, int count) = 0;
  virtual bool unlock(rndTable* gl, unsigned int mask, int first, int count) = 0;
  virtual bool apply(rndTable* gl, unsigned int mask, int first, int count) = 0;
  virtual bool unapply(rndTable* gl, unsigned int mask) = 0;
  virtual bool reapply(rndTable* gl, unsigned int mask) = 0;
  virtual void writeVertexRange(rndTable* gl, unsigned int mask, int total, int first, int n, const FatVertex* vertices) = 0;
};

/// Renderer vertex buffers in client memory.
class VertexArrayBasic : public VertexArrayI {
 public:
  void create(rndTable* gl, unsigned int mask, int count) override;
  void destroy(rndTable* gl) override;
  VertexBufferDescriptor* lock(rndTable* gl, unsigned int mask, int first, int count) override;
  bool unlock(rndTable* gl, unsigned int mask, int first, int count) override;
  bool apply(rndTable* gl, unsigned int mask, int first, int count) override;
  bool unapply(rndTable* gl, unsigned int mask) override;
  bool reapply(rndTable* gl, unsigned int mask) override;
  void writeVertexRange(rndTable* gl, unsigned int mask, int total, int first, int n, const FatVertex* vertices) override;

  unsigned int handle = 0;
};

/// Vertex buffer objects.
class VertexArrayVBO : public VertexArrayI {
 public:
  static constexpr unsigned int kStaticDraw = 0x88E4;
  static constexpr unsigned int kDynamicDraw = 0x88E8;
  static constexpr unsigned int kWriteOnly = 0x88BA;

  void create(rndTable* gl, unsigned int mask, int count) override;
  void destroy(rndTable* gl) override;
  VertexBufferDescriptor* lock(rndTable* gl, unsigned int mask, int first, int count) override;
  bool unlock(rndTable* gl, unsigned int mask, int first, int count) override;
  bool apply(rndTable* gl, unsigned int mask, int first, int count) override;
  bool unapply(rndTable* gl, unsigned int mask) override;
  bool reapply(rndTable* gl, unsigned int mask) override;
  /// A range shorter than the buffer goes through sub-range uploads of each attribute, so the
  /// other vertices keep their contents whatever the size of the range.
  void writeVertexRange(rndTable* gl, unsigned int mask, int total, int first, int n, const FatVertex* vertices) override;

  unsigned int usage = kStaticDraw;
  unsigned int name = 0;
  VertexBufferDescriptor descriptor;
};

class VertexArray : public Core {
 public:
  enum Usage { Static = 0, Dynamic = 1 };

  /// A new array from the render core's factory.
  static VertexArray* create();

  /// Empty and unapplied; the implementation follows the graphics options' buffer-object flag.
  VertexArray();
  ~VertexArray() override;
  VertexArray(const VertexArray&) = delete;
  VertexArray& operator=(const VertexArray&) = delete;

  /// Clears, then keeps a copy of count vertices with mask.
  void set(int count, const FatVertex* vertices, unsigned int mask);
  /// Clears, then takes ownership of vertices (count of them) with mask.
  void own(int count, std::unique_ptr<FatVertex[]> vertices, unsigned int mask);
  /// Static or dynamic drawing for a buffer object; other values are ignored.
  void setUsage(int usage);
  /// Builds the buffer from the CPU copy and, with release, frees the copy; false (nothing
  /// changed) without vertices or without a copy.
  bool optimize(bool release);
  /// Writes n vertices from first on (clipped to the array).
  void writeVertexRange(int first, int n, const FatVertex* vertices);
  /// The range bound by apply; count -1 means to the end.
  void setRange(int start, int count);
  /// Binds the attributes of mask (0: the own mask) intersected with the own mask; true when
  /// it is applied now, false when it already was or the buffer refused.
  bool apply(unsigned int mask);
  /// Unbinds; true when no longer applied, false when it was not applied.
  bool unapply();

  bool isApplied() const { return m_applied; }
  int getCount() const { return m_count; }
  unsigned int getMask() const { return m_mask; }
  int getRangeStart() const { return m_rangeStart; }
  int getRangeCount() const { return m_rangeCount; }
  const FatVertex* getVertices() const { return m_vertices.get(); }
  bool usesBufferObject() const { return m_impl == &m_vbo; }

 private:
  void clear();

  VertexArrayI* m_impl;
  VertexArrayVBO m_vbo;
  VertexArrayBasic m_basic;
  bool m_applied = false;
  int m_count = 0;
  unsigned int m_mask = 0;
  std::unique_ptr<FatVertex[]> m_vertices;
  int m_rangeStart = 0;
  int m_rangeCount = -1;
};
