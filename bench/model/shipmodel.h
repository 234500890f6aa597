#pragma once
// The ship-sized model the loading benchmarks read, and the rendering table of client-memory
// vertex buffers they load it against (no OpenGL call is made).

#include <cstdint>
#include <vector>

#include "model/mesh/vodwriter.h"
#include "render/rndtable.h"

namespace benchship {

// Client-memory vertex buffers of the back end; no OpenGL call is made.
inline rndTable& bufferTable() {
  static rndTable table = [] {
    rndTable t{};
    t.createVertexBuffer = &rglCreateVertexBuffer;
    t.releaseVertexBuffer = &rglReleaseVertexBuffer;
    t.lockVertexBuffer = &rglLockVertexBuffer;
    t.unlockVertexBuffer = &rglUnlockVertexBuffer;
    t.canUse = [](BooleanCap, bool) { return false; };
    t.genLists = [](int) { return 0; };
    return t;
  }();
  return table;
}

// Three levels of a hull of boxes and engine cylinders: about 5,000 vertices at level 0.
inline VodModel shipModel() {
  VodModel model;
  model.materials = {{"hull", "plainHull", false, {}}};
  VodSubMesh hull{"Hull", "", {}};
  for (int level = 0; level < 3; ++level) {
    VodMesh mesh;
    const int parts = 24 >> level;
    for (int i = 0; i < parts; ++i) {
      const float centre[3] = {static_cast<float>(i), 0.0f, static_cast<float>(i % 5)};
      const float half[3] = {1.0f, 0.5f, 2.0f};
      mesh.groups.push_back(vodBox(centre, half, 0));
      mesh.groups.push_back(vodCylinder(centre, 0.5f, 1.0f, 20 >> level, 0));
    }
    hull.levels.push_back(mesh);
  }
  model.subMeshes.push_back(hull);
  return model;
}

inline std::vector<uint8_t> shipBytes() { return vodBytes(shipModel()); }

}  // namespace benchship
