// Reads arbitrary bytes as a model file's battle-scar reference meshes (the FORM "BSRM"
// blocks of its detailed model) and queries each mesh that loads: the reader may fail the
// form, but never read outside the input, crash, leak or loop.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/iff.h"
#include "core/streams/ramstream.h"
#include "model/hierarchy/decalrefmesh.h"

namespace {

int handleBSRM(IFF* iff, IFFChunk* chunk, void*, void*) {
  DecalRefMesh mesh;
  std::string why;
  if (!mesh.load(iff, chunk, "fuzz", &why)) return 0;
  std::vector<uint16_t> triangles;
  mesh.intersect(mesh.getSphereCentre(), mesh.getSphereRadius(), triangles);
  mesh.intersect(vector3(1.0f, 2.0f, 3.0f), 0.5f, triangles);
  return 0;
}

int handleDTRM(IFF* iff, IFFChunk*, void*, void*) {
  iff->addHandler(IFFId("BSRM"), IFF_FORM, handleBSRM, nullptr, nullptr, 0);
  return iff->parse();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(data), size, false, SM_Read);
  stream.SetStreamName("fuzz.vod");
  IFF iff;
  iff.attach(&stream);
  iff.addHandler(IFFId("DTRM"), IFF_FORM, handleDTRM, nullptr, nullptr, 0);
  iff.addHandler(IFFId("BSRM"), IFF_FORM, handleBSRM, nullptr, nullptr, 0);
  iff.parse();
  return 0;
}
