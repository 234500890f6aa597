// A four-pass render state with its variables set per object (setVariables, then each pass
// executed through the rendering table) against making the same table calls directly; per-object
// variable stores (typed setters and executeVariables) against writing the same values straight
// into the bound argument slots; and the texture checksum of 24 entries against zlib's crc32.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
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
#include "render/texture.h"

namespace {

constexpr int kObjects = 256;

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
    const float f = static_cast<float>(i) / kObjects;
    out.push_back({vector4{f, 1 - f, 0.5f, 1}, vector4{1, f, f, 1}, f});
  }
  return out;
}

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
  CompoundStateBlock* block = parsed.compound.get();
  const std::vector<Object> objects = makeObjects();
  std::vector<CompoundStateBlockInstance> instances;
  instances.reserve(objects.size());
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
      block->setVariables(*instance.getVariables());
      for (uint32_t p = 0; p < block->getNumBlocks(); ++p) block->getBlock(p)->execute();
    }
  }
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

const char* const kTwoPassFile =
    "simple base() {\n setVertexColour $tint\n alphaRef $fade\n}\n"
    "simple glow() {\n combineColour $glow\n lineWidth $fade\n}\n"
    "compound ship() {\n addPass base\n addPass glow\n}\n";

std::unique_ptr<CompoundStateBlock> parseTwoPass() {
  StateParseResult parsed;
  const std::string text = kTwoPassFile;
  parseStateText("bench.st", text.data(), text.size(), StateParseSearch{"ship", true}, parsed);
  return std::move(parsed.compound);
}

void BM_InstanceSettersAndExecuteVariables(benchmark::State& state) {
  start();
  auto block = parseTwoPass();
  std::vector<CompoundStateBlockInstance> instances(kObjects, CompoundStateBlockInstance(block.get()));
  const uint32_t tint = StateBlockManager::i()->getVariableKey("$tint");
  const uint32_t glow = StateBlockManager::i()->getVariableKey("$glow");
  const int fade = instances[0].getVariables()->findVariable("$fade");
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i) {
      StateVariableInstance& vars = *instances[i].getVariables();
      const float f = static_cast<float>(i) / kObjects;
      vars.setVariable(tint, vector4{f, f, 1, 1});
      vars.setVariable(glow, vector4{1, f, f, 1});
      vars.setVariableData(static_cast<uint32_t>(fade), &f);
      block->executeVariables(vars);
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
  StateBlockManager::shutdown();
}
BENCHMARK(BM_InstanceSettersAndExecuteVariables);

void BM_StraightIntoCommands(benchmark::State& state) {
  start();
  auto block = parseTwoPass();
  const auto& vars = block->getVariables();
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i) {
      const float f = static_cast<float>(i) / kObjects;
      const float tint[4] = {f, f, 1, 1}, glow[4] = {1, f, f, 1};
      const void* values[3] = {tint, &f, glow};
      for (std::size_t v = 0; v < vars.size(); ++v) {
        for (const StateVariable::CommandData& b : vars[v]->bindings) {
          std::memcpy(b.address, values[v], stateVarSize[vars[v]->type]);
          executeCommand(&gl, b.command);
        }
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
  StateBlockManager::shutdown();
}
BENCHMARK(BM_StraightIntoCommands);

struct Textures {
  std::vector<std::unique_ptr<Texture>> textures;
  StateVariableInstance store;
  unsigned char bytes[24 * 4];
  Textures() {
    start();
    for (int i = 0; i < 24; ++i) {
      textures.push_back(std::make_unique<Texture>(0, texture2DTarget));
      const std::string name = "$t" + std::to_string(i);
      store.addVariable(name.c_str(), eStateVarTexture);
      const Texture* t = textures.back().get();
      store.setVariableData(static_cast<uint32_t>(i), &t);
      const auto handle = static_cast<uint32_t>(t->getName());
      for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<unsigned char>(handle >> (8 * k));
    }
  }
};

void BM_TextureChecksum24(benchmark::State& state) {
  Textures t;
  for (auto _ : state) {
    t.store.updateTextureCRC();
    benchmark::DoNotOptimize(t.store.getTextureCRC());
  }
  if (t.store.getTextureCRC() != crc32(0, t.bytes, sizeof t.bytes)) state.SkipWithError("checksums differ");
  StateBlockManager::shutdown();
}
BENCHMARK(BM_TextureChecksum24);

void BM_ZlibCrc32Of24(benchmark::State& state) {
  Textures t;
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, t.bytes, sizeof t.bytes));
  StateBlockManager::shutdown();
}
BENCHMARK(BM_ZlibCrc32Of24);

}  // namespace
