#pragma once
// Battle-scar reference meshes read from model files written by the model writer, as the
// model loader hands their forms over.

#include <memory>
#include <string>
#include <vector>

#include "core/iff.h"
#include "core/streams/ramstream.h"
#include "model/hierarchy/decalrefmesh.h"
#include "model/mesh/vodwriter.h"

namespace vr2test {

// A model file holding one joint and the given reference meshes, as the model writer makes it.
inline std::vector<uint8_t> ModelBytes(const std::vector<VodDecalRefMesh>& meshes) {
  VodModel model;
  model.joints = {VodJoint{"Root", "", {}, {}, {}}};
  model.decalRefMeshes = meshes;
  return vodBytes(model);
}

struct Loaded {
  std::vector<std::unique_ptr<DecalRefMesh>> meshes;
  std::string why;
  bool ok = true;
  std::string modelName;
};

// Reads every BSRM form of the file's detailed model the way the model loader hands them over.
inline Loaded Load(const std::vector<uint8_t>& bytes, const char* modelName = "ship") {
  Loaded loaded;
  loaded.modelName = modelName;
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  IFF iff;
  iff.attach(&stream);
  iff.addHandler(IFFId("DTRM"), IFF_FORM, [](IFF* reader, IFFChunk*, void* out, void*) {
    reader->addHandler(IFFId("BSRM"), IFF_FORM, [](IFF* r, IFFChunk* chunk, void* out, void*) {
      auto& l = *static_cast<Loaded*>(out);
      auto mesh = std::make_unique<DecalRefMesh>();
      if (!mesh->load(r, chunk, l.modelName.c_str(), &l.why)) {
        l.ok = false;
        return 1;
      }
      l.meshes.push_back(std::move(mesh));
      return 0;
    }, out, nullptr, 0);
    return reader->parse();
  }, &loaded, nullptr, 0);
  iff.parse();
  return loaded;
}

// A reference box of side 2 around the joint's origin, named name, written and read back.
inline Loaded LoadBox(const char* name, const char* joint, const char* modelName = "ship") {
  VodDecalRefMesh box;
  box.name = name;
  box.joint = joint;
  const float centre[3] = {0, 0, 0}, half[3] = {1, 1, 1};
  Loaded failed;
  failed.ok = false;
  failed.why = "the box's groups were refused";
  if (!vodDecalRefMeshFromGroups({vodBox(centre, half, 0)}, box)) return failed;
  vodFinishDecalRefMesh(box, nullptr);
  return Load(ModelBytes({box}), modelName);
}

}  // namespace vr2test
