/*
 * Pins the layout of the render function table and the registry that maps a slot's address back to
 * its name. One list of names in slot order is the reference: a freshly filled table is read as a
 * plain array, each address is looked up in the registry, and the name found must be the one
 * listed at that index. The registry is shared by all fills in the process, so repeated fills must
 * leave it the same size. The last test swaps in the recorder and checks that calls made through
 * the slots are logged with their arguments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/math/matrix.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"

namespace {

// The slots as the table's users address them; "" marks the two empty slots.
const char* const kGoldenSlots[kRndTableSlots] = {
    "attachToWindow",
    "detachFromWindow",
    "getPixelFormat",
    "enumerateDevices",
    "selectDevice",
    "freeDevice",
    "getError",
    "getString",
    "setClearColour",
    "getClearColour",
    "setClearDepth",
    "getClearDepth",
    "setClearStencil",
    "getClearStencil",
    "clearBuffers",
    "setVertexColour",
    "getVertexColour",
    "setViewport",
    "getViewport",
    "setMatrixMode",
    "getMatrixMode",
    "setIdentity",
    "setMatrix",
    "getMatrix",
    "pushMatrix",
    "popMatrix",
    "multMatrix",
    "multTranslate",
    "multRotation",
    "multScale",
    "genIdentity",
    "genRotation",
    "genPerspectiveWindow",
    "genPerspective",
    "genOrthographic",
    "multPerspective",
    "multOrthographic",
    "multOrthographic2D",
    "multLookAt",
    "genLookAt",
    "renderPrimitive",
    "renderIndexedPrimitive",
    "renderVertexArray",
    "renderIndexedVertexArray",
    "createVertexBuffer",
    "releaseVertexBuffer",
    "lockVertexBuffer",
    "unlockVertexBuffer",
    "applyVertexBuffer",
    "applyVertexBufferWithMask",
    "reapplyVertexBuffer",
    "unapplyVertexBuffer",
    "applyVertexStream",
    "unapplyVertexStream",
    "rawPrimitive",
    "rawSvertex",
    "rawVertexv",
    "rawNormalv",
    "rawUVv",
    "rawMultiUVv",
    "rawElement",
    "genLists",
    "beginList",
    "endList",
    "delLists",
    "setListBase",
    "callList",
    "callLists",
    "resetState",
    "setDefaultState",
    "setDefaultCaps",
    "dumpState",
    "captureState",
    "",
    "setCap",
    "getCap",
    "restoreCaps",
    "ensureCaps",
    "setDepthWrite",
    "getDepthWrite",
    "setColourWrite",
    "getColourWrite",
    "setDepthFunc",
    "getDepthFunc",
    "setSrcBlend",
    "getSrcBlend",
    "setDestBlend",
    "getDestBlend",
    "setAlphaFunc",
    "getAlphaFunc",
    "setAlphaRef",
    "getAlphaRef",
    "canUse",
    "isEmulated",
    "setPolyFill",
    "getPolyFill",
    "setCullMode",
    "getCullMode",
    "setLineWidth",
    "getLineWidth",
    "setPointSize",
    "getPointSize",
    "setPolygonOffset",
    "getPolygonOffset",
    "reapplyState",
    "setStencilMask",
    "setStencilFunc",
    "setStencilOp",
    "setTextureTarget",
    "getTextureTarget",
    "getNumTextureUnits",
    "setTextureUnit",
    "getTextureUnit",
    "genTextures",
    "delTextures",
    "bindTexture",
    "bindTextureToTextureUnit",
    "copyTextureData",
    "copySubTextureData",
    "setTextureData",
    "setSubTextureData",
    "setTextureUnitMode",
    "getTextureUnitMode",
    "setTextureFilter",
    "setTextureWrap",
    "setTextureAnisotropy",
    "setTextureMaxLevel",
    "setTextureBaseLevel",
    "setTexturePriority",
    "setTexgenMode",
    "getTexgenMode",
    "setTexgenPlane",
    "textureWalk",
    "setTextureBias",
    "getTextureBias",
    "getMaxTextureBias",
    "setTextureQuality",
    "getTextureQuality",
    "displayFrame",
    "beginFrame",
    "endFrame",
    "setLight",
    "getLight",
    "setLightPosition",
    "getLightPosition",
    "setMaterialProperty",
    "getMaterialProperty",
    "setLightProperty",
    "setLightPropertyf",
    "setMaterialSide",
    "getMaterialSide",
    "setTwoSidedLighting",
    "getTwoSidedLighting",
    "getSceneAmbient",
    "setSceneAmbient",
    "setFog",
    "getFog",
    "getPixels",
    "initializeGlare",
    "finalizeGlare",
    "renderGlare",
    "combinerParameteriv",
    "combinerParameterfv",
    "combinerParameterf",
    "combinerParameteri",
    "combinerInput",
    "combinerOutput",
    "finalCombinerInput",
    "getCombinerInputParameterfv",
    "getCombinerInputParameteriv",
    "getCombinerOutputParameterfv",
    "getCombinerOutputParameteriv",
    "getFinalCombinerInputParameterfv",
    "getFinalCombinerInputParameteriv",
    "setCombineSource",
    "setCombineFunction",
    "disableArrayElement",
    "enableArrayElement",
    "combinerStageParameterfv",
    "getCombinerStageParameterfv",
    "areStatsEnabled",
    "getStat",
    "clearStat",
    "clearAllStats",
    "progamString",
    "genPrograms",
    "bindProgram",
    "deletePrograms",
    "isProgram",
    "setProgramEnvironmentVar",
    "setProgramLocalVar",
    "getProgramEnvironmentVar",
    "getProgramLocalVar",
    "getProgramInformation",
    "programStringIsNative",
    "vertexAttributePointer",
    "enableVertexAttribute",
    "disableVertexAttribute",
    "pushAttrib",
    "popAttrib",
    "pushClientAttrib",
    "popClientAttrib",
    "getInteger",
    "clipPlane",
    "checkDefaultState",
    "scissor",
    "createPbuffer",
    "destroyPbuffer",
    "applyContext",
    "unapplyContext",
    "bindAsTexture",
    "unbindAsTexture",
    "",
    "setVSync",
    "setCombineColour",
    "setCombineColourForTextureUnit",
    "getCombineColour",
    "fillVertexBufferDescriptor",
    "setVertexBufferDescriptorBase",
    "createVBO",
    "deleteVBO",
    "isValidVBO",
    "bindVBO",
    "setDataVBO",
    "setSubDataVBO",
    "getSubDataVBO",
    "mapVBO",
    "unMapVBO",
    "getBufferParameterivVBO",
    "getBufferPointervVBO",
    "applyVBO",
    "reapplyVBO",
    "getFunctionName",
    "getVersion",
    "needNewerDriver",
    "workedAroundBadDrivers",
    "disabledEmulatedFeatures",
    "cardIsPCI",
    "meetsMinSpec",
    "setGamma",
    "getGamma",
    "setCanUse"};

using Slot = void (*)();
// Views the table as an array so that a slot can be reached by number. This relies on the table
// being one unbroken row of function pointers of equal size, in declaration order; a member of
// another size would shift the slots behind it.
const Slot* slots(const rndTable& table) { return reinterpret_cast<const Slot*>(&table); }

// The answer must be false, so the pointer has to be tested before the first slot is written.
TEST(RndTable, ANullTableIsRefused) { EXPECT_FALSE(setupFunctionTable(nullptr)); }

// Checks order as well as presence: a slot moved by one place still holds a function, but its
// looked-up name no longer matches the list at that index.
TEST(RndTable, FillSetsEverySlotButTheTwoEmptyOnesInTheFixedOrder) {
  rndTable table;
  ASSERT_TRUE(setupFunctionTable(&table));
  const Slot* s = slots(table);
  for (int i = 0; i < kRndTableSlots; ++i) {
    // These are the two indices at which the list holds "". They must be null and are skipped
    // before the name lookup, which has no entry for them.
    if (i == 73 || i == 212) {
      EXPECT_EQ(s[i], nullptr) << "slot " << i;
      continue;
    }
    // An ASSERT, since the lookup below makes no sense for a null address.
    ASSERT_NE(s[i], nullptr) << "slot " << i;
    // The registry is keyed by address, so every filled slot needs a function of its own. Two
    // slots sharing one function would get the same name back, and one of them would fail the
    // comparison.
    const char* name = rglGetFunctionName(reinterpret_cast<long>(s[i]));
    ASSERT_NE(name, nullptr) << "slot " << i;
    // Compares the text and not the pointers. Spelling counts: "progamString" has to match as it
    // stands in the list.
    EXPECT_STREQ(name, kGoldenSlots[i]) << "slot " << i;
  }
  // Goes through the named member instead of an index, which ties slot 0 of the array view to the
  // real first member.
  EXPECT_STREQ(rglGetFunctionName(reinterpret_cast<long>(table.attachToWindow)),
               "attachToWindow");
  // An address no slot holds.
  EXPECT_EQ(rglGetFunctionName(reinterpret_cast<long>(&kGoldenSlots)), nullptr);
  // Address 0 has no name either, so the two empty slots cannot have been entered in the registry.
  EXPECT_EQ(rglGetFunctionName(0), nullptr);
}

// Three fills run here. The registry must not grow with them, and the second fill of the same
// table must leave what the first left.
TEST(RndTable, FillingTwiceKeepsOneRegistryAndTheSameContents) {
  rndTable first, second;
  ASSERT_TRUE(setupFunctionTable(&first));
  ASSERT_TRUE(setupFunctionTable(&second));
  ASSERT_TRUE(setupFunctionTable(&second));
  // A bytewise comparison, so the empty slots have to agree as well as the filled ones.
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  // 242 slots less the two empty ones leave 240 entries. Appending on every fill would give 720
  // after the three fills above.
  ASSERT_EQ(rglSlotNames().size(), size_t{240});
  // A set drops duplicates, so reaching 240 here as well shows that no name is entered twice.
  std::set<std::string> names;
  for (const NameReference& entry : rglSlotNames()) names.insert(entry.name);
  EXPECT_EQ(names.size(), size_t{240});
}

// The recorder fills the table it is given, so code that calls through the slots needs no graphics
// context.
TEST(RndRecorder, RecordsTheSlotCallsOfCodeAboveTheBackEnd) {
  rndTable table;
  RndRecorder recorder(table);
  EXPECT_EQ(table.empty73, nullptr);
  table.setDepthWrite(true);
  // These components are exact in binary, so the floats widened to double in the log equal the
  // literals expected below.
  table.setClearColour(vector4{0.5f, 0.25f, 0.0f, 1.0f});
  // The recorder's getter answers false and is logged like a setter, with the capability asked for
  // as its argument.
  EXPECT_FALSE(table.getCap(blendCap));
  // A matrix call is logged by name alone; its expected argument list is empty.
  table.setMatrix(matrix4{});
  std::vector<RndCall> expected = {{"setDepthWrite", {1}},
                                   {"setClearColour", {0.5, 0.25, 0.0, 1.0}},
                                   {"getCap", {double(blendCap)}},
                                   {"setMatrix", {}}};
  EXPECT_EQ(recorder.calls, expected);
}

}  // namespace
