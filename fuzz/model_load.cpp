// Loads arbitrary bytes as a model file, with render states found for every shader name:
// the loader may fail the load, but never read outside the input, crash, leak or loop.
// Embedded textures are skipped (their reader has a target of its own) and no rendering table
// is attached, so vertex arrays keep their vertices in memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/ramstream.h"
#include "model/mesh/light.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"
#include "render/stateblockmanager.h"
#include "render/stateparser.h"

namespace {

// One render state for every shader name but those starting with "x", with a static texture
// variable and a float variable.
CompoundStateBlock* anyBlock() {
  static std::unique_ptr<CompoundStateBlock> block = [] {
    StateBlockManager::startup();
    const std::string text =
        "static Texture $diffuse\nsimple p() {\n texture $diffuse\n alphaRef $fade\n}\n"
        "compound any() {\n addPass p\n addPass p\n}\n";
    StateParseResult result;
    parseStateText("fuzz.st", text.data(), text.size(), StateParseSearch{"any", true}, result);
    return std::move(result.compound);
  }();
  return block.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    meshRegisterMakers();
    MeshLoader::setQuickLoad(true);
    LightManager::startup();
    anyBlock();
    setShaderBlockFinder([](const char* name) -> CompoundStateBlock* { return name[0] != 'x' ? anyBlock() : nullptr; });
    return true;
  }();
  (void)ready;
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(data), size, false, SM_Read);
  stream.SetStreamName("fuzz.vod");
  std::string warnings;
  if (ParentMesh* model = MeshLoader::loadModel(&stream, &warnings)) {
    float radius = 0.0f;
    model->getBoundingSphere(&radius, nullptr);
    model->release();
  }
  LightManager::i()->resetLights();
  return 0;
}
