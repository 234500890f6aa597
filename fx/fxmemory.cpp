/*
 * Issues, checks and takes back object blocks, and keeps a linked list of child handles in each.
 * Alloc prefers the free list to the pool and stamps the block's new serial into the handle;
 * HandleInUse later compares that stamp with the block. BlockOf indexes without a check, so a
 * handle has to pass HandleInUse first.
 */
#include "fx/fxmemory.h"

#include <new>

#include "core/debug.h"

namespace {

// Every memory takes the next generation, so that no handle of an earlier manager resolves in
// a later one; 0 is skipped because the all-zero handle names nothing.
uint32_t s_lastGeneration = 0;

uint32_t NextGeneration() {
  if (++s_lastGeneration == 0) s_lastGeneration = 1;
  return s_lastGeneration;
}

}  // namespace

FXMemory::FXMemory() : m_pool("FXObject", 0), m_childPool("FXChildren"), m_generation(NextGeneration()) {}

FXMemory::~FXMemory() {
  for (Block* block : m_blocks) {
    if (block->stateTag == kTagInUse) FreeChildren(*block);
    // The member pools are destroyed after this body, so both can still take memory back here.
    MemPoolFree(m_pool.m_pool, block);
  }
}

FXMemory::Handle FXMemory::Alloc() {
  uint32_t index = m_freeHead;
  Block* block = nullptr;
  if (index != kNoBlock) {
    block = m_blocks[index];
    m_freeHead = block->link;
  } else {
    void* memory = MemPoolAlloc(m_pool.m_pool, sizeof(Block));
    if (memory == nullptr) return FXManager::InvalidHandle;
    // The index stays valid for good, because m_blocks only grows while the memory lives.
    index = static_cast<uint32_t>(m_blocks.size());
    m_blocks.push_back(new (memory) Block{});
    block = m_blocks.back();
    block->serial = 0;
  }
  block->stateTag = kTagInUse;
  // The first issue has serial 1 and the next 2, so a handle kept from the first no longer
  // matches.
  ++block->serial;
  block->link = 0;
  block->firstChild = nullptr;
  block->lastChild = nullptr;
  ++m_inUse;
  return Handle{index, kTagInUse, block->serial, m_generation};
}

void FXMemory::Release(Handle handle) {
  if (!HandleInUse(handle)) dbFatalf("FX -- Memory corruption in freeing");
  Block& block = BlockOf(handle);
  FreeChildren(block);
  // A retired block is also tagged free and counted out, and it stays in m_blocks for the
  // destructor to return.
  block.stateTag = kTagFree;
  --m_inUse;
  // A block whose serial would go round is kept out of use, so that no handle issued before the
  // wrap can name its next object.
  if (block.serial == 0xFFFFu) return;
  block.link = m_freeHead;
  m_freeHead = handle.block;
}

bool FXMemory::HandleInUse(Handle handle) const {
  if (handle == FXManager::InvalidHandle) return false;
  if (handle.tag != kTagInUse) dbFatalf("FX -- Memory corruption in handle");
  // Tested before the index, since a handle of another generation may hold an index beyond this
  // memory's blocks.
  if (handle.generation != m_generation) return false;
  if (handle.block >= m_blocks.size()) dbFatalf("FX -- Memory corruption in handle");
  const Block& block = *m_blocks[handle.block];
  // After a release the serial still matches and only the tag tells; after a reissue only the
  // serial does.
  return block.stateTag == kTagInUse && block.serial == handle.serial;
}

bool FXMemory::HandleWellFormed(Handle handle) const {
  if (handle == FXManager::InvalidHandle) return true;
  if (handle.tag != kTagInUse) return false;
  // True does not mean in use: stale handles and those of other generations pass too.
  return handle.generation != m_generation || handle.block < m_blocks.size();
}

bool FXMemory::ChildAppend(Block& block, Handle child) {
  auto* node = static_cast<ChildNode*>(m_childPool.Alloc(sizeof(ChildNode)));
  if (node == nullptr) return false;
  *node = ChildNode{child, nullptr};
  if (block.lastChild != nullptr) {
    block.lastChild->next = node;
  } else {
    block.firstChild = node;
  }
  block.lastChild = node;
  return true;
}

void FXMemory::ChildRemove(Block& block, Handle child) {
  ChildNode* before = nullptr;
  for (ChildNode* node = block.firstChild; node != nullptr; before = node, node = node->next) {
    if (node->handle != child) continue;
    (before != nullptr ? before->next : block.firstChild) = node->next;
    // Removing the only entry leaves before null, which empties both ends of the list.
    if (block.lastChild == node) block.lastChild = before;
    m_childPool.Free(node, sizeof(ChildNode));
    return;
  }
}

void FXMemory::FreeChildren(Block& block) {
  for (ChildNode* node = block.firstChild; node != nullptr;) {
    ChildNode* next = node->next;
    m_childPool.Free(node, sizeof(ChildNode));
    node = next;
  }
  block.firstChild = nullptr;
  block.lastChild = nullptr;
}
