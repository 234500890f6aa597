/*
 * Builds model files in memory from descriptions, loads them and checks the meshes, shader
 * bindings, textures and lights that come out, or the error that is reported. vodBytes turns a
 * VodModel into file bytes, LoadBytes reads them as "test.vod", and MeshLoader::lastError holds
 * the reason for a failure. Shader blocks have to be added before a load, because the materials
 * look them up by name. A second group of tests goes one step further back: Lua text is built into
 * a description, which is then compared, listed chunk by chunk or loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <cstdio>
#include <fstream>

#include "core/byteio.h"
#include "core/iff.h"
#include "model/loader_fixture.h"
#include "core/streams/diskfilestream.h"
#include "core/streams/ramstream.h"
#include "render/image.h"
#include "render/texture.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "support/vod_joints.h"

namespace {

class Loader : public ModelTest {};

// The texture held by a binding's first variable.
const Texture* TextureOf(const ShaderBinding* binding) {
  const Texture* texture = nullptr;
  std::memcpy(&texture, binding->getVariables()->getVar(0).value, sizeof texture);
  return texture;
}

// One sub-mesh with three levels of half sizes 4, 2 and 1, a goblin, two materials and one
// embedded texture. The lower levels use material 1, so a test can tell from the material which
// level it got.
VodModel TwoLevelShip() {
  VodModel model;
  VodMaterial hull;
  hull.name = "hull";
  hull.shader = "ship";
  hull.parameters = {IntParameter("$diffuse", 0)};
  VodMaterial glow;
  glow.name = "glow";
  glow.shader = "flare";
  // The parameter of this material is not matched by name. Its value 7 reaches the first variable
  // of the "flare" script by position, which the first test checks.
  glow.named = false;
  glow.parameters = {IntParameter("", 7)};
  model.materials = {hull, glow};
  model.subMeshes.push_back({"Root", "", {BoxMesh(4.0f, 0), BoxMesh(2.0f, 1), BoxMesh(1.0f, 1)}});
  model.goblins.push_back({"Antenna", "Root", BoxMesh(0.5f, 1)});
  VodTexture texture;
  texture.name = "hull.tga";
  texture.width = texture.height = 2;
  texture.rgba.assign(16, 200);
  model.textures = {texture};
  return model;
}

// The alternatives of a shader are found by adding "AdditiveLight" and "Light" to its name, and
// they go to lists of their own. A shader without them is accepted and takes part in the normal
// list alone, hence the sizes 2, 1 and 1.
TEST_F(Loader, ABuiltModelLoadsWithItsMeshesLevelsAndBindings) {
  AddBlock("ship", {"base"}, "", " texture $diffuse\n");
  AddBlock("shipAdditiveLight", {"base"}, "", " texture $diffuse\n");
  AddBlock("shipLight");
  AddBlock("flare", {"base"}, "", " alphaRef $glow\n");
  ModelPtr model = LoadBytes(vodBytes(TwoLevelShip()));
  ASSERT_TRUE(model) << MeshLoader::lastError();
  ASSERT_EQ(model->numSubMesh(), 1);
  auto* multi = dynamic_cast<MultiMesh*>(model->getSubMesh(0));
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->name, "Root");
  EXPECT_EQ(multi->getNumLOD(), 3u);
  EXPECT_EQ(model->getSubMesh(0, 1)->getNumTriGroups(), 1);
  EXPECT_EQ(model->getSubMesh(0, 2)->getTriGroup(0)->material, 1u);
  // A level past the last one gives null, not the nearest level.
  EXPECT_EQ(model->getSubMesh(0, 3), nullptr);
  ASSERT_EQ(model->numGoblins(), 1);
  EXPECT_EQ(model->getGoblin(0)->jointName, "Root");
  // "ship" has alternatives, "flare" has none: 2, 1, 1 bindings.
  EXPECT_EQ(model->getShaders(SBT_Normal).size(), 2u);
  EXPECT_EQ(model->getShaders(SBT_AdditiveLight).size(), 1u);
  EXPECT_EQ(model->getShaders(SBT_Light).size(), 1u);
  // The texture number became the embedded texture, in the alternative too.
  ASSERT_EQ(model->numTextures(), 1);
  EXPECT_EQ(TextureOf(model->getShaders(SBT_Normal)[0]), model->findTexture(0));
  EXPECT_EQ(TextureOf(model->getShaders(SBT_AdditiveLight)[0]), model->findTexture(0));
  int32_t glowValue = 0;
  std::memcpy(&glowValue, model->getShaders(SBT_Normal)[1]->getVariables()->getVar(0).value, 4);
  EXPECT_EQ(glowValue, 7);
  // Bounding sphere of the level-0 box of half size 4.
  float radius = 0;
  model->getBoundingSphere(&radius, nullptr);
  // The corner of a box of half size 4 is √(3 * 16) = √48, about 6.93, from its centre.
  EXPECT_NEAR(radius, std::sqrt(48.0f), 1e-4f);
}

// A material may name a texture that comes later in the file, so texture numbers can be turned
// into pointers only when the whole form has been read. Quick load leaves the embedded textures
// out, and the same parameter then ends as null instead of a stray number.
TEST_F(Loader, TexturesResolveAfterTheWholeFormAndNotWithQuickLoad) {
  AddBlock("plain", {"base"}, "", " texture $diffuse\n");
  VodModel description = TwoLevelShip();
  description.materials = {{"m", "plain", true, {IntParameter("$diffuse", 0)}}};
  // The writer puts textures before materials; move the LMIP chunk after the STAT chunk.
  std::vector<uint8_t> bytes = vodBytes(description);
  VodModel noTexture = description;
  noTexture.textures.clear();
  std::vector<uint8_t> reordered = vodBytes(noTexture);
  VodModel onlyTexture;
  onlyTexture.textures = description.textures;
  const std::vector<uint8_t> textureFile = vodBytes(onlyTexture);
  // The LMIP chunk is the second chunk of that file, after the 12-byte form header and SCAL.
  const std::vector<uint8_t> lmip(textureFile.begin() + 12 + 12, textureFile.end());
  reordered.insert(reordered.end(), lmip.begin(), lmip.end());
  ByteWriter patch(reordered.data(), reordered.size());
  patch.Seek(4);
  // The form's size leaves out its own tag and size field, hence the 8. Without the patch the
  // appended chunk would lie outside the form and not be read as part of it.
  patch.U32BE(static_cast<uint32_t>(reordered.size() - 8));

  ModelPtr model = LoadBytes(reordered);
  ASSERT_TRUE(model) << MeshLoader::lastError();
  ASSERT_NE(model->findTexture(0), nullptr);
  EXPECT_EQ(TextureOf(model->getShaders(SBT_Normal)[0]), model->findTexture(0));
  model.reset();

  // The switch belongs to the loader as a whole and applies to the loads that follow, so the first
  // model is loaded before it is set.
  MeshLoader::setQuickLoad(true);
  model = LoadBytes(bytes);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->numTextures(), 0);
  EXPECT_EQ(TextureOf(model->getShaders(SBT_Normal)[0]), nullptr);
}

// The whole name has to match: "$Diffuse" and "$NORMALS" are texture names in any case, but
// "$diffuseColour" is not, although it begins like one. The words are stored low byte first, so
// 1,0,0,0 reads as 1. A value of 3 bytes holds no complete word, yet the name is still recognised.
TEST_F(Loader, NamesOfTextureWordsAreConvertedWhateverTheirCase) {
  uint8_t value[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_TRUE(swap_shader_parameters("$Diffuse", value, 8));
  uint32_t words[2];
  std::memcpy(words, value, 8);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 2u);
  EXPECT_FALSE(swap_shader_parameters("$diffuseColour", value, 8));
  EXPECT_TRUE(swap_shader_parameters("$NORMALS", value, 3));
}

// A file may hold nothing but lights. The model then reports a bounding radius of 1 instead of 0,
// and the light manager must be running before the load for the light to arrive in it.
TEST_F(Loader, FilesWithoutMeshesGiveModelsWithoutSubMeshes) {
  VodModel description;
  description.lights.push_back({"sun", 2, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 0, 0});
  ASSERT_TRUE(LightManager::startup());
  ModelPtr model = LoadBytes(vodBytes(description));
  ASSERT_TRUE(model);
  EXPECT_EQ(model->numSubMesh(), 0);
  EXPECT_EQ(model->numGoblins(), 0);
  float radius = 0;
  model->getBoundingSphere(&radius, nullptr);
  EXPECT_EQ(radius, 1.0f);
  // A zero direction becomes (0, 0, 1).
  ASSERT_EQ(LightManager::i()->getNumLights(), 1u);
  LightHandle sun;
  ASSERT_TRUE(LightManager::i()->findNamedLight("sun", sun));
  EXPECT_EQ(sun.getLightPtr()->position.z, 1.0f);
}

// Rewrites the version of the first NRML chunk of id in bytes.
void SetVersion(std::vector<uint8_t>& bytes, const char* id, uint32_t version) {
  for (std::size_t at = 0; at + 16 <= bytes.size(); ++at) {
    if (std::memcmp(&bytes[at], "NRML", 4) == 0 && std::memcmp(&bytes[at + 8], id, 4) == 0) {
      ByteWriter out(bytes.data() + at + 12, 4);
      out.U32BE(version);
      return;
    }
  }
  FAIL() << id;
}

// Each case spoils one thing in a file that would otherwise load. The message must turn up both in
// lastError and in the report, together with the file name.
TEST_F(Loader, BadFilesFailTheirLoadWithTheirMessage) {
  // Both parameters are declared static, so a material has to give a value for each of them before
  // the script can be parsed.
  AddBlock("ship", {"base"}, "static Texture $diffuse\nstatic Int $glow\n");
  AddBlock("shipAdditiveLight");
  AddBlock("shipLight");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  std::vector<Case> cases;
  VodModel ship;
  ship.subMeshes.push_back({"Root", "", {BoxMesh(1.0f)}});
  {
    std::vector<uint8_t> bytes = vodBytes(ship);
    SetVersion(bytes, "MULT", 1300);
    cases.push_back({"old multimesh", bytes, "chunk 'MULT': obsolete multimesh"});
    // The case before took its own copy of the bytes, so the buffer can be changed again. 1300 is
    // refused as obsolete, 1401 as another version that needs a new export.
    SetVersion(bytes, "MULT", 1401);
    cases.push_back({"other multimesh", bytes, "Root in test.vod is version 1401 and needs to be reexported"});
    bytes = vodBytes(ship);
    SetVersion(bytes, "BMSH", 1300);
    cases.push_back({"old basic mesh", bytes, "Unknown basich mesh version (1300)"});
  }
  {
    VodModel model = ship;
    model.materials = {{"hull", "ship", true, {IntParameter("$diffuse", 0)}}};
    cases.push_back({"missing static", vodBytes(model),
                     "Missing shader parameter value ($glow) when parsing shader script (ship) for model (test.vod)."});
    // Now both values are given, in other spellings, which counts as present. The load gets past
    // the static check and fails at the missing alternative instead.
    model.materials = {{"hull", "ship", true, {IntParameter("$Diffuse", 0), IntParameter("$GLOW", 1)}}};
    // This runs while the list is being built, so "shipLight" is already gone when the first case
    // is loaded. The "missing static" case still gets its own message, because the parameters are
    // checked before the alternatives.
    s_blocks.erase("shipLight");
    cases.push_back({"missing alternative", vodBytes(model), "unable to load shipLight"});
  }
  {
    VodModel model = ship;
    model.subMeshes[0].name = "Sky";
    // Half size 30000 gives a radius of about 51962, well over the 20 km limit.
    model.subMeshes[0].levels = {BoxMesh(30000.0f)};
    cases.push_back({"huge", vodBytes(model), "Error: Mesh with radius greater then 20km ( | Sky)"});
  }
  {
    VodModel model = ship;
    // A box has 24 vertices, numbered 0 to 23, so 24 is the first index out of range.
    model.subMeshes[0].levels[0].groups[0].primitives[0].indices[5] = 24;
    cases.push_back({"index past the vertices", vodBytes(model), "index 24 is past its vertices"});
    model = ship;
    model.subMeshes[0].levels[0].groups[0].primitives[0].type = 600;
    cases.push_back({"unknown primitive", vodBytes(model), "primitive type 600 is unknown"});
  }
  {
    VodModel model = ship;
    // One infinite coordinate would spread into the bounding sphere and everything computed from
    // it, so the loader stops and names the group and vertex.
    model.subMeshes[0].levels[0].groups[0].vertices[5].position[2] = INFINITY;
    cases.push_back({"infinite vertex", vodBytes(model), "chunk 'BMSH': group 0 vertex 5: position is not a finite number"});
    model = ship;
    model.lights.push_back({"lamp", 1, {0, NAN, 0}, {1, 1, 1}, {0, 0, 0}, 1, 10});
    cases.push_back({"light at NaN", vodBytes(model), "chunk 'LITE': light 0: position or range is not a finite number"});
  }
  {
    std::vector<uint8_t> bytes = vodBytes(ship);
    // The form still claims its old size, so the reader runs out of bytes within its last chunk.
    // The case checks just the opening of the message, since the place where reading stops is not
    // the point.
    bytes.erase(bytes.end() - 3, bytes.end());
    cases.push_back({"truncated", bytes, "Model 'test.vod'"});
  }
  ASSERT_TRUE(LightManager::startup());
  // The light manager was started above because one of the files holds a light.
  for (Case& c : cases) {
    vr2test::ReportCapture reports;
    ModelPtr model = LoadBytes(c.bytes);
    EXPECT_FALSE(model) << c.name;
    EXPECT_NE(MeshLoader::lastError().find(c.message), std::string::npos) << c.name << ": " << MeshLoader::lastError();
    EXPECT_NE(MeshLoader::lastError().find("test.vod"), std::string::npos) << c.name;
    EXPECT_TRUE(reports.contains(c.message)) << c.name;
  }
  // The lights of a file that fails stay out of the scene.
  VodModel lit = ship;
  lit.lights.push_back({"lamp", 1, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1, 10});
  // The light itself is good; it is the oversized mesh that fails the file. Finding no lights
  // afterwards shows that they are handed to the scene only once the load has succeeded.
  lit.subMeshes[0].levels = {BoxMesh(30000.0f)};
  EXPECT_FALSE(LoadBytes(vodBytes(lit)));
  EXPECT_EQ(LightManager::i()->getNumLights(), 0u);

  // A sub-mesh named META may be that large.
  VodModel meta = ship;
  meta.subMeshes[0].name = "META_sky";
  meta.subMeshes[0].levels = {BoxMesh(30000.0f)};
  EXPECT_TRUE(LoadBytes(vodBytes(meta))) << MeshLoader::lastError();
}

// An old goblin chunk is skipped with a warning rather than failing the model, so the sub-mesh
// next to it still loads.
TEST_F(Loader, OldGoblinsWarn) {
  VodModel model;
  model.subMeshes.push_back({"Root", "", {BoxMesh(1.0f)}});
  std::vector<uint8_t> bytes = vodBytes(model);
  // Tag, big-endian size 1 and one byte of data. The form's size field is then patched to take in
  // these nine bytes.
  bytes.insert(bytes.end(), {'G', 'O', 'B', 'D', 0, 0, 0, 1, 0});
  ByteWriter patch(bytes.data(), bytes.size());
  patch.Seek(4);
  patch.U32BE(static_cast<uint32_t>(bytes.size() - 8));
  std::string warnings;
  ModelPtr loaded = LoadBytes(bytes, &warnings);
  ASSERT_TRUE(loaded) << MeshLoader::lastError();
  EXPECT_EQ(loaded->numSubMesh(), 1);
  EXPECT_EQ(warnings, "\n  Warning: this VOD contains old goblin data and needs to be re-exported");
}

// Damaged input must end in an error or in a usable model, never in a crash. Every cut file has to
// fail, from the empty one at 0 on, because the form's size no longer fits. A flipped byte may
// land in a harmless value, so there the outcome is not checked.
TEST_F(Loader, EveryCutAndEveryFlippedByteFailsOrLoadsCleanly) {
  AddBlock("ship");
  AddBlock("shipAdditiveLight");
  AddBlock("shipLight");
  VodModel model;
  model.materials = {{"hull", "ship", true, {IntParameter("$diffuse", 0)}}};
  model.subMeshes.push_back({"Root", "", {BoxMesh(1.0f)}});
  model.goblins.push_back({"G", "Root", BoxMesh(0.5f)});
  const std::vector<uint8_t> whole = vodBytes(model);
  // Steps of 7 and 3 keep the run short and still move through the alignments of the 4-byte
  // fields.
  for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
    const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(LoadBytes(bytes)) << cut;
  }
  for (std::size_t at = 0; at < whole.size(); at += 3) {
    std::vector<uint8_t> bytes = whole;
    bytes[at] ^= 0xA5;
    LoadBytes(bytes);  // no crash, no leak, whichever way it goes
  }
}

// Takes one description along the whole path: Lua text, description, file on disk, loaded model.
// The file must match vodBytes byte for byte, so the other tests can use vodBytes in place of a
// written file.
TEST_F(Loader, VodtoolDescriptionsBuildTheModelTheyDescribe) {
  vr2test::TempDir dir;
  const std::string lua = (dir.path() / "ship.lua").string();
  // The temporary stream is closed at the end of this statement, so the text is complete on disk
  // before the builder opens it. The later rewrites of the same file rely on this too.
  std::ofstream(lua) << R"(
model = {
  scale = 2,
  materials = { { name = "hull", shader = "ship", parameters = { { name = "$diffuse", texture = -1 } } } },
  meshes = {
    { name = "Hull", levels = {
        { parts = { { kind = "box", size = { 2, 1, 4 } }, { kind = "cylinder", radius = 0.5, length = 3, sides = 8,
                      centre = { 0, 0, 3 }, colour = { 1, 0, 0, 1 } } } },
        { parts = { { kind = "wedge", size = { 2, 1, 4 } } } } } } },
  goblins = { { name = "Fin", joint = "Hull", parts = { { kind = "wedge", centre = { 0, 1, 0 } } } } },
  lights = { { name = "key", type = 2, position = { 0, 1, 0 }, colour = { 1, 1, 1 } } },
}
)";
  VodModel description;
  std::string error;
  ASSERT_TRUE(vodBuildFromLua(lua.c_str(), description, error)) << error;
  const std::string out = (dir.path() / "ship.vod").string();
  ASSERT_TRUE(vodWriteFile(description, out.c_str(), error)) << error;
  std::ifstream file(out, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, vodBytes(description));

  AddBlock("ship");
  AddBlock("shipAdditiveLight");
  AddBlock("shipLight");
  ModelPtr model = LoadBytes(bytes);
  ASSERT_TRUE(model) << MeshLoader::lastError();
  // The scale read from the file stays readable through iffGetScale after the load.
  EXPECT_EQ(iffGetScale(), 2.0f);
  ASSERT_EQ(model->numSubMesh(), 1);
  // Each part becomes a triangle group of its own: box and cylinder in level 0, the wedge in level
  // 1.
  EXPECT_EQ(model->getSubMesh(0, 0)->getNumTriGroups(), 2);
  EXPECT_EQ(model->getSubMesh(0, 1)->getNumTriGroups(), 1);
  // The cylinder stores colours, but with texture coordinates the vertex mask sends none.
  EXPECT_EQ(model->getSubMesh(0, 0)->getVertexCompMask(), unsigned(vcPosition3 | vcNormal | vcUV0 | vcUV1 | vcUV2 | vcUV3));
  EXPECT_EQ(model->numGoblins(), 1);
  EXPECT_EQ(model->getShaders(SBT_Light).size(), 1u);

  std::ofstream(lua) << "model = { meshes = { { name = 'x', levels = { { parts = { { kind = 'cone' } } } } } } }";
  EXPECT_FALSE(vodBuildFromLua(lua.c_str(), description, error));
  // Errors carry the path of the bad entry, counted from 1 as Lua does, so the first level of the
  // first mesh reads meshes.1.levels.1.
  EXPECT_NE(error.find("model.meshes.1.levels.1.parts.1.kind: unknown part 'cone'"), std::string::npos) << error;
}

// Covers what a description can hold besides meshes: a version, a picture taken from a file and a
// joint hierarchy. The mesh loader has to pass over the chunks it does not use, and the hierarchy
// is checked by reading its records straight from the bytes.
TEST_F(Loader, VodtoolJointsAndPictureTexturesGoBesideTheMesh) {
  vr2test::TempDir dir;
  // A 2 x 1 picture through the image writer, embedded by the description.
  const unsigned char pixels[8] = {10, 20, 30, 255, 40, 50, 60, 128};
  {
    DiskFileStream picture;
    ASSERT_TRUE(picture.Open((dir.path() / "hull.tga").string().c_str(), SM_Write));
    ASSERT_TRUE(imageWriteTarga(picture, 2, 1, pixels));
  }
  const std::string lua = (dir.path() / "ship.lua").string();
  std::ofstream(lua) << R"(
model = {
  version = 7,
  textures = { { name = "hull", file = "hull.tga" } },
  materials = { { name = "hull", shader = "ship", parameters = { { name = "$diffuse", texture = 0 } } } },
  meshes = { { name = "Hull", joint = "Root", levels = { { parts = { { kind = "box" } } } } } },
  joints = { { name = "Root" }, { name = "Gun0", parent = "Root", position = { 1, 2, 3 } },
             { name = "Gun0Heading", parent = "Gun0", position = { 0, 0, 1 }, rotation = { 0.5, 0, 0 } } },
}
)";
  VodModel description;
  std::string error;
  ASSERT_TRUE(vodBuildFromLua(lua.c_str(), description, error)) << error;
  ASSERT_EQ(description.textures.size(), 1u);
  EXPECT_EQ(description.textures[0].width, 2u);
  // The picture's bytes as the file holds them (the writer stores alpha inverted).
  EXPECT_EQ(description.textures[0].rgba, (std::vector<uint8_t>{10, 20, 30, 0, 40, 50, 60, 127}));
  const std::vector<uint8_t> bytes = vodBytes(description);

  // The mesh loader reads past the version and hierarchy forms.
  AddBlock("ship");
  AddBlock("shipAdditiveLight");
  AddBlock("shipLight");
  ModelPtr model = LoadBytes(bytes);
  ASSERT_TRUE(model) << MeshLoader::lastError();
  EXPECT_EQ(model->numSubMesh(), 1);

  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  std::string listing;
  ASSERT_TRUE(vodListChunks(stream, listing, error)) << error;
  // The version form has to come first, directly followed by the model form, so the check is made
  // at position 0 and not anywhere in the listing.
  EXPECT_EQ(listing.rfind("FORM VERS version 0 size 8\nFORM VRMD", 0), 0u) << listing;
  EXPECT_NE(listing.find("\nFORM DTRM"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  DATA HIER"), std::string::npos) << listing;

  // The hierarchy record: name, parent, position, rotation, an unused vector, axis.
  bool read = false;
  const std::vector<vr2test::VodJointRecord> joints = vr2test::vodJoints(bytes, &read);
  ASSERT_TRUE(read);
  ASSERT_EQ(joints.size(), 3u);
  EXPECT_EQ(joints[0].name + "<" + joints[0].parent + "," + joints[1].name + "<" + joints[1].parent + "," +
                joints[2].name + "<" + joints[2].parent,
            "Root<,Gun0<Root,Gun0Heading<Gun0");
  // The values run on from the position: 0 to 2 are its x, y and z, 3 to 5 the rotation. So index
  // 2 is the z of Gun0, and index 3 the x rotation of Gun0Heading.
  EXPECT_EQ(joints[1].values[2], 3.0f);
  EXPECT_EQ(joints[2].values[3], 0.5f);

  // One tree, parents first, each name once.
  const struct {
    const char* joints;
    const char* message;
  } bad[] = {
      {"{ { name = 'A', parent = 'B' } }", "model.joints.1.parent: the first joint is the root"},
      {"{ { name = 'A' }, { name = 'B' } }", "model.joints.2.parent: '' is no joint listed before"},
      {"{ { name = 'A' }, { name = 'B', parent = 'C' }, { name = 'C', parent = 'A' } }", "'C' is no joint listed"},
      {"{ { name = 'A' }, { name = 'A', parent = 'A' } }", "model.joints.2.name: 'A' is named twice"},
      {"{ { name = 'A' }, { name = 'B', parent = 'B' } }", "'B' is no joint listed"},
  };
  for (const auto& c : bad) {
    std::ofstream(lua) << "model = { joints = " << c.joints << " }";
    EXPECT_FALSE(vodBuildFromLua(lua.c_str(), description, error)) << c.joints;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // A picture that cannot be opened is an error of the description, reported with its path, not a
  // texture left empty.
  std::ofstream(lua) << "model = { textures = { { name = 't', file = 'none.tga' } } }";
  EXPECT_FALSE(vodBuildFromLua(lua.c_str(), description, error));
  EXPECT_NE(error.find("model.textures.1.file: '"), std::string::npos) << error;
}

// The parts of a decal become a single indexed triangle mesh, and the grid lists for each cell the
// triangles that touch it.
TEST_F(Loader, VodtoolReferenceMeshesAreTheirPartsTrianglesWithTheirGrid) {
  vr2test::TempDir dir;
  const std::string lua = (dir.path() / "ship.lua").string();
  std::ofstream(lua) << R"(
model = {
  joints = { { name = "Root" } },
  decals = { { name = "hull", joint = "Root", description = 3, grid = { 2, 1, 3 },
               parts = { { kind = "box", size = { 2, 4, 6 } } } } },
}
)";
  VodModel description;
  std::string error;
  ASSERT_TRUE(vodBuildFromLua(lua.c_str(), description, error)) << error;
  ASSERT_EQ(description.decalRefMeshes.size(), 1u);
  const VodDecalRefMesh& mesh = description.decalRefMeshes[0];
  EXPECT_EQ(mesh.joint, "Root");
  EXPECT_EQ(mesh.description, 3u);
  // Twelve triangles of three corners. The normals use the same indices as the positions.
  EXPECT_EQ(mesh.indices.size(), 36u);
  EXPECT_EQ(mesh.normalIndices, mesh.indices);
  // Part sizes are full lengths: a depth of 6 around the origin reaches from -3 to 3. The radius
  // has to cover the corner (1, 2, 3), at least √14 or about 3.74.
  EXPECT_EQ(mesh.boxMax[2], 3.0f);
  EXPECT_GE(mesh.radius, std::sqrt(1.0f + 4.0f + 9.0f));
  // A grid of 2 * 1 * 3 has 6 cells. Each spans the full height of the box, so it touches at least
  // the top and bottom faces and its list cannot be empty.
  ASSERT_EQ(mesh.cellLists.size(), 6u);
  for (const auto& cell : mesh.cellLists) EXPECT_FALSE(cell.empty()) << "every cell meets the box's faces";
  std::string listing;
  RamStream stream;
  const std::vector<uint8_t> bytes = vodBytes(description);
  stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  ASSERT_TRUE(vodListChunks(stream, listing, error)) << error;
  EXPECT_NE(listing.find("FORM BSRM"), std::string::npos) << listing;
  EXPECT_NE(listing.find("NRML SSUB"), std::string::npos) << listing;

  std::ofstream(lua) << "model = { decals = { { name = 'x', grid = { 1000, 1, 1 }, parts = { { kind = 'box' } } } } }";
  EXPECT_FALSE(vodBuildFromLua(lua.c_str(), description, error));
  EXPECT_NE(error.find("model.decals.1.grid: cell counts run from 0 to 64"), std::string::npos) << error;
}

// Markers are named places with optional animation curves. The chunk sizes in the listing are
// checked exactly, which catches a field added, lost or written at another width.
TEST_F(Loader, VodtoolMarkersAreWrittenInTheDetailedModelAndListed) {
  vr2test::TempDir dir;
  const std::string lua = (dir.path() / "ship.lua").string();
  std::ofstream(lua) << R"(
model = {
  meshes = { { name = "Hull", levels = { { parts = { { kind = "box" } } } } } },
  markers = { { name = "Flag", parent = "Root", position = { 1, 2, 3 }, rotation = { 0, 0.5, 0 },
                curves = { { channel = "Flag_rotateZ", pre = 1, post = 4,
                             keys = { { 0, 0, 1, 0, 1, 0 }, { 2, 1.5, 1, 0, 1, 0 } } } } },
              { name = "Exhaust" } },
}
)";
  VodModel description;
  std::string error;
  ASSERT_TRUE(vodBuildFromLua(lua.c_str(), description, error)) << error;
  ASSERT_EQ(description.markers.size(), 2u);
  EXPECT_EQ(description.markers[0].position[2], 3.0f);
  ASSERT_EQ(description.markers[0].curves.size(), 1u);
  EXPECT_EQ(description.markers[0].curves[0].postInfinity, 4u);
  // A key starts with its time and then its value, so the second key here has time 2 and value
  // 1.5.
  EXPECT_EQ(description.markers[0].curves[0].keys[1][1], 1.5f);
  const std::vector<uint8_t> bytes = vodBytes(description);
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  std::string listing;
  ASSERT_TRUE(vodListChunks(stream, listing, error)) << error;
  // Head: two strings, two skipped words, six 8-byte numbers; a key is 32 bytes.
  EXPECT_NE(listing.find("\nFORM DTRM version 0 size"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  FORM MRKR version 0 size"), std::string::npos) << listing;
  // "Flag" and "Root" take 4 length bytes and 4 letters each, 16 together; with 8 skipped bytes
  // and 48 for the six numbers that makes 72.
  EXPECT_NE(listing.find("    DATA HEAD version 0 size 72\n      marker 'Flag'\n"), std::string::npos) << listing;
  // The channel name takes 4 + 12 = 16 bytes and two keys take 64, which leaves 12 of the 92 for
  // the remaining fields.
  EXPECT_NE(listing.find("      DATA ANIM version 0 size 92\n        channel 'Flag_rotateZ' keys 2\n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("marker 'Exhaust'"), std::string::npos) << listing;

  const struct {
    const char* markers;
    const char* message;
  } bad[] = {
      {"{ { } }", "model.markers.1.name: missing"},
      {"{ { name = 'A', curves = { { keys = { } } } } }", "model.markers.1.curves.1.channel: missing"},
      {"{ { name = 'A', curves = { { channel = 'A_rotateX', keys = { { 1 }, { 0 } } } } } }", "times must not decrease"},
      {"{ { name = 'A', curves = { { channel = 'A_rotateX', post = 5 } } } }", "infinity modes run from 0 to 4"},
  };
  for (const auto& c : bad) {
    std::ofstream(lua) << "model = { markers = " << c.markers << " }";
    EXPECT_FALSE(vodBuildFromLua(lua.c_str(), description, error)) << c.markers;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Burns are sets of point paths at a joint, glows are meshes at a joint for one level of detail.
// Both belong inside the detailed model form, which the two-space indent in the listing shows.
TEST_F(Loader, VodtoolBurnsAndGlowsAreWrittenInTheDetailedModel) {
  vr2test::TempDir dir;
  const std::string lua = (dir.path() / "ship.lua").string();
  std::ofstream(lua) << R"(
model = {
  meshes = { { name = "Hull", levels = { { parts = { { kind = "box" } } } } } },
  burns = { { joint = "EngineNozzle1", paths = { { points = { { 0, 0, 0 }, { 0, 0, -2 } } },
                                                 { points = { { 1, 0, 0 }, { 1, 0, -2 } } } } } },
  glows = { { joint = "EngineNozzle1", lod = 2, parts = { { kind = "cylinder", sides = 6 } } } },
}
)";
  VodModel description;
  std::string error;
  ASSERT_TRUE(vodBuildFromLua(lua.c_str(), description, error)) << error;
  ASSERT_EQ(description.burns.size(), 1u);
  ASSERT_EQ(description.burns[0].paths.size(), 2u);
  EXPECT_EQ(description.burns[0].paths[1][1][2], -2.0f);
  ASSERT_EQ(description.glows.size(), 1u);
  EXPECT_EQ(description.glows[0].lod, 2u);
  const std::vector<uint8_t> bytes = vodBytes(description);
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  std::string listing;
  ASSERT_TRUE(vodListChunks(stream, listing, error)) << error;
  // BURN: two strings, the two counts and 2 x 2 points of 12 bytes.
  EXPECT_NE(listing.find("  DATA BURN version 0 size 81\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  FORM GLOW version 0 size"), std::string::npos) << listing;
  // A glow holds an ordinary mesh chunk, indented one step deeper than the glow itself.
  EXPECT_NE(listing.find("    NRML BMSH version 1400 size"), std::string::npos) << listing;

  const struct {
    const char* entry;
    const char* message;
  } bad[] = {
      {"burns = { { paths = { } } }", "model.burns.1.joint: missing"},
      {"burns = { { joint = 'J', paths = { { points = { { 0, 0, 0 } } }, { points = { } } } } }",
       "every path of a burn has the same number of points"},
      {"glows = { { joint = 'J', lod = 4, parts = { { kind = 'box' } } } }", "levels of detail run from 0 to 3"},
      {"glows = { { joint = 'J' } }", "a glow needs at least one part"},
  };
  for (const auto& c : bad) {
    std::ofstream(lua) << "model = { " << c.entry << " }";
    EXPECT_FALSE(vodBuildFromLua(lua.c_str(), description, error)) << c.entry;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A backdrop is a file of another shape: its regions, light and stars stand at the top level, and
// no model form is written. Stars without a texture go into one kind of chunk, textured ones into
// another.
TEST_F(Loader, VodtoolBackdropsWriteTheirRegionsAndStarGroupsBeforeAnyModel) {
  vr2test::TempDir dir;
  const std::string lua = (dir.path() / "sky.lua").string();
  std::ofstream(lua) << R"(
model = {
  version = 1,
  background = {
    light = 1,
    regions = { { parts = { { kind = "box", centre = { 0, 0, -5000 }, colour = { 1, 0, 0, 0.5 } } } } },
    stars = {
      { stars = { { position = { 1, 2, 3 }, colour = { 1, 0.5, 0.25 }, size = 2 } },
        scatter = { count = 100, seed = 3, distance = 4000, size = { 1, 3 } } },
      { texture = "glow.tga", stars = { { position = { 0, 0, -900 }, colour = { 1, 1, 1, 0.5 }, size = 40 } } },
    },
  },
}
)";
  VodModel description;
  std::string error;
  ASSERT_TRUE(vodBuildFromLua(lua.c_str(), description, error)) << error;
  ASSERT_TRUE(description.isBackground);
  ASSERT_EQ(description.background.starGroups.size(), 2u);
  const std::vector<VodStar>& points = description.background.starGroups[0].stars;
  // One star given by hand and 100 scattered ones. The given star comes first, which is why the
  // loop below starts at 1.
  ASSERT_EQ(points.size(), 101u);
  EXPECT_EQ(points[0].colour[2], 0.25f);
  EXPECT_EQ(points[0].colour[3], 1.0f);  // three numbers: opaque
  for (std::size_t i = 1; i < points.size(); ++i) {
    const float* p = points[i].position;
    // Scattered stars lie on a sphere of radius 4000; the tolerance allows for rounding in single
    // precision.
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 4000.0f, 0.5f);
    EXPECT_GE(points[i].size, 1.0f);
    EXPECT_LE(points[i].size, 3.0f);
  }
  // The same description scatters the same stars.
  VodModel again;
  ASSERT_TRUE(vodBuildFromLua(lua.c_str(), again, error));
  // The scatter depends on the seed alone, so building twice gives equal bytes and a rebuilt file
  // does not change for no reason.
  EXPECT_EQ(vodBytes(again), vodBytes(description));

  const std::vector<uint8_t> bytes = vodBytes(description);
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  std::string listing;
  ASSERT_TRUE(vodListChunks(stream, listing, error)) << error;
  // Star records: 28 bytes a point star, 32 a textured one; no model form.
  std::vector<std::string> lines;
  std::istringstream in(listing);
  // Cuts each line at its size, so the comparison covers the order, nesting and versions of the
  // chunks. The two star sizes are checked separately below.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find(" size ")));
  EXPECT_EQ(lines, (std::vector<std::string>{"FORM VERS version 0", "NRML BGLT version 0", "FORM BGMS version 0",
                                             "  NRML BMSH version 1400", "NRML STRF version 0", "FORM BGSG version 0"}))
      << listing;
  // The id and version count towards the chunk size, 8 bytes, then 4 for the star count: 12 + 101
  // * 28 = 2840.
  EXPECT_NE(listing.find("NRML STRF version 0 size " + std::to_string(8 + 4 + 101 * 28) + "\n"), std::string::npos);
  // Form type 4, texture name 4 + 8, star count 4 and one star of 32 bytes: 52.
  EXPECT_NE(listing.find("FORM BGSG version 0 size " + std::to_string(4 + 4 + 8 + 4 + 32) + "\n"), std::string::npos);

  const struct {
    const char* background;
    const char* message;
  } bad[] = {
      {"{ regions = { { parts = { } } } }", "model.background.regions.1.parts: a region needs at least one part"},
      {"{ stars = { { stars = { { colour = { 1 } } } } } }", "position: missing"},
      {"{ stars = { { stars = { { position = { 0, 0, 1 }, colour = { 1, 1 } } } } } }", "colour: needs 3 or 4 numbers"},
      {"{ stars = { { scatter = { count = 100001 } } } }", "count: at most 100000 stars"},
  };
  for (const auto& c : bad) {
    std::ofstream(lua) << "model = { version = 1, background = " << c.background << " }";
    EXPECT_FALSE(vodBuildFromLua(lua.c_str(), description, error)) << c.background;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace

namespace {

// Uses import directly, through a handler on an IFF reader, instead of the loader. The model
// exists beforehand and is passed as the handler's target, so it has to stay alive until parse
// returns.
TEST_F(Loader, ImportReadsAFormIntoAnExistingModel) {
  AddBlock("plain");
  VodModel description;
  description.materials = {{"m", "plain", false, {}}};
  description.subMeshes.push_back({"Root", "", {BoxMesh(1.0f)}});
  description.goblins.push_back({"G", "Root", BoxMesh(0.5f)});
  const std::vector<uint8_t> bytes = vodBytes(description);
  RamStream stream;
  stream.Attach(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false, SM_Read);
  IFF iff;
  iff.attach(&stream);
  ModelPtr model(ParentMesh::create());
  iff.addHandler(IFFId("VRMD"), IFF_FORM,
                 [](IFF* reader, IFFChunk* chunk, void* target, void*) { return static_cast<ParentMesh*>(target)->import(reader, chunk); },
                 model.get(), nullptr, 0);
  // Handlers are registered before parse, which calls them as it meets matching chunks; 0 means
  // the file was read without an error.
  EXPECT_EQ(iff.parse(), 0);
  EXPECT_EQ(model->numSubMesh(), 1);
  EXPECT_EQ(model->numGoblins(), 1);
  EXPECT_EQ(model->getShaders(SBT_Normal).size(), 1u);
  // Sub-mesh groups get their vertex arrays during the import itself, so they can be drawn without
  // a further step.
  EXPECT_TRUE(model->getSubMesh(0, 0)->getTriGroup(0)->vertexArray);
  EXPECT_FALSE(model->getGoblin(0)->getTriGroup(0)->vertexArray);  // goblins keep their vertices
}

}  // namespace
