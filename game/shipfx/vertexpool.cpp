/*
 * Cuts a single vertex array into equal blocks and tracks them in two places that must agree: a
 * stack of free offsets and an in-use flag per block index. Initialize has to run before a block
 * can be had. NewBlock then moves an offset off the stack and DelBlock puts it back, while writes
 * and releases both pass through BlockOf, which turns down handles not handed out.
 */
#include "game/shipfx/vertexpool.h"

#include "core/debug.h"
#include "model/mesh/vertexarray.h"

VertexPool::VertexPool() = default;
VertexPool::~VertexPool() = default;

void VertexPool::Initialize(uint32_t blockSize, uint32_t blockCount, unsigned int format) {
  m_vertexArray.reset();
  // Dividing keeps the test free of 32-bit overflow: for blocks of 24 vertices, 65536 / 24 lets
  // 2730 through.
  if (blockSize > 0 && blockCount > kMaxVertices / blockSize) {
    dbTracef("VertexPool: %u blocks of %u vertices exceed %u vertices; %u blocks kept", blockCount, blockSize,
             kMaxVertices, kMaxVertices / blockSize);
    blockCount = kMaxVertices / blockSize;
  }
  // No blocks means an empty free list, so NewBlock never reaches its division by the block size.
  if (blockSize == 0) blockCount = 0;
  m_blockSize = blockSize;
  m_blockCount = blockCount;
  const uint32_t total = blockSize * blockCount;
  m_vertexArray = std::make_unique<VertexArray>();
  m_vertexArray->setUsage(VertexArray::Dynamic);
  m_vertexArray->own(static_cast<int>(total), std::make_unique<FatVertex[]>(total), format);
  m_vertexArray->optimize(false);
  m_freeBlocks.clear();
  m_freeBlocks.reserve(blockCount);
  // Pushed from the highest offset down because NewBlock takes from the back: 3 blocks of 4 give
  // 8, 4, 0.
  for (uint32_t i = blockCount; i-- > 0;) m_freeBlocks.push_back(i * blockSize);
  m_inUse.assign(blockCount, false);
}

uint32_t VertexPool::NewBlock() {
  if (m_freeBlocks.empty()) {
    static bool s_traced = false;
    if (!s_traced) dbTracef("VertexPool exhausted; numFreeBlocks = 0");
    s_traced = true;
    return InvalidHandle;
  }
  const uint32_t offset = m_freeBlocks.back();
  m_freeBlocks.pop_back();
  m_inUse[offset / m_blockSize] = true;
  return offset;
}

bool VertexPool::BlockOf(uint32_t handle, uint32_t& index) const {
  if (handle == InvalidHandle || m_blockSize == 0 || handle % m_blockSize != 0) return false;
  index = handle / m_blockSize;
  return index < m_blockCount && m_inUse[index];
}

void VertexPool::DelBlock(uint32_t handle) {
  if (handle == InvalidHandle) return;
  uint32_t index = 0;
  if (!BlockOf(handle, index)) {
    dbTracef("VertexPool: block %u is not handed out; not released", handle);
    return;
  }
  m_inUse[index] = false;
  m_freeBlocks.push_back(handle);
}

void VertexPool::WriteBlock(uint32_t handle, const FatVertex* vertices) {
  uint32_t index = 0;
  if (vertices == nullptr || m_vertexArray == nullptr || !BlockOf(handle, index)) return;
  m_vertexArray->writeVertexRange(static_cast<int>(handle), static_cast<int>(m_blockSize), vertices);
}

bool VertexPool::Apply(unsigned int mask) { return m_vertexArray != nullptr && m_vertexArray->apply(mask); }

bool VertexPool::Unapply() { return m_vertexArray != nullptr && m_vertexArray->unapply(); }
