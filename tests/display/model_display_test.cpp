// A model written by the model writer, loaded and drawn for one frame through a mesh instance
// on the real back end, and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/streams/ramstream.h"
#include "display_fixture.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"
#include "model/mesh/vodwriter.h"
#include "render/core.h"
#include "render/stateblockmanager.h"
#include "render/stateparser.h"

namespace {

// One pass that colours what it draws red; its inverse puts white back.
CompoundStateBlock* redBlock() {
  static std::unique_ptr<CompoundStateBlock> block = [] {
    const std::string text = "simple red() {\n setVertexColour 1.0 0.0 0.0 1.0\n}\ncompound body() {\n addPass red\n}\n";
    StateParseResult result;
    EXPECT_TRUE(parseStateText("red.st", text.data(), text.size(), StateParseSearch{"body", true}, result)) << result.error;
    for (const auto& pass : result.compound->ownBlocks())
      result.compound->appendInverseBlock(StateBlockManager::i()->createInverseBlock(*pass));
    return std::move(result.compound);
  }();
  return block.get();
}

// One pass that changes nothing of the colour: what is drawn keeps the current white, or the
// vertices' own colours where they carry them.
CompoundStateBlock* plainBlock() {
  static std::unique_ptr<CompoundStateBlock> block = [] {
    const std::string text = "simple plain() {\n lineWidth 1.0\n}\ncompound flat() {\n addPass plain\n}\n";
    StateParseResult result;
    EXPECT_TRUE(parseStateText("plain.st", text.data(), text.size(), StateParseSearch{"flat", true}, result)) << result.error;
    for (const auto& pass : result.compound->ownBlocks())
      result.compound->appendInverseBlock(StateBlockManager::i()->createInverseBlock(*pass));
    return std::move(result.compound);
  }();
  return block.get();
}

TEST_F(Display, ALoadedModelDrawsThroughItsInstance) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  std::string error;
  gl.getError(error);
  Core::setTable(&gl);
  meshRegisterMakers();
  ASSERT_TRUE(StateBlockManager::startup());
  StateBlockManager::i()->attachGL(&gl);
  setShaderBlockFinder([](const char* name) { return std::string(name) == "flat" ? plainBlock() : redBlock(); });

  VodModel description;
  description.materials = {{"body", "body", true, {}}};
  const float centre[3] = {0, 0, 0}, half[3] = {0.5f, 0.5f, 0.5f};
  VodMesh mesh;
  mesh.groups.push_back(vodBox(centre, half, 0));
  description.subMeshes.push_back({"Root", "", {mesh}});
  const std::vector<uint8_t> bytes = vodBytes(description);
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  ParentMesh* model = MeshLoader::loadModel(&stream);
  ASSERT_NE(model, nullptr) << MeshLoader::lastError();
  MeshInstance* instance = MeshInstance::create();
  instance->attachMesh(model);

  gl.setClearColour(vector4{0, 0, 0, 1});
  gl.clearBuffers(7);
  gl.setCap(lightingCap, false);
  gl.setCap(texture0Cap, false);
  gl.setCap(cullCap, false);
  gl.setCap(depthbufferCap, false);
  gl.setMatrixMode(projectionMatrix);
  gl.setIdentity();
  gl.setMatrixMode(modelviewMatrix);
  gl.setIdentity();
  model->renderSubMesh(matrix4(), instance, 0, 1.0f, vector4(), 0);

  ExpectNear(At(400, 300), {255, 0, 0});
  ExpectNear(At(10, 10), {0, 0, 0});
  EXPECT_EQ(gl.getVertexColour().y, 1.0f);  // the pass's colour was put back
  gl.getError(error);
  EXPECT_EQ(error, "");

  // The same triangles as a progressive mesh give the same picture (a box turned a little,
  // sampled on a grid of points across the window), both white: the progressive mesh's white
  // wedge colours, the basic mesh's current colour.
  auto frame = [&](ParentMesh* drawn) {
    MeshInstance* own = MeshInstance::create();
    own->attachMesh(drawn);
    gl.clearBuffers(7);
    gl.setMatrixMode(modelviewMatrix);
    gl.setIdentity();
    matrix3 turn;
    turn.MakeRotateXYZ(0.5f, 0.4f, 0.0f);
    gl.multMatrix(matrix4(turn));
    drawn->renderSubMesh(matrix4(), own, 0, 1.0f, vector4(), 0);
    std::vector<Pixel> pixels;
    for (int y = 5; y < 600; y += 20)
      for (int x = 5; x < 800; x += 20) pixels.push_back(At(x, y));
    own->release();
    return pixels;
  };
  VodModel plain;
  plain.materials = {{"flat", "flat", true, {}}};
  plain.subMeshes = description.subMeshes;
  const std::vector<uint8_t> plainBytes = vodBytes(plain);
  RamStream plainStream;
  plainStream.Attach(const_cast<uint8_t*>(plainBytes.data()), static_cast<unsigned long>(plainBytes.size()), false, SM_Read);
  ParentMesh* basicModel = MeshLoader::loadModel(&plainStream);
  ASSERT_NE(basicModel, nullptr) << MeshLoader::lastError();
  VodModel varying;
  varying.materials = plain.materials;
  VodVaryMesh vary;
  vodVaryMeshFromGroups(mesh.groups, vary);
  varying.varyMeshes = {vary};
  const std::vector<uint8_t> varyBytes = vodBytes(varying);
  RamStream varyStream;
  varyStream.Attach(const_cast<uint8_t*>(varyBytes.data()), static_cast<unsigned long>(varyBytes.size()), false, SM_Read);
  ParentMesh* progressive = MeshLoader::loadModel(&varyStream);
  ASSERT_NE(progressive, nullptr) << MeshLoader::lastError();
  const std::vector<Pixel> basic = frame(basicModel);
  const std::vector<Pixel> varied = frame(progressive);
  ASSERT_EQ(basic.size(), varied.size());
  int lit = 0;
  for (std::size_t i = 0; i < basic.size(); ++i) {
    EXPECT_EQ(basic[i].r, varied[i].r) << i;
    EXPECT_EQ(basic[i].g, varied[i].g) << i;
    EXPECT_EQ(basic[i].b, varied[i].b) << i;
    lit += basic[i].g > 128 ? 1 : 0;
  }
  EXPECT_GT(lit, 10);
  gl.getError(error);
  EXPECT_EQ(error, "");
  progressive->release();
  basicModel->release();

  instance->release();
  model->release();
  setShaderBlockFinder(nullptr);
  StateBlockManager::shutdown();
  Core::setTable(nullptr);
}

}  // namespace
