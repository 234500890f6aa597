#pragma once
// The renderer the data benchmarks load through: the back end's recording table with a few
// answers filled (texture names, four texture units), the state-block manager attached to it
// and the mesh makers registered, so loaders that make textures, meshes and state blocks run
// without a GL context.

#include "model/mesh/meshfactory.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"
#include "support/render/rndrecorder.h"

class RecordingRenderer {
 public:
  RecordingRenderer() {
    m_table.genTextures = [](int count, unsigned long* names) {
      for (int i = 0; i < count; ++i) names[i] = static_cast<unsigned long>(i + 1);
    };
    m_table.getNumTextureUnits = [] { return 4u; };
    Core::startup();
    Core::setTable(&m_table);
    meshRegisterMakers();
    StateBlockManager::startup();
    StateBlockManager::i()->attachGL(&m_table);
  }
  ~RecordingRenderer() {
    StateBlockManager::shutdown();
    Core::shutdown();
  }
  void clear() { m_recorder.calls.clear(); }

 private:
  rndTable m_table{};
  RndRecorder m_recorder{m_table};
};
