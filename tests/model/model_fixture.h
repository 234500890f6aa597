#pragma once
// Model tests run on the recording fake of the rendering table. The fixture gives the table
// texture names, a vertex colour that reads back what was set, buffer objects backed by one
// byte array, a started state-block manager, and render states parsed from text in memory and
// found by name. Each pass of such a state sets the line width to its number (1, 2, ...) and
// its inverse puts back 1, so the recorded line widths show which passes ran.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/mesh/gfxoptions.h"
#include "model/mesh/light.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/shaderbinding.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"
#include "render/stateparser.h"
#include "render/texregistry.h"
#include "support/render/rndrecorder.h"

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_nextName = 1;
    s_colour = vector4(1.0f, 1.0f, 1.0f, 1.0f);
    s_vbo = false;
    s_buffer.assign(s_buffer.size(), 0);
    table.genTextures = [](int count, unsigned long* names) {
      for (int i = 0; i < count; ++i) names[i] = s_nextName++;
    };
    table.getNumTextureUnits = [] { return 4u; };
    table.getVertexColour = [] { return s_colour; };
    table.setVertexColour = [](const vector4& c) {
      RndRecorder::current->calls.push_back({"setVertexColour", {c.x, c.y, c.z, c.w}});
      s_colour = c;
    };
    table.canUse = [](BooleanCap cap, bool) { return cap == vertexBufferObjectCap ? s_vbo : s_caps.count(cap) != 0; };
    table.applyVertexBufferWithMask = [](unsigned int handle, unsigned int mask, int first, int count) {
      RndRecorder::current->calls.push_back({"applyVertexBufferWithMask", {double(handle), double(mask), double(first), double(count)}});
      return handle != 0;
    };
    table.createVertexBuffer = [](unsigned int mask, int count) {
      RndRecorder::current->calls.push_back({"createVertexBuffer", {double(mask), double(count)}});
      return 5u;
    };
    table.unapplyVertexBuffer = [](unsigned int handle) {
      RndRecorder::current->calls.push_back({"unapplyVertexBuffer", {double(handle)}});
      return true;
    };
    table.genLists = [](int) { return 0; };
    Core::startup();
    Core::setTable(&table);
    meshRegisterMakers();
    ASSERT_TRUE(StateBlockManager::startup());
    StateBlockManager::i()->attachGL(&table);
    setShaderBlockFinder([](const char* wanted) -> CompoundStateBlock* {
      auto it = s_blocks.find(wanted);
      return it == s_blocks.end() ? nullptr : it->second.get();
    });
    recorder.calls.clear();
  }

  void TearDown() override {
    setShaderBlockFinder(nullptr);
    MeshLoader::setQuickLoad(false);
    gfxOptionsManager::shutdown();
    LightManager::shutdown();
    s_blocks.clear();
    StateBlockManager::shutdown();
    Core::shutdown();
    // The core must not keep pointing at this fixture's table, which dies with it: a later test
    // that saves and puts back the core's table would put back a dangling one.
    Core::setTable(nullptr);
  }

  /// Buffer objects: one name, its storage the fixture's byte array.
  void UseBufferObjects() {
    s_vbo = true;
    table.createVBO = [] { return 9u; };
    table.fillVertexBufferDescriptor = &rglFillVertexBufferDescriptor;
    table.setVertexBufferDescriptorBase = &rglSetVertexBufferDescriptorBase;
    table.mapVBO = [](VertexBufferObjectAccess) -> void* {
      RndRecorder::current->calls.push_back({"mapVBO", {}});
      return s_buffer.data();
    };
    table.setDataVBO = [](unsigned long size, const void*, VertexBufferObjectUsage usage) {
      RndRecorder::current->calls.push_back({"setDataVBO", {double(size), double(usage)}});
      // Respecified storage has undefined contents.
      s_buffer.assign(s_buffer.size(), 0xEE);
    };
    table.setSubDataVBO = [](unsigned long offset, unsigned long size, const void* data) {
      RndRecorder::current->calls.push_back({"setSubDataVBO", {double(offset), double(size)}});
      std::memcpy(s_buffer.data() + offset, data, size);
    };
    gfxOptionsManager::shutdown();
    gfxOptionsManager::startup(&table);
  }

  /// A compound state named name of the passes (simple blocks of those names), with the
  /// declarations of declarations (for example "static Float $glow") and, per pass, the extra
  /// commands of extra; found by the loader from now on.
  CompoundStateBlock* AddBlock(const std::string& name, const std::vector<std::string>& passes = {"base"},
                               const std::string& declarations = "", const std::string& extra = "") {
    std::string text = declarations + "\n";
    for (std::size_t i = 0; i < passes.size(); ++i)
      text += "simple " + passes[i] + "() {\n lineWidth " + std::to_string(i + 1) + ".0\n" + extra + "}\n";
    text += "compound " + name + "() {\n";
    for (const std::string& pass : passes) text += " addPass " + pass + "\n";
    text += "}\n";
    StateParseResult result;
    EXPECT_TRUE(parseStateText("test.st", text.data(), text.size(), StateParseSearch{name, true}, result)) << result.error;
    if (!result.compound) return nullptr;
    for (const auto& pass : result.compound->ownBlocks())
      result.compound->appendInverseBlock(StateBlockManager::i()->createInverseBlock(*pass));
    CompoundStateBlock* raw = result.compound.get();
    s_blocks[name] = std::move(result.compound);
    return raw;
  }

  /// The line widths set since the last clear: the passes run (1, 2, ...) and inverses (1).
  std::vector<double> Widths() const {
    std::vector<double> out;
    for (const RndCall& call : recorder.calls)
      if (call.slot == "setLineWidth") out.push_back(call.args[0]);
    return out;
  }

  int Count(const std::string& slot) const {
    int n = 0;
    for (const RndCall& call : recorder.calls) n += call.slot == slot;
    return n;
  }
  std::vector<RndCall> Calls(const std::string& slot) const {
    std::vector<RndCall> out;
    for (const RndCall& call : recorder.calls)
      if (call.slot == slot) out.push_back(call);
    return out;
  }

  rndTable table{};
  RndRecorder recorder{table};

  static inline unsigned long s_nextName = 1;
  static inline vector4 s_colour;
  static inline bool s_vbo = false;
  static inline std::map<unsigned int, bool> s_caps;
  static inline std::vector<uint8_t> s_buffer = std::vector<uint8_t>(64 * 1024);
  static inline std::map<std::string, std::unique_ptr<CompoundStateBlock>> s_blocks;
};

