#pragma once
// Ships of a defined type drawn through the view's ship drawing, with the drawing services
// above the view faked through ViewUpCalls: the level of detail, the two render alphas and the
// shadow count a test sets, and the dot relations asked for, in order. Dots are queued into
// the dot manager over the recording rendering table. A ship type can be given a mesh whose
// shader lists hold render states parsed from text, so that its ships carry a mesh instance
// with those states' variables.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/ships/upcalls.h"
#include "game/view/dotmanager.h"
#include "game/view/lighting.h"
#include "game/view/upcalls.h"
#include "game/view/visuals/shipdrawing.h"
#include "game/world/sob/staticmodel.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/parentmesh.h"
#include "model/mesh/shaderbinding.h"
#include "render/core.h"
#include "render/stateblockmanager.h"
#include "render/stateparser.h"
#include "render/texregistry.h"
#include "support/render/rndrecorder.h"
#include "tests/game/ships/ship_fixture.h"

namespace viewtest {

/// What the fakes answer and what they heard.
struct ShipDrawingFakes {
  unsigned lod = 0;
  float first = 1.0f, second = 1.0f;
  int shadows = 1;
  float thrust = 0.0f;
  std::vector<int> relations;
  std::vector<float> powers;
};

class ShipDrawingTest : public shiptest::ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    ShipsUpCalls ships;
    shipDrawingFillUpCalls(ships);
    setShipsUpCalls(ships);
    DotManagerStartup();
    s = Fakes{};
    ViewUpCalls view;
    view.autoLOD = [](const Sob*, float, unsigned) { return s.lod; };
    view.renderAlphas = [](const Sob*, float* first, float* second) {
      *first = s.first;
      *second = s.second;
    };
    view.shadowCount = [] { return s.shadows; };
    view.engineThrust = [](const Sob*) { return s.thrust; };
    view.dotSettings = [](int relation, vector4*, float*) {
      s.relations.push_back(relation);
      return false;
    };
    view.navLightsSetPower = [](Sob*, float power) { s.powers.push_back(power); };
    setViewUpCalls(view);
  }
  void TearDown() override {
    if (m_meshes) {
      ships.clear();
      for (const std::string& type : m_meshTypes) Type(type)->m_model.reset();
      m_blocks.clear();
      TextureRegistry::instance()->flushTextures();
      StateBlockManager::shutdown();
      Core::shutdown();
    }
    setViewUpCalls({});
    DotManagerShutdown();
    ShipTest::TearDown();
  }

  /// Gives a ship type a mesh whose shader lists 0, 1, 2 hold the compound states of those
  /// names, each parsed from its text in states; matte marks the mesh as having the matte
  /// alpha shader. Ships made afterwards carry an instance of it.
  void GiveMesh(const std::string& type, const std::map<std::string, std::string>& states,
                const std::vector<std::vector<std::string>>& lists, bool matte = false) {
    if (!m_meshes) {
      m_meshes = true;
      Core::startup();
      Core::setTable(&gl);
      meshRegisterMakers();
      ASSERT_TRUE(StateBlockManager::startup());
      StateBlockManager::i()->attachGL(&gl);
      ASSERT_TRUE(ShaderVariablesStartup());
    }
    ParentMesh* mesh = ParentMesh::create();
    for (std::size_t list = 0; list < lists.size(); ++list) {
      for (const std::string& name : lists[list]) {
        const std::string& text = states.at(name);
        StateParseResult result;
        ASSERT_TRUE(parseStateText("test.st", text.data(), text.size(), StateParseSearch{name, true}, result))
            << result.error;
        ASSERT_TRUE(result.compound) << name;
        mesh->addShader(static_cast<StateBlock_Type>(list), new ShaderBinding(result.compound.get()));
        m_blocks.push_back(std::move(result.compound));
      }
    }
    mesh->setHasAlphaShader(matte);
    auto model = std::make_shared<SobStatic::Model>();
    model->mesh = mesh;
    ASSERT_NE(Type(type), nullptr) << "define " << type << " first";
    Type(type)->m_model = model;
    m_meshTypes.push_back(type);
  }
  /// A texture registered under name and alias, as if loaded.
  static const Texture* NamedTexture(const char* name, const char* alias) {
    return TextureRegistry::instance()->createBlank(name, texture2DTarget, true, alias);
  }

  using Fakes = ShipDrawingFakes;
  static inline Fakes s;
  RndRecorder recorder{gl};

 private:
  bool m_meshes = false;
  std::vector<std::string> m_meshTypes;
  std::vector<std::unique_ptr<CompoundStateBlock>> m_blocks;
};

}  // namespace viewtest
