/*
 * Compares the two ways a mesh proxy handles a sub-mesh: the direct one draws it at once between a
 * matrix push and pop, while the batch one makes no table call of its own. A fake sub-mesh writes
 * its draws into the recorder's list, which puts them in order with the table's calls.
 */
#include "game/view/meshproxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/mesh/mesh.h"
#include "model/mesh/meshbatcher.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"

namespace {

// A sub-mesh that notes each draw among the table's calls.
class NotingSubMesh : public SubMesh {
 public:
  void adjustDetail(float, Mesh::LockType) override {}
  void render(const MeshInstance* instance, Mesh::LockType lock, uint32_t level, float alpha,
              const vector4& colour) override {
    // Goes through the current recorder, so one has to exist before the sub-mesh is drawn. A null
    // instance is written as 0.
    RndRecorder::current->calls.push_back(
        {"subMesh", {instance == nullptr ? 0.0 : 1.0, double(lock), double(level), alpha, colour.x, colour.w}});
  }
  void setShaderList(StateBlock_Type, const ShaderList*) override {}
  const ShaderList* getShaderList(StateBlock_Type) const override { return nullptr; }
  void optimize() override {}
  void createDisplayLists() override {}
  int getNumPolys() const override { return 0; }
  void setMinLOD(float) override {}
  void setDetailLevel(float) override {}
};

TEST(DirectMeshRender, DrawsUnderTheTransformAndPutsTheMatrixBack) {
  RndRecorder recorder(gl);
  DirectMeshRender proxy;
  MeshRenderProxy& asProxy = proxy;
  // A null sub-mesh must not even touch the matrix stack.
  asProxy.Render(nullptr, matrix4::ident, nullptr, 0, 1.0f, {1, 1, 1, 1}, false);
  EXPECT_TRUE(recorder.calls.empty());

  NotingSubMesh subMesh;
  asProxy.Render(&subMesh, matrix4::ident, nullptr, 2, 0.5f, {0.25f, 1, 1, 0.75f}, true);
  // The second 2 is the level passed in. The first is the lock, which the proxy chooses itself, as
  // Render is given none.
  const std::vector<RndCall> expected = {
      {"pushMatrix", {}}, {"multMatrix", {}}, {"subMesh", {0, 2, 2, 0.5, 0.25, 0.75}}, {"popMatrix", {}}};
  EXPECT_EQ(recorder.calls, expected);
}

TEST(BatchMeshRender, DrawsNothingByItself) {
  RndRecorder recorder(gl);
  BatchMeshRender proxy;
  NotingSubMesh subMesh;
  proxy.Render(&subMesh, matrix4::ident, nullptr, 0, 1.0f, {1, 1, 1, 1}, false);  // no batcher
  ASSERT_TRUE(MeshBatcher::Startup());
  MeshBatcher::Instance()->AttachGL(&gl);
  MeshBatcher::Instance()->StartBatch();
  // With a batch open the sub-mesh may be taken in, but nothing is drawn before the shutdown.
  proxy.Render(&subMesh, matrix4::ident, nullptr, 0, 1.0f, {1, 1, 1, 1}, true);
  proxy.Render(nullptr, matrix4::ident, nullptr, 0, 1.0f, {1, 1, 1, 1}, false);
  EXPECT_TRUE(recorder.calls.empty());
  MeshBatcher::Shutdown();
}

}  // namespace
