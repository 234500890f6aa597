// A four-pass render state with its variables set per object (setVariables, then each pass
// executed through the rendering table) against making the same table calls directly.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nullgl.h"
#include "render/core.h"
#include "render/rglcaps.h"
#include "render/rglstate.h"
#include "render/rndtable.h"
#include "render/stateblock.h"
#include "render/stateblockmanager.h"
#include "render/stateparser.h"

namespace {

// Parses a small state text into one compound block, gives 256 objects their own variable values,
// and times loading those values into the block and executing its passes. The direct loop takes
// the same objects and makes the fifteen matching table calls per object by hand. Both begin with
// start, which puts stubs behind GL, so the difference between them is the cost of the state block
// layer. Both end by shutting down the manager that start brought up.
constexpr int kObjects = 256;

// The passes run in the order base, glow, stripe, fade, and BM_DirectCallsPerObject repeats their
// commands in that order, so a change here needs the same change there. One variable can feed
// several passes: $tint is used by base and stripe, $fade by base, stripe and fade.
const char* const kFile =
    "#define BLEND 0xBE2\n#define SRCALPHA 0x302\n#define ONEMINUS 0x303\n#define LEQUAL 0x203\n"
    "simple base() {\n setVertexColour $tint\n depthWrite true\n depthFunc LEQUAL\n alphaRef $fade\n}\n"
    "simple glow() {\n setCap BLEND true\n srcBlend SRCALPHA\n destBlend ONEMINUS\n setVertexColour $glow\n}\n"
    "simple stripe() {\n activeTexture 1.0\n combineColour $tint\n lineWidth $fade\n activeTexture 0.0\n}\n"
    "simple fade() {\n colourWrite true true true false\n alphaRef $fade\n polygonOffset 1.0 $fade\n}\n"
    "compound ship() {\n addPass base\n addPass glow\n addPass stripe\n addPass fade\n}\n";

struct Object {
  vector4 tint, glow;
  float fade;
};

std::vector<Object> makeObjects() {
  std::vector<Object> out;
  for (int i = 0; i < kObjects; ++i) {
    // Runs from 0 to just under 1: object 64 gets 0.25, hence tint (0.25, 0.75, 0.5, 1), glow (1,
    // 0.25, 0.25, 1) and fade 0.25.
    const float f = static_cast<float>(i) / kObjects;
    out.push_back({vector4{f, 1 - f, 0.5f, 1}, vector4{1, f, f, 1}, f});
  }
  return out;
}

// The manager has to be started before i() is used to attach the table, and the table has to be
// filled by setupFunctionTable before the loops call through it.
void start() {
  installNullGL();
  for (bool& can : rglCan) can = true;
  rglState = glState{};
  rglState.numTextureUnits = 4;
  setupFunctionTable(&gl);
  Core::setTable(&gl);
  StateBlockManager::startup();
  StateBlockManager::i()->attachGL(&gl);
}

void BM_CompoundBlockPerObject(benchmark::State& state) {
  start();
  StateParseResult parsed;
  const std::string text = kFile;
  parseStateText("bench.st", text.data(), text.size(), StateParseSearch{"ship", true}, parsed);
  // A borrowed pointer: parsed owns the block and must stay alive while the instances and the loop
  // use it.
  CompoundStateBlock* block = parsed.compound.get();
  const std::vector<Object> objects = makeObjects();
  std::vector<CompoundStateBlockInstance> instances;
  instances.reserve(objects.size());
  // Keys are looked up and values stored before the timing starts, so the loop pays for neither.
  const uint32_t tint = StateBlockManager::i()->getVariableKey("$tint");
  const uint32_t glow = StateBlockManager::i()->getVariableKey("$glow");
  for (const Object& o : objects) {
    instances.emplace_back(block);
    StateVariableInstance& vars = *instances.back().getVariables();
    vars.setVariable(tint, o.tint);
    vars.setVariable(glow, o.glow);
    vars.setVariable("$fade", &o.fade);
  }
  for (auto _ : state) {
    for (const CompoundStateBlockInstance& instance : instances) {
      // The four passes belong to the one block that all instances share, so an object's values
      // must be loaded before its passes execute; otherwise they would run with those of the
      // previous object.
      block->setVariables(*instance.getVariables());
      for (uint32_t p = 0; p < block->getNumBlocks(); ++p) block->getBlock(p)->execute();
    }
  }
  // An item is one object with all four of its passes.
  state.SetItemsProcessed(state.iterations() * kObjects);
  StateBlockManager::shutdown();
}
BENCHMARK(BM_CompoundBlockPerObject);

void BM_DirectCallsPerObject(benchmark::State& state) {
  start();
  const std::vector<Object> objects = makeObjects();
  for (auto _ : state) {
    for (const Object& o : objects) {
      gl.setVertexColour(o.tint);
      gl.setDepthWrite(true);
      gl.setDepthFunc(lessEqualFunc);
      gl.setAlphaRef(o.fade);
      gl.setCap(0xBE2, true);
      gl.setSrcBlend(0x302);
      gl.setDestBlend(0x303);
      gl.setVertexColour(o.glow);
      gl.setTextureUnit(1);
      gl.setCombineColour(o.tint);
      gl.setLineWidth(o.fade);
      gl.setTextureUnit(0);
      gl.setColourWrite(true, true, true, false);
      gl.setAlphaRef(o.fade);
      gl.setPolygonOffset(1.0f, o.fade);
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
  StateBlockManager::shutdown();
}
BENCHMARK(BM_DirectCallsPerObject);

}  // namespace
