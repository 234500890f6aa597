// Loads arbitrary bytes as a model file, with render states found for every shader name:
// the loader may fail the load, but never read outside the input, crash, leak or loop.
// Embedded textures are skipped (their reader has a target of its own) and no rendering table
// is attached, so vertex arrays keep their vertices in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/streams/ramstream.h"
#include "model/mesh/light.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"

namespace {

class AnyBlock : public ShaderBlock {
 public:
  AnyBlock() {
    m_variables.addVariable("$diffuse", SV_Texture);
    m_variables.addVariable("$fogColour", SV_Colour);
    m_statics = {"$diffuse"};
  }
  const std::string& getName() const override { return m_name; }
  int getNumBlocks() const override { return 2; }
  const std::string& getPassName(int) const override { return m_name; }
  void executePass(int, const ShaderVariables*) override {}
  void executeInverse(int) override {}
  const ShaderVariables& getVariables() const override { return m_variables; }
  const std::vector<std::string>& getStaticVariables() const override { return m_statics; }

 private:
  std::string m_name = "light";
  ShaderVariables m_variables;
  std::vector<std::string> m_statics;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    meshRegisterMakers();
    MeshLoader::setQuickLoad(true);
    LightManager::startup();
    setShaderBlockFinder([](const char* name) -> ShaderBlock* {
      static AnyBlock block;
      return name[0] != 'x' ? &block : nullptr;  // names starting with x have no block
    });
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
