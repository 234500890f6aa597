/*
 * Checks the immediate-mode, array and display-list drawing calls by comparing the GL calls
 * recorded in rec with the expected ones. The fixture gives the state four texture units before it
 * starts the primitive code. Each test then draws and reads rec.calls, rec.Count or rec.Calls,
 * clearing the record between steps so that a count covers one step alone. Features are switched
 * through rglCan, and rglState is filled by hand where a test needs a known starting point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/rglprimitive.h"
#include "render_fixture.h"

namespace {

class RenderPrimitive : public RenderTest {
 protected:
  // The unit count is written before rglStartupPrimitive so that it is already in place when the
  // start-up code runs.
  void SetUp() override {
    RenderTest::SetUp();
    rglState.numTextureUnits = 4;
    rglStartupPrimitive();
  }
};

TEST_F(RenderPrimitive, ArraysNeedEnoughVerticesForTheirKind) {
  struct Case {
    PrimitiveType type;
    int count;
    bool drawn;
  };
  // The counts sit around the smallest one that draws: two vertices make no triangle and three
  // make one, while three are too few for a quad strip.
  const Case cases[] = {{triangleList, 2, false}, {triangleList, 3, true}, {quadStrip, 3, false},
                        {quadList, 4, true},      {lineLoop, 1, false},    {pointList, 1, true},
                        {polygonPrim, 0, false}};
  for (const Case& c : cases) {
    rec.calls.clear();
    EXPECT_EQ(rglRenderVertexArray(c.type, c.count), c.drawn) << c.type << " " << c.count;
    EXPECT_EQ(rec.Count("glDrawArrays"), c.drawn ? 1 : 0);
  }
}

TEST_F(RenderPrimitive, ANegativeCountDrawsSixteenBitIndices) {
  const int indices[3] = {};
  // The sign of the count selects the index type: -6 goes out as 6 with GL_UNSIGNED_SHORT, and 3
  // stays 3 with GL_UNSIGNED_INT.
  EXPECT_TRUE(rglRenderIndexedVertexArray(triangleList, -6, indices));
  EXPECT_TRUE(rglRenderIndexedVertexArray(triangleList, 3, indices));
  // Recorded arguments are doubles, so the index address is converted the same way before the
  // comparison.
  const double at = static_cast<double>(reinterpret_cast<uintptr_t>(indices));
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{
                           Call("glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, at}),
                           Call("glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_INT, at})}));
}

TEST_F(RenderPrimitive, UnindexedListsGoThroughTheIndexPool) {
  std::vector<FatVertex> vertices(2048);
  // Each vertex carries its own index in x, so the last recorded glVertex3fv shows which vertex
  // was drawn last.
  for (size_t i = 0; i < vertices.size(); ++i) vertices[i].position[0] = static_cast<float>(i);
  const unsigned int mask = vcPosition3 | vcNormal | vcUV0;
  // The limit lies between the two counts: 2048 vertices issue nothing, and 2047 are all drawn
  // within one glBegin and glEnd pair.
  rglRenderPrimitive(triangleList, 2048, vertices.data(), mask);
  EXPECT_TRUE(rec.calls.empty());
  rglRenderPrimitive(triangleList, 2047, vertices.data(), mask);
  const std::vector<GLCall> drawn = rec.Calls("glVertex3fv");
  ASSERT_EQ(drawn.size(), size_t{2047});
  EXPECT_EQ(drawn[2046].args[0], 2046.0);
  EXPECT_EQ(rec.Count("glNormal3fv"), 2047);
  EXPECT_EQ(rec.Count("glMultiTexCoord2fv"), 2047);
  EXPECT_EQ(rec.Count("glBegin"), 1);
  EXPECT_EQ(rec.Count("glEnd"), 1);
}

TEST_F(RenderPrimitive, ColourInTheMaskPutsTheVertexColourBack) {
  rglState.vertexColour = vector4{0.5f, 0.5f, 0.5f, 1};
  FatVertex v[1];
  // The vertex's red of 1 differs from the recorded 0.5, so the final glColor4fv is known to come
  // from rglState.
  v[0].colour[0] = 1;
  const int index[1] = {0};
  rglRenderIndexedPrimitive(pointList, 1, v, index, vcColour | vcPosition2);
  EXPECT_EQ(rec.calls.back(), Call("glColor4fv", {0.5, 0.5, 0.5, 1}));
  // The fixed colour-and-2-D loop does the same after switching on smooth shading.
  rec.calls.clear();
  rglRenderPrimitive(lineList, 1, v, vcColour | vcPosition2);
  EXPECT_EQ(rec.calls.front(), Call("glShadeModel", {GL_SMOOTH}));
  EXPECT_EQ(rec.calls.back(), Call("glColor4fv", {0.5, 0.5, 0.5, 1}));
}

TEST_F(RenderPrimitive, DisplayListsNeedTheFeature) {
  EXPECT_EQ(rglGenLists(3), 1);
  rglBeginList(1, compileAndExecuteList);
  EXPECT_TRUE(rglState.inList);
  rglEndList();
  EXPECT_FALSE(rglState.inList);
  EXPECT_EQ(rec.Calls("glNewList"), (std::vector<GLCall>{Call("glNewList", {1, GL_COMPILE_AND_EXECUTE})}));
  rglCan[eCanDisplayList] = false;
  rec.calls.clear();
  EXPECT_EQ(rglGenLists(3), 0);
  rglDelLists(1, 3);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(RenderPrimitive, ResetStateLeavesEveryUnitReplacingAndUnbound) {
  // Each unit starts with a mode and a texture other than the expected ones, and unit 3 is made
  // active, so a reset of the active unit alone would fail the loop below.
  for (glTextureUnitState& unit : rglState.unit) {
    unit.textureMode = modulateMode;
    unit.boundTexture = 9;
  }
  rglState.activeTextureUnit = 3;
  rglState.cap.blend = true;
  // The calls made here are dropped by the clear that follows, so the five glDisable calls counted
  // below come from rglResetState.
  rglSetDefaultCaps();
  rec.calls.clear();
  rglResetState();
  for (const glTextureUnitState& unit : rglState.unit) {
    EXPECT_EQ(unit.textureMode, replaceMode);
    EXPECT_EQ(unit.boundTexture, 0u);
  }
  EXPECT_EQ(rglGetTextureUnit(), 0u);
  EXPECT_FALSE(rglState.inList);
  EXPECT_EQ(rglState.matDiffuse[1], (vector4{1, 1, 1, 1}));
  // Everything reached OpenGL although the record already held it.
  EXPECT_EQ(rec.Count("glDisable"), 5);
  EXPECT_EQ(rec.calls.back(), Call("glShadeModel", {GL_FLAT}));
}

}  // namespace
