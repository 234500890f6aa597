#pragma once
// Model tests run on the recording fake of the rendering table. The fixture gives the table
// texture names, a vertex colour that reads back what was set, buffer objects backed by one
// byte array, and render states made in memory (FakeBlock) found by name.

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
#include "render/texregistry.h"
#include "support/render/rndrecorder.h"

/// A render state of named passes whose execution is logged.
class FakeBlock : public ShaderBlock {
 public:
  FakeBlock(std::string name, std::vector<std::string> passes) : m_name(std::move(name)), m_passes(std::move(passes)) {}

  const std::string& getName() const override { return m_name; }
  int getNumBlocks() const override { return static_cast<int>(m_passes.size()); }
  const std::string& getPassName(int pass) const override { return m_passes[static_cast<std::size_t>(pass)]; }
  void executePass(int pass, const ShaderVariables* vars) override {
    log.push_back(m_name + ":" + m_passes[static_cast<std::size_t>(pass)]);
    lastVars = vars;
  }
  void executeInverse(int pass) override { log.push_back(m_name + ":!" + m_passes[static_cast<std::size_t>(pass)]); }
  const ShaderVariables& getVariables() const override { return variables; }
  const std::vector<std::string>& getStaticVariables() const override { return statics; }

  ShaderVariables variables;
  std::vector<std::string> statics;
  const ShaderVariables* lastVars = nullptr;
  static std::vector<std::string> log;

 private:
  std::string m_name;
  std::vector<std::string> m_passes;
};

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_nextName = 1;
    s_colour = vector4(1.0f, 1.0f, 1.0f, 1.0f);
    s_vbo = false;
    s_buffer.assign(s_buffer.size(), 0);
    FakeBlock::log.clear();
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
    recorder.calls.clear();
  }

  void TearDown() override {
    setShaderBlockFinder(nullptr);
    setOverrideShaderBlock(nullptr);
    MeshLoader::setQuickLoad(false);
    gfxOptionsManager::shutdown();
    LightManager::shutdown();
    s_blocks.clear();
    Core::shutdown();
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

  /// A block named name with passes, found by the loader from now on.
  FakeBlock* AddBlock(const std::string& name, std::vector<std::string> passes = {"base"}) {
    auto block = std::make_unique<FakeBlock>(name, std::move(passes));
    FakeBlock* raw = block.get();
    s_blocks[name] = std::move(block);
    setShaderBlockFinder([](const char* wanted) -> ShaderBlock* {
      auto it = s_blocks.find(wanted);
      return it == s_blocks.end() ? nullptr : it->second.get();
    });
    return raw;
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
  static inline std::map<std::string, std::unique_ptr<FakeBlock>> s_blocks;
};

inline std::vector<std::string> FakeBlock::log;
