#pragma once
// Model files of space-object types written by the model writer into a temporary data
// folder ("data:<folder>\<name>\<name>.vod"), with the statics' model registry running and
// the ship shaders known, for the tests that load models through the statics.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/sob/staticmodelregistry.h"
#include "game/world/upcalls.h"
#include "model/loader_fixture.h"
#include "support/temp_dir.h"

class StaticModelTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    AddBlock("ship");
    AddBlock("shipAdditiveLight");
    AddBlock("shipLight");
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
    ASSERT_TRUE(StaticModelRegistry::Startup());
  }
  void TearDown() override {
    StaticModelRegistry::Shutdown();
    setWorldUpCalls({});
    FilePath::RemoveAllAliases();
    ModelTest::TearDown();
  }

  /// A versioned model of one box hull on the root with the ship shader.
  static VodModel Hull(uint32_t version) {
    VodModel model;
    model.hasVersion = true;
    model.version = version;
    VodMaterial hull;
    hull.name = "hull";
    hull.shader = "ship";
    model.materials = {hull};
    model.subMeshes.push_back({"Hull", "", {BoxMesh(2.0f)}});
    return model;
  }

  void Write(const std::string& folder, const std::string& name, const VodModel& model) {
    std::string error;
    const std::string path = (dir.path() / folder / name / (name + ".vod")).string();
    dir.write(folder + "/" + name + "/" + name + ".vod", "");
    ASSERT_TRUE(vodWriteFile(model, path.c_str(), error)) << error;
  }
  /// The model file's bytes as they are (a damaged file).
  void WriteBytes(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    dir.write(folder + "/" + name + "/" + name + ".vod", std::string(bytes.begin(), bytes.end()));
  }

  vr2test::TempDir dir;
};
