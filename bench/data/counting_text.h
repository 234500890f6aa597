#pragma once
// The render core and the font system over a rendering table that counts the primitives drawn
// (g_countedPrimitives) and records nothing else, for the text and debug-drawing benchmarks.

#include "model/mesh/meshfactory.h"
#include "model/text/fontsystem.h"
#include "model/text/textinstall.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"

inline int g_countedPrimitives = 0;

class CountingTextCore {
 public:
  CountingTextCore() {
    m_table.genTextures = [](int count, unsigned long* names) {
      static unsigned long next = 1;
      for (int i = 0; i < count; ++i) names[i] = next++;
    };
    m_table.getNumTextureUnits = [] { return 4u; };
    m_table.renderPrimitive = [](PrimitiveType, int, const FatVertex*, unsigned int) { ++g_countedPrimitives; };
    RndRecorder::current = nullptr;
    Core::startup();
    Core::setTable(&m_table);
    meshRegisterMakers();
    textRegisterUpCalls();
    FontSystem::Startup();
  }
  ~CountingTextCore() {
    FontSystem::Shutdown();
    Core::shutdown();
    Core::setTable(nullptr);
  }
  CountingTextCore(const CountingTextCore&) = delete;
  CountingTextCore& operator=(const CountingTextCore&) = delete;

 private:
  rndTable m_table{};
  RndRecorder m_recorder{m_table};
};
