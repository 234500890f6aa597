/*
 * Checks how an effect shader turns its blend type, wrap and filter modes and animation frames
 * into state on the rendering table, and what the loaders hand back when an asset is missing or
 * unreadable. The shader tests need no manager. Those that reach the rendering table put a
 * recorder on a local one, make it current through FXGL::m_gl or Core, and have to undo that
 * before they return, because both settings are global. The loader tests run on the effects
 * fixture and write their broken files into its directory.
 */
#include "fx/fxgl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/core.h"
#include "render/rndtable.h"
#include "render/texture.h"
#include "render/textureproxy.h"
#include "support/render/rndrecorder.h"
#include "tests/fx/fx_fixture.h"

namespace {

using Type = FXManager::Type;

TEST(FXShader, TheBlendTypesSetTheirFactorsAndUnknownValuesBlendAsNone) {
  const struct {
    int blend;
    BlendFunc source, destination;
  } cases[] = {
      {Type::BLEND_NONE, oneBlend, zeroBlend},
      {Type::BLEND_ALPHA, srcalphaBlend, invsrcalphaBlend},
      {Type::BLEND_ADDITIVE, oneBlend, oneBlend},
      {Type::BLEND_MULTIPLY, destcolourBlend, zeroBlend},
      {Type::BLEND_ADDITIVE_ALPHA, srcalphaBlend, oneBlend},
      {7, oneBlend, zeroBlend},
      {-1, oneBlend, zeroBlend},
  };
  for (const auto& c : cases) {
    FXShader shader;
    // Starts from factors that no case expects, so a call that left the shader unchanged would
    // fail in every row.
    shader.setBlend(invdestalphaBlend, invdestalphaBlend);
    SetShaderBlend(shader, static_cast<Type::BlendType>(c.blend));
    EXPECT_EQ(shader.srcBlend(), c.source) << c.blend;
    EXPECT_EQ(shader.destBlend(), c.destination) << c.blend;
  }
}

TEST(FXShader, ApplyingSetsTheStateInItsOrderAndCounts) {
  rndTable table{};
  RndRecorder recorder(table);
  // The table lives on this test's stack, so the global pointer has to be put back before the test
  // ends.
  rndTable* const before = FXGL::m_gl;
  FXGL::m_gl = &table;
  FXShader shader;
  SetShaderBlend(shader, Type::BLEND_ALPHA);
  shader.setWrapMode(clampToEdgeWrap);
  shader.setFilterMode(linearFilter);
  // The count is shared by all shaders and may hold applies from earlier tests.
  FXShader::resetStats();
  shader.apply(nullptr);
  // The overload taking a time. Without a texture or animation it sets the same state as the one
  // above.
  shader.apply(0.5f);
  FXGL::m_gl = before;
  const std::vector<RndCall> once = {
      {"setCap", {texture0Cap, 0}},
      {"setCap", {blendCap, 1}},
      {"setSrcBlend", {srcalphaBlend}},
      {"setDestBlend", {invsrcalphaBlend}},
      {"setTextureUnitMode", {modulateMode}},
      {"setTextureWrap", {clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap}},
      {"setTextureFilter", {linearFilter, linearFilter}},
      {"setTextureAnisotropy", {0}},
  };
  // The second apply sends the full state again, although nothing has changed since the first.
  std::vector<RndCall> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(recorder.calls, twice);
  EXPECT_EQ(FXShader::getNumApplies(), 2);
  FXShader::resetStats();
  EXPECT_EQ(FXShader::getNumApplies(), 0);
}

TEST(FXShader, WithoutTextureOrAnimationThereAreNoCoordinates) {
  FXShader shader;
  vector2 uv[4];
  EXPECT_FALSE(shader.getUV(0, uv));
  EXPECT_FALSE(shader.getUV(0.5f, uv));
  EXPECT_EQ(shader.getTexture(3), nullptr);
  // The count is 1 even without a texture, so it doesn't show that getTexture will return one.
  EXPECT_EQ(shader.getNumTextures(), 1);
}

TEST(FXShader, AnAnimationFrameIndexPastTheEndTakesTheLastFrame) {
  rndTable table{};
  RndRecorder recorder(table);
  // Set before the textures are made and taken away after they are released, so that a table is
  // current for their whole life.
  Core::setTable(&table);
  // Frames are cells of one atlas; each holds a texture of its own, released with the animation.
  Texture* first = new Texture(0, texture2DTarget);
  Texture* second = new Texture(0, texture2DTarget);
  auto animation = std::make_unique<TextureAnim>();
  animation->layoutColumns = 2;
  animation->addFrame(first, 0, 0);
  // A different cell from the first frame, so the two have different coordinates and the checks
  // below can tell them apart.
  animation->addFrame(second, 0, 1);
  FXShader shader;
  // The shader is given a plain pointer and the test keeps ownership.
  shader.setTextureAnim(animation.get());
  EXPECT_EQ(shader.getNumTextures(), 2);
  vector2 last[4], past[4];
  ASSERT_TRUE(shader.getUV(1, last));
  // Valid indices are 0 and 1, so 2 is the first one past the end. Wrapping round would give frame
  // 0 there, so this shows that the index is clamped.
  for (const int index : {2, 9}) {
    ASSERT_TRUE(shader.getUV(index, past)) << index;
    for (int corner = 0; corner < 4; ++corner) EXPECT_EQ(past[corner], last[corner]) << index;
    EXPECT_EQ(shader.getTexture(index), second) << index;
  }
  EXPECT_EQ(shader.getTexture(0), first);
  animation.reset();
  Core::setTable(nullptr);
}

class FXLoaders : public fxtest::FXTest {};

TEST_F(FXLoaders, AMissingTextureStillGivesAShaderThatDrawsUntextured) {
  // A made-up pointer that is never followed. It shows that the loader itself writes null on
  // failure.
  Texture* texture = reinterpret_cast<Texture*>(1);
  std::unique_ptr<FXShader> shader;
  EXPECT_FALSE(FXLoadTexture("art/fx/missing.tga", Type::BLEND_ADDITIVE, false, texture, shader));
  EXPECT_EQ(texture, nullptr);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->texture(), nullptr);
  EXPECT_EQ(shader->wrapMode(), clampToEdgeWrap);
  EXPECT_EQ(shader->filterMode(), linearFilter);
  EXPECT_EQ(shader->srcBlend(), oneBlend);
  EXPECT_EQ(shader->destBlend(), oneBlend);
  vector2 uv[4];
  EXPECT_FALSE(shader->getUV(0, uv));

  std::unique_ptr<TextureAnim> animation;
  // The shader from the load above is passed in again and replaced. The flag is true this time, so
  // the wrap mode goes from clamping to repeating.
  EXPECT_FALSE(FXLoadTextureAnim("art/fx/missing.anim", Type::BLEND_ALPHA, true, animation, shader));
  EXPECT_EQ(animation, nullptr);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->wrapMode(), repeatWrap);
  EXPECT_EQ(shader->textureAnim(), nullptr);
}

TEST_F(FXLoaders, MissingModelsAndListsLoadNothingAndBadNamesInAListAreSkipped) {
  Mesh* mesh = reinterpret_cast<Mesh*>(1);
  EXPECT_FALSE(FXLoadGeometry("data:art/fx/missing.vod", mesh));
  EXPECT_EQ(mesh, nullptr);
  std::unique_ptr<FXMeshList> list;
  EXPECT_FALSE(FXLoadGeometryList("data:art/fx/missing.lua", list));
  EXPECT_EQ(list, nullptr);
  m_dir.write("art/fx/broken.vod", "not a model");
  m_dir.write("art/fx/meshes.lua", "mesh = { \"data:art/fx/missing.vod\", \"data:art/fx/broken.vod\" }\n");
  // Loading succeeds once the list itself can be read, even if none of its entries can. Callers
  // have to check the number of meshes, since getMesh gives null on an empty list.
  ASSERT_TRUE(FXLoadGeometryList("data:art/fx/meshes.lua", list));
  EXPECT_EQ(list->getNumMeshes(), 0);
  EXPECT_EQ(list->getMesh(0), nullptr);
  EXPECT_EQ(list->getMesh(-1), nullptr);
  EXPECT_EQ(list->getMaxRadius(), 0.0f);
}

}  // namespace
