#pragma once
// Model files for the loader tests, written in memory by the model writer and loaded back.

#include <memory>
#include <string>
#include <vector>

#include "core/streams/ramstream.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"
#include "model/mesh/vodwriter.h"
#include "model_fixture.h"

struct ModelDeleter {
  void operator()(ParentMesh* model) const {
    if (model != nullptr) model->release();
  }
};
using ModelPtr = std::unique_ptr<ParentMesh, ModelDeleter>;

inline ModelPtr LoadBytes(const std::vector<uint8_t>& bytes, std::string* warnings = nullptr) {
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  stream.SetStreamName("test.vod");
  return ModelPtr(MeshLoader::loadModel(&stream, warnings));
}

/// A mesh body of one box group using material.
inline VodMesh BoxMesh(float half, uint32_t material = 0) {
  const float centre[3] = {0, 0, 0};
  const float size[3] = {half, half, half};
  VodMesh mesh;
  mesh.groups.push_back(vodBox(centre, size, material));
  return mesh;
}

inline VodParameter IntParameter(const std::string& name, int32_t value) {
  VodParameter p;
  p.name = name;
  for (int i = 0; i < 4; ++i) p.value.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
  return p;
}
