// Loading a ship-sized model from memory against copying its bytes, and packing fat vertices
// into a planar vertex buffer against copying them whole.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/streams/ramstream.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"
#include "model/mesh/vertexarray.h"
#include "model/mesh/vodwriter.h"
#include "render/rndtable.h"
#include "shipmodel.h"

namespace {

using benchship::bufferTable;
using benchship::shipBytes;

// Times loading and releasing the ship model, with BM_CopyShipBytes as the yardstick over the same
// bytes; both report bytes per second. BM_PackVertices and BM_MemcpyVertices form a second pair,
// which reports vertices per second. The table of client-memory buffers is installed before the
// first load and removed only after the last model has been released.
void BM_LoadShipModel(benchmark::State& state) {
  meshRegisterMakers();
  Core::setTable(&bufferTable());
  const std::vector<uint8_t> bytes = shipBytes();
  for (auto _ : state) {
    // A new stream for each iteration starts reading at the first byte again.
    RamStream stream;
    stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
    ParentMesh* model = MeshLoader::loadModel(&stream);
    benchmark::DoNotOptimize(model);
    // Releasing inside the loop keeps models from piling up, and puts the teardown into the
    // measured time.
    if (model != nullptr) model->release();
  }
  Core::setTable(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadShipModel);

void BM_CopyShipBytes(benchmark::State& state) {
  const std::vector<uint8_t> bytes = shipBytes();
  for (auto _ : state) {
    // Allocated and zero-filled on every pass, so the row includes more than the bare copy.
    std::vector<uint8_t> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_CopyShipBytes);

constexpr int kVertices = 4096;
constexpr unsigned int kMask = vcPosition3 | vcNormal | vcColour | vcUV0;

void BM_PackVertices(benchmark::State& state) {
  std::vector<FatVertex> vertices(kVertices);
  for (int i = 0; i < kVertices; ++i) vertices[static_cast<std::size_t>(i)].position[0] = static_cast<float>(i);
  VertexBufferDescriptor d;
  int vertexSize = 0, total = 0;
  // The order matters: this call yields the total size, the memory is allocated from it, and only
  // then can the descriptor be given its base address. The vector must not be resized afterwards,
  // or the descriptor would point at freed memory.
  rglFillVertexBufferDescriptor(kMask, kVertices, vertexSize, total, d);
  std::vector<uint8_t> memory(static_cast<std::size_t>(total));
  rglSetVertexBufferDescriptorBase(d, memory.data());
  for (auto _ : state) {
    doWriteVertexRange(kMask, 0, kVertices, d, vertices.data());
    benchmark::DoNotOptimize(memory.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVertices);
}
BENCHMARK(BM_PackVertices);

void BM_MemcpyVertices(benchmark::State& state) {
  std::vector<FatVertex> vertices(kVertices);
  std::vector<FatVertex> copy(kVertices);
  for (auto _ : state) {
    // Copies whole FatVertex records, whatever kMask selects, so compare the two rows by items and
    // not by bytes.
    std::memcpy(copy.data(), vertices.data(), sizeof(FatVertex) * kVertices);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVertices);
}
BENCHMARK(BM_MemcpyVertices);

}  // namespace
