#pragma once
// Joint trees for the hierarchy tests, written by the model writer and read back through the
// chunk reader as the model loader reads them; a proxy that records what it is asked to draw.

#include <memory>
#include <string>
#include <vector>

#include "core/iff.h"
#include "core/streams/ramstream.h"
#include "model/hierarchy/hierarchystatic.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "model/mesh/vodwriter.h"

inline VodJoint Joint(const std::string& name, const std::string& parent, vector3 position = {},
                      vector3 rotation = {}) {
  VodJoint joint;
  joint.name = name;
  joint.parent = parent;
  joint.position[0] = position.x, joint.position[1] = position.y, joint.position[2] = position.z;
  joint.rotation[0] = rotation.x, joint.rotation[1] = rotation.y, joint.rotation[2] = rotation.z;
  return joint;
}

struct ImportedTree {
  std::unique_ptr<HierarchyStatic> hierarchy = std::make_unique<HierarchyStatic>();
  bool imported = false;
};

/// Reads the HIER chunk of the DTRM form of bytes (cut to length when given).
inline ImportedTree ImportBytes(std::vector<uint8_t> bytes) {
  ImportedTree tree;
  RamStream stream;
  stream.Attach(bytes.data(), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  stream.SetStreamName("tree.vod");
  IFF iff;
  iff.attach(&stream);
  iff.addHandler(IFFId("DTRM"), IFF_FORM, [](IFF* reader, IFFChunk*, void* context, void*) {
    reader->addHandler(IFFId("HIER"), [](IFF*, IFFChunk* chunk, void* c, void*) {
      auto* t = static_cast<ImportedTree*>(c);
      t->imported = t->hierarchy->import(chunk);
      return 0;
    }, context, nullptr, 0);
    return reader->parse();
  }, &tree, nullptr, 0);
  iff.parse();
  return tree;
}

inline ImportedTree ImportTree(const std::vector<VodJoint>& joints) {
  VodModel model;
  model.joints = joints;
  return ImportBytes(vodBytes(model));
}

struct DrawCall {
  SubMesh* subMesh;
  matrix4 transform;
  float alpha;
  bool goblin;
};

class RecordingProxy : public MeshRenderProxy {
 public:
  void Render(SubMesh* subMesh, const matrix4& transform, const MeshInstance*, unsigned int, float alpha,
              const vector4&, bool goblin) override {
    calls.push_back({subMesh, transform, alpha, goblin});
  }
  std::vector<DrawCall> calls;
};
