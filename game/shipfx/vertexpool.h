#pragma once
// VertexPool: one vertex array cut into equal blocks of vertices, handed out by handle (the
// offset of the block's first vertex), for geometry that comes and goes in pieces of one size
// (decals). Blocks are handed out from offset 0 upward; released blocks are handed out again
// last-released first. Main thread only; the vertex array draws through the render core.
//
// Failures: a pool that runs out answers InvalidHandle, tracing "VertexPool exhausted;
// numFreeBlocks = 0" once per run; writing or releasing InvalidHandle does nothing; releasing a
// block that is not handed out (already free, not a block's offset, beyond the pool) is refused
// with a trace, so that one block never serves two owners. Every vertex of the pool is
// addressable by 16-bit indices: a pool asked for more than kMaxVertices vertices keeps only
// the blocks that fit, with a trace.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/rgltypes.h"

class VertexArray;

class VertexPool {
 public:
  static constexpr uint32_t InvalidHandle = 0xFFFFFFFFu;
  /// The most vertices a pool holds: what 16-bit indices address.
  static constexpr uint32_t kMaxVertices = 65536;

  VertexPool();
  ~VertexPool();
  VertexPool(const VertexPool&) = delete;
  VertexPool& operator=(const VertexPool&) = delete;

  /// Releases a previous array and makes one of blockSize × blockCount default vertices with the
  /// vertex component mask format, drawn dynamically; every block is free.
  void Initialize(uint32_t blockSize, uint32_t blockCount, unsigned int format);
  /// The next free block's handle, or InvalidHandle.
  uint32_t NewBlock();
  void DelBlock(uint32_t handle);
  /// Writes the block's blockSize vertices.
  void WriteBlock(uint32_t handle, const FatVertex* vertices);
  /// Binds and unbinds the array (mask as VertexArray::apply).
  bool Apply(unsigned int mask);
  bool Unapply();

  uint32_t BlockSize() const { return m_blockSize; }
  uint32_t BlockCount() const { return m_blockCount; }
  uint32_t FreeBlockCount() const { return static_cast<uint32_t>(m_freeBlocks.size()); }
  const VertexArray* Array() const { return m_vertexArray.get(); }

 private:
  /// The block index of a handed-out block's handle; false for anything else.
  bool BlockOf(uint32_t handle, uint32_t& index) const;

  uint32_t m_blockCount = 0;
  uint32_t m_blockSize = 0;
  std::unique_ptr<VertexArray> m_vertexArray;
  std::vector<uint32_t> m_freeBlocks;  ///< offsets; the next handed out is the last
  std::vector<bool> m_inUse;           ///< by block index
};
