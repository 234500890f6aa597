/*
 * Checks the memory logs that the tracker writes when it is shut down: one CSV per texture
 * category, and one per recorded model. A test fills the texture registry or loads a built model,
 * hands it to DumpMemoryUsage, calls Shutdown and reads the files back as lines. The tracker
 * object is made on the first i(), and the logs go through the "bin" alias, so the alias has to
 * stand from before the first dump until after Shutdown. Expected sizes are worked out by hand
 * from vertex, index and pixel counts.
 */
#include "model/mesh/memtracker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "model/loader_fixture.h"
#include "model/mesh/varymesh.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "support/temp_dir.h"

namespace {

using namespace memtracker;

// The registry's textures and the log folder "logfiles" of a temporary "bin".
class MemoryLogs : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    AddBlock("flare", {"base", "glow"});
    // The folder is made before the alias is added, because the logs are opened inside "logfiles"
    // and a missing folder makes every log fail to open, as the last test shows by removing it.
    std::filesystem::create_directories(dir.path() / "logfiles");
    ASSERT_TRUE(FilePath::AddAlias("bin", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
    GameMemoryUsage::Startup();
  }
  void TearDown() override {
    // Shutdown comes first since it writes through the alias that the next line removes. Tests
    // that have already shut the tracker down reach this as a second call, which has to be
    // harmless.
    GameMemoryUsage::Shutdown();
    FilePath::RemoveAllAliases();
    ModelTest::TearDown();
  }

  // Sizes come from format and dimensions alone: no pixels are passed, yet an 8 × 4 rgba32 texture
  // still counts as 8 * 4 * 4 = 128 bytes. A failed assertion here leaves this helper, not the
  // calling test.
  void Register(const char* name, TextureFormat format, int width, int height) {
    Texture* texture = TextureRegistry::instance()->createBlank(name, texture2DTarget, true, "data");
    ASSERT_NE(texture, nullptr);
    texture->setData(format, 0, width, height, 1, nullptr);
  }

  // The lines of a log in the temporary folder, without their line ends; empty when missing.
  std::vector<std::string> Lines(const std::string& file) const {
    std::ifstream in(dir.path() / "logfiles" / file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // Counts directory entries, so a test can tell that nothing was written, or exactly one file per
  // category. This relies on each test having its own fresh folder.
  std::size_t Files() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path() / "logfiles"),
                                                  std::filesystem::directory_iterator()));
  }

  vr2test::TempDir dir;
};

TEST_F(MemoryLogs, WithoutARecordedModelTheShutDownWritesNothing) {
  Register("data:ship/hull.tga", rgba32, 4, 4);
  EXPECT_FALSE(GameMemoryUsage::exists());
  EXPECT_TRUE(GameMemoryUsage::Shutdown());
  EXPECT_EQ(Files(), 0u);
}

// The order of the categories decides, not the position in the name, and case is ignored.
// "Pebble_resource" begins with pebble but is Resource, "bigDustCloud" is DustCloud before Cloud,
// and "rock" matches nothing and falls to Misc.
TEST_F(MemoryLogs, TexturesAreSummedByTheFirstCategoryTheirNameHolds) {
  const struct {
    const char* name;
    Category category;
  } cases[] = {
      {"data:ShipSubSystem_hull.tga", Ship}, {"SUBSYSTEM_gun", Subsystem}, {"bigDustCloud", DustCloud},
      {"thecloud", Cloud},                   {"ui_fxpanel", Ui},           {"effectfx", Fx},
      {"autogen_3", Autogen},                {"rock", Misc},               {"Pebble_resource", Resource},
  };
  for (const auto& c : cases) EXPECT_EQ(categoryOf(c.name), c.category) << c.name;

  Register("ShipSubSystem_hull", rgba32, 8, 4);    // 128 bytes
  Register("bigDustCloud", rgb24, 4, 4);           // 48 bytes
  Register("bigdustcloud_two", luminance, 16, 2);  // 32 bytes
  GameMemoryUsage::i().DumpMemoryUsage(nullptr, "none.vod");  // makes the tracker, records nothing
  EXPECT_TRUE(GameMemoryUsage::i().meshes().empty());
  GameMemoryUsage::Shutdown();
  // Twelve categories give twelve files, the empty ones included with a 0,0 line. The dust cloud
  // line adds 48 and 32 to 80 bytes over two textures; these sums carry no 4/3 factor, unlike the
  // model logs.
  EXPECT_EQ(Files(), 12u);
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"ship", "ship,128,1"}, {"dustcloud", "dustcloud,80,2"}, {"cloud", "cloud,0,0"}, {"misc", "misc,0,0"},
      {"fx", "fx,0,0"},       {"effect", "effect,0,0"},       {"ui", "ui,0,0"},       {"subsystem", "subsystem,0,0"},
      {"missile", "missile,0,0"}, {"resource", "resource,0,0"}, {"pebble", "pebble,0,0"}, {"autogen", "autogen,0,0"}};
  for (const auto& [category, line] : expected)
    EXPECT_EQ(Lines(std::string("texturememory_") + category + ".csv"),
              (std::vector<std::string>{",mem used,number of textures", line}))
        << category;
}

TEST_F(MemoryLogs, AModelIsLoggedUnderItsBaseNameWithEveryFormatAndItsMeshTable) {
  VodModel description;
  description.materials = {{"a", "flare", true, {}}, {"b", "flare", true, {}}};
  VodTexture texture;
  texture.name = "hull";
  texture.width = 4;
  texture.height = 2;
  texture.rgba.assign(32, 9);
  description.textures = {texture, texture};
  description.textures[1].name = "hull_two";
  std::vector<VodMesh> levels;
  // Twelve levels are more than the table has rows for, which shows where the log stops.
  for (int l = 0; l < 12; ++l) levels.push_back(BoxMesh(1.0f + static_cast<float>(l), 0));
  description.subMeshes.push_back({"Root", "", levels});
  description.goblins.push_back({"G", "Root", BoxMesh(0.5f, 1)});
  VodVaryMesh vary;
  vary.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (int32_t w = 0; w < 3; ++w) vary.wedges.push_back({w, {0, 0, 1}, {}, 0xFFFFFFFFu});
  vary.faces = {{0, {0, 1, 2}, {}}};
  description.varyMeshes = {vary};
  ModelPtr model = LoadBytes(vodBytes(description));
  ASSERT_TRUE(model) << MeshLoader::lastError();
  GameMemoryUsage::i().DumpMemoryUsage(model.get(), "data:Ship/Hull/x.vod");
  GameMemoryUsage::Shutdown();
  const std::vector<std::string> lines = Lines("x.csv");
  // Header at 0, ten formats at 1 to 10, the line that starts with the total at 11, ten LOD rows
  // at 12 to 21, the vary row at 22, then the two textures.
  ASSERT_EQ(lines.size(), 1u + 10u + 1u + 10u + 1u + 2u);
  // Two 4 × 2 RGBA textures: 64 bytes, logged as 4/3 of it.
  EXPECT_EQ(lines[0], "format,number of textures,memory used");
  EXPECT_EQ(lines[1], "rgba32,2,85");
  EXPECT_EQ(lines[2], "rgba16,0,0");
  EXPECT_EQ(lines[10], "luminanceAlpha,0,0");
  // A box: 24 vertices, 36 indices, 12 triangles, two passes of one command and its inverse each.
  // Vertex size: position, normal and four texture sets = 3 + 4 + 8 values, 60 bytes.
  EXPECT_EQ(lines[12], "LOD0,1,1,1,12,24,36,0,0,60,1512");
  EXPECT_EQ(lines[13], "LOD1,1,1,1,12,24,36,2,4,60,1512");
  EXPECT_EQ(lines[21], "LOD9,1,1,1,12,24,36,2,4,60,1512");  // level 8; levels 9 to 11 are left out
  EXPECT_EQ(lines[11].substr(0, lines[11].find(',')), std::to_string(10 * 1512));
  // The progressive mesh: three wedges as vertices and indices, one triangle, position, normal,
  // colour and two texture sets (3 + 4 + 1 + 4 values).
  EXPECT_EQ(lines[22], "Vary Meshes,na,na,na,1,3,3,0,0,12,42");
  // 4 * 2 * 4 = 32 bytes, and 32 * 4 / 3 cut down to a whole number is 42.
  EXPECT_EQ(lines[23], "4x2,32,42,hull");
  EXPECT_EQ(lines[24], "4x2,32,42,hull_two");
}

// The last three characters of a long enough base name are replaced by "csv" without looking for a
// dot, so "abcd" gives "acsv", while the short "ab" gets ".csv" added. Paths are compared in upper
// case because their case does not matter here.
TEST_F(MemoryLogs, LogNamesAndVertexSizes) {
  const std::vector<std::pair<std::string, std::string>> paths = {
      {"data:Ship/Hull/x.vod", "BIN:logfiles\\x.csv"}, {"ab", "BIN:logfiles\\ab.csv"}, {"a\\b\\abcd", "BIN:logfiles\\acsv"}};
  for (const auto& [name, path] : paths) {
    std::string got = modelLogPath(name);
    for (char& c : got) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string want = path;
    for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(got, want) << name;
  }
  // Sizes are counted in values, not bytes, and add up over the mask: 0x001F is 3 + 4 + 1 + 2 + 2
  // = 12.
  const std::vector<std::pair<uint32_t, uint32_t>> sizes = {
      {0x0001, 3}, {0x1000, 2}, {0x0800, 4}, {0x0002, 4}, {0x0004, 1}, {0x2000, 3}, {0x4000, 3}, {0x0078, 8}, {0x001F, 12}};
  for (const auto& [mask, size] : sizes) EXPECT_EQ(vertexSize(mask), size) << mask;
  EXPECT_STREQ(formatName(1024), "rgba32");
  EXPECT_STREQ(formatName(1033), "luminanceAlpha");
  EXPECT_EQ(formatName(1034), nullptr);
}

// A plain BasicMesh put straight into the model is a kind of sub-mesh the tracker does not record,
// so the whole model is dropped. A model with no sub-meshes at all is still recorded.
TEST_F(MemoryLogs, AModelWithAnUnknownSubMeshIsLeftOutAndAClosedFolderIsSkipped) {
  ModelPtr model(ParentMesh::create());
  model->addSubMesh(BasicMesh::create());
  GameMemoryUsage::i().DumpMemoryUsage(model.get(), "odd.vod");
  EXPECT_TRUE(GameMemoryUsage::i().meshes().empty());
  ModelPtr plain(ParentMesh::create());
  GameMemoryUsage::i().DumpMemoryUsage(plain.get(), "plain.vod");
  EXPECT_EQ(GameMemoryUsage::i().meshes().size(), 1u);
  std::filesystem::remove_all(dir.path() / "logfiles");
  EXPECT_TRUE(GameMemoryUsage::Shutdown());  // every log fails to open: traced, nothing else
  EXPECT_FALSE(GameMemoryUsage::exists());
}

}  // namespace
