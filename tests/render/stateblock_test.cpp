/*
 * Exercises render state blocks from parsed text down to the calls they make on the recording
 * table. A command packs its arguments into a byte buffer, and a variable holds the addresses
 * inside those buffers that its value is written to; much of what follows checks that a value set
 * once reaches each place bound to it. Compound blocks string simple blocks together as passes,
 * and an instance keeps variable values apart until they are applied to its compound block. The
 * override block and the source of the white texture are shared state, so the tests that set them
 * clear them again.
 */
#include "render/stateblock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "render/texture.h"
#include "stateblock_fixture.h"
#include "support/report_capture.h"
#include "render/upcalls.h"

namespace {

// These short helpers build one parsed argument each by filling the member that matches its type.
StateParserVariable I(int32_t v) {
  StateParserVariable p;
  p.longValue = v;
  return p;
}
StateParserVariable F(float v) {
  StateParserVariable p;
  p.floatValue = v;
  return p;
}
// The flag is kept as a number, so true is stored as 1, the value the recorder logs for it.
StateParserVariable B(bool v) {
  StateParserVariable p;
  p.boolValue = v ? 1 : 0;
  return p;
}
StateParserVariable C(float r, float g, float b, float a) {
  StateParserVariable p;
  p.colour = vector4{r, g, b, a};
  return p;
}
// Fills the vector member where C fills the colour member. The two are not interchangeable, as a
// command reads the member its layout calls for.
StateParserVariable V(float x, float y, float z, float w) {
  StateParserVariable p;
  p.vector = vector4{x, y, z, w};
  return p;
}
StateParserVariable T(Texture* t) {
  StateParserVariable p;
  p.texture = t;
  return p;
}

// Log for the functions below. They are passed as plain function pointers, which cannot carry a
// reference to a test, so the log has to be a global.
std::vector<RndCall> g_local;
void localOne(unsigned int a) { g_local.push_back({"local", {double(a)}}); }
void localThree(unsigned int a, unsigned int b, unsigned int c) {
  g_local.push_back({"local", {double(a), double(b), double(c)}});
}

// The offset counts bytes. In a textureBind command the pointer sits at byte 4, behind the
// four-byte unit, where it may not be aligned for a pointer; memcpy reads it regardless.
Texture* TextureAt(const StateCommand& c, int offset) {
  Texture* t;
  std::memcpy(&t, c.args + offset, sizeof t);
  return t;
}

// Shared by several tests, which count on its order: p0's commands 0 and 1 take the tint and
// command 2 the skin, while in p1 commands 1 and 2 take the skin. The spelling of $tint and $skin
// varies on purpose, as names are matched without regard to case. The number after addPass decides
// whether the pass starts active.
const std::string kBlendFile =
    "#define BLENDCAP 0xBE2\n#define SRCALPHA 0x302\n#define ONE 0x1\n"
    "simple p0(Colour $tint) {\n setVertexColour $TINT\n combineColour $Tint\n texture $skin\n}\n"
    "simple p1() {\n setCap BLENDCAP true\n texture $Skin\n textureBind 1.0 $skin\n}\n"
    "simple p2() { depthWrite false }\n"
    "compound c() {\n addPass p0\n addPass p1 0.0\n addPass p2 0.5\n}\n";

}  // namespace

// One case per layout packs parameters into a command, runs it and compares the calls made. It
// shows that the arguments come out of the byte buffer in the right order and with the right
// types.
TEST_F(StateBlockTest, EachLayoutMakesItsOneCall) {
  Texture tex(0, texture2DTarget);
  Core::setNumTextureUnits(4);  // the recorder reports none
  using Params = std::vector<StateParserVariable>;
  struct Case {
    StateFuncID id;
    StateFunc op;
    Params params;
    std::vector<RndCall> calls;
  };
  // 0.1f widened to double is not the double 0.1, so the expected values are built from the floats
  // themselves and not written as literals.
  const vector4 c1{0.1f, 0.2f, 0.3f, 0.4f};
  auto d = [](float f) { return static_cast<double>(f); };
  const std::vector<double> cv = {d(c1.x), d(c1.y), d(c1.z), d(c1.w)};
  // Puts the leading integer arguments in front of the colour's four components.
  auto with = [](std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The expected lists hold what the recorder logs: the layouts ending in Floatv show their
  // integers without the floats. Binding a texture takes several calls: its target is set, the
  // texture bound and the target put back to 0. The unit layout also asks for the current unit
  // first and returns to it at the end.
  std::vector<Case> cases = {
      {eSF_Int, toStateFunc<eSF_Int>(table.setSrcBlend), {I(0x302)}, {{"setSrcBlend", {0x302}}}},
      {eSF_VertexProgram, toStateFunc<eSF_VertexProgram>(&localOne), {I(3)}, {{"local", {3}}}},
      {eSF_FragmentProgram, toStateFunc<eSF_FragmentProgram>(&localOne), {I(4)}, {{"local", {4}}}},
      {eSF_Compare, toStateFunc<eSF_Compare>(table.setDepthFunc), {I(0x203)}, {{"setDepthFunc", {0x203}}}},
      {eSF_IntInt, toStateFunc<eSF_IntInt>(table.combinerParameteri), {I(0x854E), I(2)},
       {{"combinerParameteri", {0x854E, 2}}}},
      {eSF_IntTexgen, toStateFunc<eSF_IntTexgen>(table.setTexgenMode), {I(1), I(0xC01)}, {{"setTexgenMode", {1, 0xC01}}}},
      {eSF_Filter, toStateFunc<eSF_Filter>(table.setTextureFilter), {I(0x601), I(0x600)},
       {{"setTextureFilter", {0x601, 0x600}}}},
      {eSF_IntIntInt, toStateFunc<eSF_IntIntInt>(&localThree), {I(1), I(2), I(3)}, {{"local", {1, 2, 3}}}},
      {eSF_ProgramVar, toStateFunc<eSF_ProgramVar>(table.setProgramLocalVar), {I(1), I(2), V(5, 6, 7, 8)},
       {{"setProgramLocalVar", {1, 2, 5, 6, 7, 8}}}},
      {eSF_StencilFunc, toStateFunc<eSF_StencilFunc>(table.setStencilFunc), {I(0x207), I(5), I(0xFF)},
       {{"setStencilFunc", {0x207, 5, 0xFF}}}},
      {eSF_StencilOp, toStateFunc<eSF_StencilOp>(table.setStencilOp), {I(0xD00), I(0xD01), I(0xD02)},
       {{"setStencilOp", {0xD00, 0xD01, 0xD02}}}},
      {eSF_Wrap, toStateFunc<eSF_Wrap>(table.setTextureWrap), {I(0x700), I(0x701), I(0x702)},
       {{"setTextureWrap", {0x700, 0x701, 0x702}}}},
      {eSF_Int4, toStateFunc<eSF_Int4>(table.setCombineSource), {I(1), I(2), I(3), I(4)},
       {{"setCombineSource", {1, 2, 3, 4}}}},
      {eSF_Int6, toStateFunc<eSF_Int6>(table.combinerInput), {I(1), I(2), I(3), I(4), I(5), I(6)},
       {{"combinerInput", {1, 2, 3, 4, 5, 6}}}},
      {eSF_CombinerOutput, toStateFunc<eSF_CombinerOutput>(table.combinerOutput),
       {I(1), I(2), I(3), I(4), I(5), I(6), I(7), B(true), B(false), B(true)},
       {{"combinerOutput", {1, 2, 3, 4, 5, 6, 7, 1, 0, 1}}}},
      {eSF_IntBool, toStateFunc<eSF_IntBool>(table.setCap), {I(0xBE2), B(true)}, {{"setCap", {0xBE2, 1}}}},
      {eSF_IntColour, toStateFunc<eSF_IntColour>(table.setMaterialProperty), {I(0xB01), C(c1.x, c1.y, c1.z, c1.w)},
       {{"setMaterialProperty", with({0xB01}, cv)}}},
      {eSF_IntIntFloat, toStateFunc<eSF_IntIntFloat>(table.setCombineFunction), {I(1), I(2), F(0.5f)},
       {{"setCombineFunction", {1, 2, 0.5}}}},
      {eSF_IntFloatv, toStateFunc<eSF_IntFloatv>(table.combinerParameterfv), {I(0x852A), C(1, 1, 1, 1)},
       {{"combinerParameterfv", {0x852A}}}},
      {eSF_IntIntFloatv, toStateFunc<eSF_IntIntFloatv>(table.combinerStageParameterfv), {I(1), I(0x852B), C(1, 1, 1, 1)},
       {{"combinerStageParameterfv", {1, 0x852B}}}},
      {eSF_Colour, toStateFunc<eSF_Colour>(table.setVertexColour), {C(c1.x, c1.y, c1.z, c1.w)}, {{"setVertexColour", cv}}},
      {eSF_Bool, toStateFunc<eSF_Bool>(table.setDepthWrite), {B(true)}, {{"setDepthWrite", {1}}}},
      {eSF_Bool4, toStateFunc<eSF_Bool4>(table.setColourWrite), {B(true), B(false), B(true), B(false)},
       {{"setColourWrite", {1, 0, 1, 0}}}},
      {eSF_Float, toStateFunc<eSF_Float>(table.setAlphaRef), {F(0.25f)}, {{"setAlphaRef", {0.25}}}},
      {eSF_FloatFloat, toStateFunc<eSF_FloatFloat>(table.setPolygonOffset), {F(1.5f), F(2.5f)},
       {{"setPolygonOffset", {1.5, 2.5}}}},
      {eSF_Texture, toStateFunc<eSF_Texture>(table.bindTexture), {T(&tex)},
       {{"setTextureTarget", {texture2DTarget}}, {"bindTexture", {0}}, {"setTextureTarget", {0}}}},
      {eSF_TexgenPlane, toStateFunc<eSF_TexgenPlane>(table.setTexgenPlane), {I(2), B(true), V(1, 2, 3, 4)},
       {{"setTexgenPlane", {2, 1, 1, 2, 3, 4}}}},
      {eSF_Matrix, toStateFunc<eSF_Matrix>(table.setMatrix), {StateParserVariable{}}, {{"setMatrix", {}}}},
      {eSF_TextureUnit, toStateFunc<eSF_TextureUnit>(table.bindTextureToTextureUnit), {I(1), T(&tex)},
       {{"getTextureUnit", {}},
        {"setTextureUnit", {1}},
        {"setTextureTarget", {texture2DTarget}},
        {"bindTexture", {0}},
        {"setTextureTarget", {0}},
        {"setTextureUnit", {0}}}},
  };
  // A layout added to the enumeration without a case here fails at this point.
  ASSERT_EQ(cases.size(), static_cast<size_t>(eSF_Count));
  for (Case& c : cases) {
    // The commands belong to no block, hence the null; running one needs just the table and the
    // command.
    StateCommand command(nullptr, c.id, c.op, c.params);
    rec.calls.clear();
    g_local.clear();
    executeCommand(&table, &command);
    // A case that goes through localOne or localThree leaves its call in g_local, the others in
    // the recorder. Both logs are cleared before each run so that an earlier case cannot decide
    // the choice.
    const std::vector<RndCall>& got = g_local.empty() ? rec.calls : g_local;
    EXPECT_EQ(got, c.calls) << "layout " << c.id;
  }

  // Nothing for a null texture or an id beyond the layouts.
  rec.calls.clear();
  // With a null texture not even the unit or the target may be touched, so the test has to come
  // before the first call.
  std::vector<StateParserVariable> none = {T(nullptr)};
  StateCommand nullTexture(nullptr, eSF_Texture, toStateFunc<eSF_Texture>(table.bindTexture), none);
  executeCommand(&table, &nullTexture);
  std::vector<StateParserVariable> unitNone = {I(1), T(nullptr)};
  StateCommand nullUnit(nullptr, eSF_TextureUnit, toStateFunc<eSF_TextureUnit>(table.bindTextureToTextureUnit), unitNone);
  executeCommand(&table, &nullUnit);
  StateCommand beyond;
  // The 29 layouts have ids 0 to 28, so 29 is the first beyond them. The function is a working
  // one: the absence of a call is down to the id alone.
  beyond.id = static_cast<StateFuncID>(29);
  beyond.function = toStateFunc<eSF_Bool>(table.setDepthWrite);
  executeCommand(&table, &beyond);
  EXPECT_TRUE(rec.calls.empty());
}

// $Fade and $fADE are one name, so the block has a single variable whose write fills the arguments
// of both commands.
TEST_F(StateBlockTest, AVariableUsedTwiceIsOneVariableWithTwoBindings) {
  auto block = Simple("simple a() {\n alphaRef $Fade\n lineWidth $fADE\n pointSize 2.0\n}\n", "a");
  ASSERT_EQ(block->getVariables().size(), 1u);
  const StateVariable& v = *block->getVariables()[0];
  EXPECT_EQ(v.type, eStateVarFloat);
  ASSERT_EQ(v.bindings.size(), 2u);
  // The key is the same for any spelling, here all capitals.
  EXPECT_EQ(v.key, StateBlockManager::i()->getVariableKey("$FADE"));
  const float half = 0.5f;
  // Writes through the stored addresses into both commands. The literal 2.0 of pointSize is not
  // bound and stays.
  v.write(&half);
  rec.calls.clear();
  block->execute();
  EXPECT_EQ(rec.calls, (std::vector<RndCall>{{"setAlphaRef", {0.5}}, {"setLineWidth", {0.5}}, {"setPointSize", {2}}}));

  // A filter chooses the commands that run.
  struct OnlyTheVariable : StateCommandBlock::ExecuteFilter {
    // Looks at the first four argument bytes as a float. The two bound commands hold 0.5 and pass;
    // pointSize holds 2.0 and is left out.
    bool TestCommand(const StateCommand& c) const override {
      float f;
      std::memcpy(&f, c.args, 4);
      return f == 0.5f;
    }
  } filter;
  rec.calls.clear();
  block->execute(&filter);
  EXPECT_EQ(rec.calls, (std::vector<RndCall>{{"setAlphaRef", {0.5}}, {"setLineWidth", {0.5}}}));
}

// Follows two variables through three passes: gathered over the whole compound block, set by
// index, then set through an instance by key.
TEST_F(StateBlockTest, CompoundVariablesBindEveryPassAndTheMaskFollowsAddPass) {
  auto c = Compound(kBlendFile, "c");
  ASSERT_EQ(c->getNumBlocks(), 3u);
  // Bit i stands for pass i. The 0.0 after p1 clears bit 1, giving 0xFFFFFFFD; p0 without a number
  // and p2 with 0.5 stay on. Bits beyond the last pass are set as well.
  EXPECT_EQ(c->getActiveMask(), 0xFFFFFFFFu & ~2u);
  ASSERT_EQ(c->getVariables().size(), 2u);
  // Indices follow first appearance across the passes: the tint comes first in p0, then the skin.
  // An unknown name gives -1.
  const int tint = c->findVariableIndex("$TINT");
  const int skin = c->findVariableIndex("$skin");
  EXPECT_EQ(tint, 0);
  EXPECT_EQ(skin, 1);
  EXPECT_EQ(c->findVariableIndex("$none"), -1);
  EXPECT_EQ(c->getVariables()[0]->bindings.size(), 2u);
  // One texture variable bound to the texture slots of both passes.
  const auto& skinBindings = c->getVariables()[1]->bindings;
  ASSERT_EQ(skinBindings.size(), 3u);
  EXPECT_EQ(skinBindings[0].command->block, c->getBlock(0).get());
  EXPECT_EQ(skinBindings[1].command->block, c->getBlock(1).get());
  // The binding points past the unit number at the start of the arguments. Without the 4 the
  // texture's address would overwrite the unit.
  EXPECT_EQ(skinBindings[2].address, c->getBlock(1)->getCommands()[2]->args + 4);

  Texture tex(0, texture2DTarget);
  // A variable is set from the address of its value. Here the value is itself a pointer, so the
  // address of that pointer is passed.
  const Texture* texPtr = &tex;
  EXPECT_TRUE(c->setVariable(skin, &texPtr));
  // With two variables the valid indices are 0 and 1; index 2 is refused with false.
  EXPECT_FALSE(c->setVariable(2, &texPtr));
  EXPECT_EQ(TextureAt(*c->getBlock(0)->getCommands()[2], 0), &tex);
  EXPECT_EQ(TextureAt(*c->getBlock(1)->getCommands()[2], 4), &tex);

  CompoundStateBlockInstance instance(c.get());
  EXPECT_EQ(instance.getActiveMask(), c->getActiveMask());
  ASSERT_NE(instance.getVariables(), nullptr);
  EXPECT_EQ(instance.getVariables()->getCount(), 2u);
  const vector4 red{1, 0, 0, 1};
  // This changes the instance alone. The value gets into the commands of the shared block through
  // setVariables on the next line.
  EXPECT_TRUE(instance.getVariables()->setVariable(StateBlockManager::i()->getVariableKey("$tint"), red));
  EXPECT_TRUE(c->setVariables(*instance.getVariables()));
  rec.calls.clear();
  c->getBlock(0)->execute();
  EXPECT_EQ(rec.calls[0], (RndCall{"setVertexColour", {1, 0, 0, 1}}));
  EXPECT_EQ(rec.calls[1], (RndCall{"setCombineColour", {1, 0, 0, 1}}));
  CompoundStateBlockInstance copy(instance);
  EXPECT_EQ(copy.getVariables()->getCount(), 2u);
  // The copy owns its variables, so the two can be changed and destroyed independently.
  EXPECT_NE(copy.getVariables(), instance.getVariables());
}

// Changing a variable can be carried out without running whole passes: commands without a
// variable, such as setCap and depthWrite, do not appear in the log.
TEST_F(StateBlockTest, ExecuteVariablesRunsOnlyTheBoundCommands) {
  auto c = Compound(kBlendFile, "c");
  CompoundStateBlockInstance instance(c.get());
  const vector4 blue{0, 0, 1, 1};
  instance.getVariables()->setVariable(StateBlockManager::i()->getVariableKey("$tint"), blue);
  // The cast gives the null a texture pointer's type, so that it is taken as a texture value.
  instance.getVariables()->setVariable(StateBlockManager::i()->getVariableKey("$skin"), static_cast<const Texture*>(nullptr));
  struct NoTextures : CompoundStateBlock::ExecuteVarFilter {
    // Turns away the variable as a whole, so neither of p1's texture commands nor p0's is reached.
    bool TestVariable(const StateVariableInstance::Var& v) const override { return v.type != eStateVarTexture; }
    bool TestCommand(const StateCommand&) const override { return true; }
  } filter;
  rec.calls.clear();
  c->executeVariables(*instance.getVariables(), &filter);
  EXPECT_EQ(rec.calls, (std::vector<RndCall>{{"setVertexColour", {0, 0, 1, 1}}, {"setCombineColour", {0, 0, 1, 1}}}));
}

// The instance comes from a block with three variables and is applied to one with two. The third,
// at index 2, has no place to go and must be reported instead of written beyond the end.
TEST_F(StateBlockTest, SetVariablesRefusesAnIndexBeyondTheVariables) {
  auto c = Compound(kBlendFile, "c");
  auto other = Compound(
      "simple q() { alphaRef $a\n lineWidth $b\n pointSize $c }\ncompound d() { addPass q }\n", "d");
  CompoundStateBlockInstance instance(other.get());
  // Has to exist before the call, as it collects what is reported during its lifetime.
  vr2test::ReportCapture reports;
  EXPECT_FALSE(c->setVariables(*instance.getVariables()));
  EXPECT_TRUE(reports.contains("variable index 2 beyond its 2 variables is refused"));
}

// The limit matches the 32 bits of the active mask: a thirty-third pass would have no bit. The
// surplus pass is dropped with a report while the parse still succeeds with the first 32.
TEST_F(StateBlockTest, AThirtyThirdPassIsRefused) {
  std::string text = "simple p() { depthWrite true }\ncompound c() {\n";
  for (int i = 0; i < 33; ++i) text += " addPass p\n";
  text += "}\n";
  vr2test::ReportCapture reports;
  auto c = Compound(text, "c");
  EXPECT_EQ(c->getNumBlocks(), 32u);
  EXPECT_TRUE(reports.contains("a pass beyond the 32 allowed is refused"));
}

// While an override is set, any compound block answers with the override's passes. Its own are
// hidden, not replaced, and are back once the override is cleared.
TEST_F(StateBlockTest, TheOverrideBlockAnswersForEveryOther) {
  auto c = Compound(kBlendFile, "c");
  auto over = Compound("simple o() { depthWrite false }\ncompound o() { addPass o }\n", "o");
  StateBlockManager::i()->setOverrideBlock(over.get());
  EXPECT_EQ(c->getNumBlocks(), 1u);
  EXPECT_EQ(c->getBlock(0), over->getBlock(0));
  // c has a second pass of its own, but the override has just one, so index 1 is beyond the end.
  EXPECT_EQ(c->getBlock(1), nullptr);
  EXPECT_EQ(over->getNumBlocks(), 1u);
  // The manager was given a plain pointer, and the block it points to is destroyed at the end of
  // this test, before the fixture shuts the manager down.
  StateBlockManager::i()->clearOverrideBlock();
  EXPECT_EQ(c->getNumBlocks(), 3u);
}

TEST_F(StateBlockTest, ResetVariablesPutsTheWhiteTextureInHeldSlots) {
  // Static so that the lambda below can return it without capturing anything.
  static Texture* white = nullptr;
  // Declared before the compound block and so destroyed after it: the block's commands hold the
  // addresses of these textures until it is gone.
  Texture whiteTexture(0, texture2DTarget), skin(0, texture2DTarget);
  white = &whiteTexture;
  auto c = Compound(kBlendFile, "c");
  const Texture* skinPtr = &skin;
  c->setVariable(c->findVariableIndex("$skin"), &skinPtr);
  // The texture slot of pass 1's second command goes back to null; it must stay null.
  std::memset(c->getBlock(1)->getCommands()[1]->args, 0, sizeof(Texture*));

  c->getBlock(0)->resetVariables();  // no source registered: nothing changes
  EXPECT_EQ(TextureAt(*c->getBlock(0)->getCommands()[2], 0), &skin);
  RenderUpCalls render;
  // Supplies the white texture that resetVariables asks for. Until it is registered, a reset
  // leaves the slots as they are.
  render.whiteTexture = [] { return white; };
  setRenderUpCalls(render);
  for (uint32_t i = 0; i < c->getNumBlocks(); ++i) c->getBlock(i)->resetVariables();
  EXPECT_EQ(TextureAt(*c->getBlock(0)->getCommands()[2], 0), &whiteTexture);
  // A slot that held nothing is not filled with white; the command beside it, which still held the
  // skin, is.
  EXPECT_EQ(TextureAt(*c->getBlock(1)->getCommands()[1], 0), nullptr);
  EXPECT_EQ(TextureAt(*c->getBlock(1)->getCommands()[2], 4), &whiteTexture);
  // Takes the source away again, since it returns the address of a texture local to this test.
  setRenderUpCalls({});
}
