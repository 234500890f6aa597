/*
 * Compares the render-state record, mostly as dumped text, before and after it is reset, reapplied
 * or saved and restored. The fixture prepares feature flags and recorder values, fills the
 * function table and then sets the default state, in that order. Each test starts from those
 * defaults with an empty call list. A dump serves as a snapshot of the record, so two equal dumps
 * mean that nothing it prints has changed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "render/partialrenderstate.h"
#include "render/rgldefaultstate.h"
#include "render_fixture.h"

namespace {

class RenderDefaultState : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // Flags and values have to be in place before the default state is set. The four units and the
    // viewport width of 800 are read back from the recorder. The stored dump belongs to this
    // choice of features, so changing it may change the text.
    rglCan[eCanRegisterCombiner] = false;
    rglCan[eCanRegisterCombiner2] = false;
    rglCan[eCanVertexProgram] = false;
    rglCan[eCanFragmentProgram] = false;
    rglCan[eCanMultisample] = false;
    rec.values[GL_MAX_TEXTURE_UNITS_ARB] = {4};
    rec.values[GL_VIEWPORT] = {0, 0, 800, 600};
    ASSERT_TRUE(setupFunctionTable(&gl));
    rglSetDefaultState();
    rec.calls.clear();
  }

  static std::string Dump(const char* label) {
    char* text = nullptr;
    size_t size = 0;
    // The buffer pointer and its size are only reliable once the stream is flushed or closed, so
    // the string is built after fclose. The buffer then belongs to the caller, who has to free it.
    FILE* file = open_memstream(&text, &size);
    rglDumpState(label, file);
    std::fclose(file);
    std::string out(text, size);
    std::free(text);
    return out;
  }
};

TEST_F(RenderDefaultState, HoldsTheDefaults) {
  EXPECT_EQ(rglGetCullMode(), unsigned{backCull});
  EXPECT_EQ(rglGetSrcBlend(), unsigned{oneBlend});
  EXPECT_EQ(rglGetDestBlend(), unsigned{zeroBlend});
  EXPECT_EQ(rglGetDepthFunc(), lessEqualFunc);
  const FogParam& fog = *rglGetFog();
  EXPECT_EQ(fog.fogType, linearFog);
  EXPECT_EQ(fog.fogStart, 0.0f);
  EXPECT_EQ(fog.fogEnd, 0.0f);
  EXPECT_EQ(fog.fogDensity, 0.0f);
  EXPECT_EQ(fog.fogColour, (vector4{1, 1, 1, 1}));
  EXPECT_EQ(rglState.numTextureUnits, 4u);
  EXPECT_EQ(rglState.viewWidth, 800);
  EXPECT_EQ(rglGetMaterialProperty(diffuseProperty), (vector4{1, 1, 1, 1}));
  EXPECT_EQ(rglGetTextureUnit(), 0u);
}

TEST_F(RenderDefaultState, ReapplyingKeepsTheRecordButTheSelectedUnit) {
  rglSetCap(blendCap, true);
  rglSetCap(texture2Cap, true);
  rglSetTextureUnit(1);
  const std::string before = Dump("x");
  rglReapplyState();
  // Reapplying visits the units in turn and leaves the last of the four selected.
  EXPECT_EQ(rglGetTextureUnit(), 3u);
  // Written straight into the record, without a call, so that the dumps can be compared for the
  // remaining fields.
  rglState.activeTextureUnit = 1;
  EXPECT_EQ(Dump("x"), before);
  EXPECT_GT(rec.Count("glEnable"), 0);
  EXPECT_EQ(TakeError(), "");
}

TEST_F(RenderDefaultState, TheDumpNamesValuesAndMarksTheUnknown) {
  // Without a label, the closing line leaves out the quoted name.
  EXPECT_EQ(Dump(nullptr).find("<<<<<<<< State Dump <<<<<<<<\n") != std::string::npos, true);
  rglDumpState("x", nullptr);
  // 0x304 is a blend value the dump can name, whereas 0x1234 is no fill mode and prints as ERROR.
  // Plain numbers such as the unit appear in brackets.
  rglState.srcBlend = BlendFunc(0x304);
  rglState.polyFill = PolyfillMode(0x1234);
  rglState.activeTextureUnit = 2;
  const std::string dump = Dump("x");
  EXPECT_EQ(dump.rfind(">>>>>>>> State Dump 'x' >>>>>>>>\n", 0), 0u);
  EXPECT_TRUE(dump.ends_with("\n<<<<<<<< State Dump 'x' <<<<<<<<\n"));
  EXPECT_NE(dump.find("\nsrcBlend : srcalphaBlend\n"), std::string::npos);
  EXPECT_NE(dump.find("\npolyFill : ERROR\n"), std::string::npos);
  EXPECT_NE(dump.find("\nactiveTextureUnit (2)\n"), std::string::npos);
  // The dump's file pointer is null again afterwards, so it does not point at a stream that has
  // been closed.
  EXPECT_EQ(g_stateDumpFile, nullptr);
}

TEST_F(RenderDefaultState, TheWholeDefaultDump) {
  const std::string path = VR2_SOURCE_DIR "/tests/render/data/default_dump.txt";
  // Opened in binary mode because the comparison is byte for byte. A change to the dump's wording,
  // order or defaults needs the stored text to change with it.
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr) << path;
  std::string golden;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) golden.append(buffer, n);
  std::fclose(file);
  EXPECT_EQ(Dump("default"), golden);
}

TEST_F(RenderDefaultState, PartialStatePutsBackWhatOtherCodeChanged) {
  rglSetCap(lightingCap, true);
  rglSetTextureUnit(2);
  // Construction takes the snapshot, so it has to come after the state to keep and before the
  // changes.
  PartialRenderState saved;
  rglSetCap(lightingCap, false);
  rglSetCap(blendCap, true);
  rglSetTextureUnit(1);
  rec.calls.clear();
  saved.restoreState();
  EXPECT_TRUE(rglGetCap(lightingCap));
  EXPECT_FALSE(rglGetCap(blendCap));
  EXPECT_EQ(rglGetTextureUnit(), 2u);
  EXPECT_EQ(rec.Calls("glEnable").front(), Call("glEnable", {GL_LIGHTING}));
  // Nothing changed since: only the unit selection and the texture-generation switches
  // reach OpenGL.
  rec.calls.clear();
  // The snapshot is not used up by restoring and can be applied again.
  saved.restoreState();
  for (const GLCall& call : rec.calls) {
    if (call.name == "glActiveTexture") continue;
    ASSERT_TRUE(call.name == "glDisable" || call.name == "glEnable") << call;
    const GLenum target = static_cast<GLenum>(call.args[0]);
    // The four texture-generation targets have consecutive values from S to Q, so a range check
    // covers them.
    EXPECT_TRUE(target >= GL_TEXTURE_GEN_S && target <= GL_TEXTURE_GEN_Q) << call;
  }
}

}  // namespace
