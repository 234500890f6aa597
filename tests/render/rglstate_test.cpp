/*
 * Checks how the state setters keep rglState and OpenGL in step. Outside a display list a setter
 * such as rglSetDepthFunc compares the new value with the record, and sends and records it on a
 * change. Inside a list it sends the call regardless and leaves the record alone, though the
 * colour mask and vertex colour are recorded there too. Tests therefore write rglState directly to
 * fix the starting point, call setters and compare rec.calls. Errors are separate texts that
 * TakeError hands out once. The last test swaps the global dispatch table and restores it.
 */
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

using RenderState = RenderTest;

TEST_F(RenderState, ASetterIssuesOnlyOnAChange) {
  rglSetDepthWrite(true);
  rglSetDepthWrite(true);
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glDepthMask", {1})}));
  EXPECT_TRUE(rglGetDepthWrite());
}

TEST_F(RenderState, InsideAListEveryCallIsIssuedAndTheRecordKept) {
  // The record already holds lessFunc, so outside a list the first call would be skipped. A list
  // has to contain both calls, because the state in force when it is played may differ from the
  // record.
  rglState.depthFunc = lessFunc;
  rglState.inList = true;
  rglSetDepthFunc(lessFunc);
  rglSetDepthFunc(greaterFunc);
  rglState.inList = false;
  EXPECT_EQ(rec.calls,
            (std::vector<GLCall>{Call("glDepthFunc", {GL_LESS}), Call("glDepthFunc", {GL_GREATER})}));
  EXPECT_EQ(rglGetDepthFunc(), lessFunc);
}

TEST_F(RenderState, ColourMaskAndVertexColourAreRecordedEvenInsideAList) {
  rglState.inList = true;
  rglSetColourWrite(false, false, false, true);
  rglSetVertexColour(vector4{1, 0, 0, 1});
  // Index 0 is red and 3 is alpha, in the argument order of rglSetColourWrite.
  EXPECT_FALSE(rglGetColourWrite(0));
  EXPECT_TRUE(rglGetColourWrite(3));
  EXPECT_EQ(rglGetVertexColour(), (vector4{1, 0, 0, 1}));
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glColorMask", {0, 0, 0, 1}),
                                           Call("glColor4fv", {1, 0, 0, 1})}));
  // Channels outside r, g, b, a answer false.
  EXPECT_FALSE(rglGetColourWrite(4));
  EXPECT_FALSE(rglGetColourWrite(-1));
}

TEST_F(RenderState, BlendFactorsGoToOpenGLTogether) {
  // glBlendFunc takes both factors at once, so a change of the source alone is sent together with
  // the recorded destination, here invsrcalphaBlend.
  rglState.srcBlend = oneBlend;
  rglState.destBlend = invsrcalphaBlend;
  rglSetSrcBlend(srcalphaBlend);
  EXPECT_EQ(rec.calls,
            (std::vector<GLCall>{Call("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA})}));
  // Inside a list the new factor meets the recorded other one and nothing is recorded.
  rec.calls.clear();
  rglState.inList = true;
  rglSetDestBlend(oneBlend);
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glBlendFunc", {GL_SRC_ALPHA, GL_ONE})}));
  EXPECT_EQ(rglGetDestBlend(), unsigned{invsrcalphaBlend});
}

TEST_F(RenderState, NoneCullIsReportedCullsBackFacesAndIsRecorded) {
  rglState.cullMode = backCull;
  // glCullFace has no value for none, so the mapping sets an error and falls back to GL_BACK. The
  // record still takes noneCull, which is why the repeat below finds no change and sends nothing.
  rglSetCullMode(noneCull);
  EXPECT_EQ(TakeError(), "mapCullMode : unsupported cull mode");
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glCullFace", {GL_BACK})}));
  EXPECT_EQ(rglGetCullMode(), unsigned{noneCull});
  rglSetCullMode(noneCull);
  EXPECT_EQ(rec.calls.size(), size_t{1});
}

// Values outside their block take the fallback with its error pair; none indexes a table.
TEST_F(RenderState, ValuesOutsideTheirBlockTakeTheFallback) {
  // One setter call with the GL calls and the error text it must leave behind; an empty text means
  // that the fallback is silent. The setter is a plain function pointer, so the lambdas capture
  // nothing.
  struct Case {
    const char* what;
    void (*set)();
    std::vector<GLCall> calls;
    const char* error;
  };
  // The fallback differs by setter: a bad depth function sends nothing while a bad alpha function
  // sends 0, stencil falls back to GL_KEEP, fog to GL_LINEAR and polygon fill to GL_FILL.
  const Case cases[] = {
      {"blend", [] { rglSetSrcBlend(0x3FF); }, {Call("glBlendFunc", {GL_ZERO, GL_ZERO})},
       "mapBlend : unsupported blend"},
      {"none blend is quiet", [] { rglSetSrcBlend(noneBlend); },
       {Call("glBlendFunc", {GL_ZERO, GL_ZERO})}, ""},
      {"depth func issues nothing", [] { rglSetDepthFunc(ComparisonFunc(0x300)); }, {},
       "mapFunc : unsupported func"},
      {"alpha func issues 0", [] { rglSetAlphaFunc(ComparisonFunc(0x208)); },
       {Call("glAlphaFunc", {0, 0})}, "mapFunc : unsupported func"},
      {"stencil op", [] { rglSetStencilOp(StencilOp(0xD06), keepOp, keepOp); },
       {Call("glStencilOp", {GL_KEEP, GL_KEEP, GL_KEEP})}, "mapOp : unsupported op"},
      {"fog type", [] { rglSetFog(FogParam{FogType(0xD03), 0, 0, 1, {}}); },
       {Call("glFogi", {GL_FOG_MODE, GL_LINEAR}), Call("glFogfv", {GL_FOG_COLOR, 0, 0, 0, 0}),
        Call("glFogf", {GL_FOG_DENSITY, 1}), Call("glFogf", {GL_FOG_START, 0}),
        Call("glFogf", {GL_FOG_END, 0}), Call("glHint", {GL_FOG_HINT, GL_DONT_CARE})},
       "_setFog : invalid fog type"},
      {"fill mode draws filled", [] { rglSetPolyFill(0x1234); },
       {Call("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL})}, ""},
  };
  for (const Case& c : cases) {
    // The fixture is set up again for each row, and the clear after it keeps the calls of SetUp
    // out of the comparison.
    SetUp();
    rec.calls.clear();
    // Starting from zeroBlend makes both blend rows a change. The noneBlend destination maps to
    // GL_ZERO, which gives the second argument in those rows.
    rglState.srcBlend = zeroBlend;
    rglState.destBlend = noneBlend;
    c.set();
    EXPECT_EQ(rec.calls, c.calls) << c.what;
    EXPECT_EQ(TakeError(), c.error) << c.what;
  }
  // The fill mode was the last row, so its value is still recorded: the record keeps the raw
  // 0x1234 although GL_FILL was sent.
  EXPECT_EQ(rglGetPolyFill(), 0x1234u);
}

TEST_F(RenderState, AStencilOpIsMappedEvenWhenTheCallIsSkipped) {
  // The record is filled to match the arguments, so the setter finds no change and sends nothing.
  // The error still appears, because mapping does not depend on that comparison.
  rglState.stencilFail = StencilOp(0xD09);
  rglState.stencilZFail = keepOp;
  rglState.stencilZPass = keepOp;
  rglSetStencilOp(StencilOp(0xD09), keepOp, keepOp);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(TakeError(), "mapOp : unsupported op");
}

TEST_F(RenderState, FogWithOnlyANewDensityIssuesAllSixCalls) {
  FogParam fog{expFog, 1, 100, 0.5f, vector4{0.1f, 0.2f, 0.3f, 1}};
  rglState.fog = fog;
  rglSetFog(fog);
  EXPECT_TRUE(rec.calls.empty());
  // The fog settings are compared and sent as a block: moving the density from 0.5 to 0.25 sends
  // mode, colour, density, start, end and hint again.
  fog.fogDensity = 0.25f;
  rglSetFog(fog);
  EXPECT_EQ(rec.calls.size(), size_t{6});
  EXPECT_EQ(rec.calls[0], Call("glFogi", {GL_FOG_MODE, GL_EXP}));
  EXPECT_EQ(rec.calls[2], Call("glFogf", {GL_FOG_DENSITY, 0.25}));
  EXPECT_EQ(rglGetFog()->fogDensity, 0.25f);
}

TEST_F(RenderState, ClearFlagsSelectBuffersAndClearIsAlwaysIssued) {
  struct Case {
    unsigned flags;
    GLbitfield mask;
  };
  // The two low bits, 3, select colour and depth, and 255 adds stencil and accumulation. 0x10
  // selects no buffer, yet glClear still goes out with a mask of 0.
  const Case cases[] = {
      {3, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
      {255, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT},
      {0x10, 0},
  };
  for (const Case& c : cases) {
    rec.calls.clear();
    rglClearBuffers(c.flags);
    EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glClear", {double(c.mask)})})) << c.flags;
  }
}

TEST_F(RenderState, ClearValuesAlphaAndPolygonOffset) {
  // A repeated clear depth is dropped, but a repeated polygon offset is sent again. The alpha
  // function and reference share one GL call, so setting the function sends the recorded reference
  // of 0 along with it.
  rglSetClearDepth(0.5f);
  rglSetClearDepth(0.5f);
  rglSetAlphaFunc(greaterFunc);
  rglSetAlphaRef(0.5f);
  rglSetPolygonOffset(1, 2);
  rglSetPolygonOffset(1, 2);
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glClearDepth", {0.5}),
                                           Call("glAlphaFunc", {GL_GREATER, 0}),
                                           Call("glAlphaFunc", {GL_GREATER, 0.5}),
                                           Call("glPolygonOffset", {1, 2}),
                                           Call("glPolygonOffset", {1, 2})}));
  EXPECT_EQ(rglGetClearDepth(), 0.5f);
  // The polygon offset is read back from OpenGL, not from the record: 3 and 4 are returned
  // although 1 and 2 were set. Either pointer may be null.
  rec.values[GL_POLYGON_OFFSET_FACTOR] = {3};
  rec.values[GL_POLYGON_OFFSET_UNITS] = {4};
  float factor = 0, units = 0;
  rglGetPolygonOffset(&factor, nullptr);
  rglGetPolygonOffset(nullptr, &units);
  EXPECT_EQ(factor, 3.0f);
  EXPECT_EQ(units, 4.0f);
}

TEST_F(RenderState, TextureUnitsAboveTheRecordsAreRefused) {
  // The card is given eight units while rglState has records for four, so unit 4 is refused for
  // want of a record and unit 2 stays active.
  rglState.numTextureUnits = 8;
  rglSetTextureUnit(2);
  rglSetTextureUnit(4);
  EXPECT_EQ(TakeError(), "setTextureUnit : texture unit too high");
  EXPECT_EQ(rglGetTextureUnit(), 2u);
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glActiveTexture", {GL_TEXTURE0 + 2})}));
  // Without multitexturing the active unit is 0 and nothing is issued.
  rglCan[eCanMultiTexture] = false;
  rglSetTextureUnit(1);
  EXPECT_EQ(rglGetTextureUnit(), 0u);
  EXPECT_EQ(rec.calls.size(), size_t{1});
}

TEST_F(RenderState, ErrorTextIsHandedOutOnce) {
  rglSetError("where", "what");
  EXPECT_EQ(TakeError(), "where : what");
  EXPECT_EQ(TakeError(), "");
}

TEST(RenderDispatch, AMissingEntryPointIsRefusedNeverCalled) {
  // The dispatch table is global, so it is copied here and put back by the last statement for the
  // tests that follow.
  GLDispatch saved = rglGL;
  // A loader that knows only glDepthMask.
  static int depthMaskCalls = 0;
  auto loader = [](const char* name) -> void* {
    if (std::string(name) != "glDepthMask") return nullptr;
    // The counter is static, so this lambda needs no capture, and the unary plus turns it into a
    // plain function pointer that can be cast to void*.
    return reinterpret_cast<void*>(+[](GLboolean) { ++depthMaskCalls; });
  };
  int missing = rglLoadDispatch(loader);
  EXPECT_GT(missing, 0);
  ASSERT_NE(rglGL.DepthMask, nullptr);
  EXPECT_EQ(rglGL.ClearColor, nullptr);
  // A fresh record makes setting depth write to true count as a change, so the call reaches the
  // loaded function.
  rglState = glState{};
  rglSetDepthWrite(true);
  EXPECT_EQ(depthMaskCalls, 1);
  // ClearColor is null in the table, so the setter leaves an error that names the entry point
  // instead of calling through it.
  rglSetClearColour(vector4{1, 1, 1, 1});
  std::string text;
  rglGetError(text);
  EXPECT_EQ(text, "glClearColor : missing entry point");
  // A null loader empties the table and answers 0, not a count of missing entries.
  EXPECT_EQ(rglLoadDispatch(nullptr), 0);
  EXPECT_EQ(rglGL.DepthMask, nullptr);
  rglGL = saved;
}

}  // namespace
