#pragma once
// FXMemory: the blocks that effect objects live in, and the handles that name them. Blocks come
// one at a time from the pool "FXObject" and go back to a free list, never to the pool, until
// the memory is destroyed; child lists take their nodes from the small-block pool "FXChildren".
//
// A handle is a block index, the tag 222, the block's serial when it was issued and the
// memory's generation: a destroyed object's block carries the tag 220 and a reissued one a new
// serial, and a block whose serial has gone round once is retired rather than issued again, so a
// stale handle never names a live object. Main thread only.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/mempool.h"
#include "fx/fxmanager.h"

class FXMemory {
 public:
  using Handle = FXHandle;

  /// One entry of a block's child list.
  struct ChildNode {
    Handle handle;
    ChildNode* next;
  };

  static constexpr uint16_t kTagInUse = 222;
  static constexpr uint16_t kTagFree = 220;
  static constexpr std::size_t kBlockSize = 512;

  /// One object's block: its state, the children's handles in creation order and the object
  /// itself.
  struct Block {
    uint16_t stateTag;  ///< kTagInUse or kTagFree
    uint16_t serial;    ///< counts the issues of the block, modulo 65536
    uint32_t link;      ///< in use: the object's cache index; free: the next free block
    ChildNode* firstChild;
    ChildNode* lastChild;
    alignas(FXManager::kObjectAlign) unsigned char object[FXManager::kObjectSpace];

    FXManager::Object* Object() { return std::launder(reinterpret_cast<FXManager::Object*>(object)); }
  };

  /// Creates the pools; a memory made while another lives issues nothing (its pool name is taken).
  FXMemory();
  /// Returns every block to the pool and destroys the pools; objects must be gone.
  ~FXMemory();
  FXMemory(const FXMemory&) = delete;
  FXMemory& operator=(const FXMemory&) = delete;

  /// Issues a block with an empty child list; InvalidHandle when the pool gives no memory.
  Handle Alloc();
  /// Frees the block of handle (its child list too); fatal when handle is not in use.
  void Release(Handle handle);

  /// Appends child to the child list of block; false when the pool gives no node.
  bool ChildAppend(Block& block, Handle child);
  /// Removes the first entry of child from the child list of block; nothing when absent.
  void ChildRemove(Block& block, Handle child);
  /// Whether handle names a block in use: false for the all-zero handle and other generations'
  /// handles; fatal for a corrupt tag or a block that does not exist.
  bool HandleInUse(Handle handle) const;
  /// HandleInUse without the fatal cases: false for them.
  bool HandleWellFormed(Handle handle) const;
  /// The block of a handle in use.
  Block& BlockOf(Handle handle) const { return *m_blocks[handle.block]; }

  /// Blocks ever taken from the pool.
  uint32_t BlocksTaken() const { return static_cast<uint32_t>(m_blocks.size()); }
  /// Blocks issued and not released.
  uint32_t BlocksInUse() const { return m_inUse; }
  /// The generation of this memory's handles (never 0).
  uint32_t Generation() const { return m_generation; }

 private:
  static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

  void FreeChildren(Block& block);

  MemoryPoolObj m_pool;
  MemPoolSmall m_childPool;
  std::vector<Block*> m_blocks;
  uint32_t m_freeHead = kNoBlock;
  uint32_t m_inUse = 0;
  uint32_t m_generation;
};

static_assert(sizeof(FXMemory::Block) == FXMemory::kBlockSize, "an object block is 512 bytes");
