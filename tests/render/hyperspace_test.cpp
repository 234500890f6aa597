/*
 * Checks colour conversion, rectangle packing, the hyperspace plane and cube maps. The first two
 * compare returned numbers. The drawing tests pass a recording table to the renderer and compare
 * the calls it noted, in order, so they clear the record wherever earlier setup or drawing would
 * mix in. The cube map test also needs real files, a file alias and the texture registry, which it
 * takes down again before the table goes away.
 */
#include "render/hyperspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "render/rectanglepacker.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "stateblock_fixture.h"
#include "support/temp_dir.h"

TEST(HLSConversion, ConvertsGreysPrimariesAndRoundsTheThirds) {
  float h, l, s;
  HLSConversion::RGBToHLS(0.5f, 0.5f, 0.5f, h, l, s);
  // A grey has no hue, which is reported as -1; real hues run on a scale where blue is 2/3.
  EXPECT_EQ(h, -1.0f);
  EXPECT_EQ(l, 0.5f);
  EXPECT_EQ(s, 0.0f);
  HLSConversion::RGBToHLS(0.0f, 0.0f, 1.0f, h, l, s);
  EXPECT_FLOAT_EQ(h, 2.0f / 3.0f);
  EXPECT_EQ(l, 0.5f);
  EXPECT_EQ(s, 1.0f);
  float r, g, b;
  HLSConversion::HLSToRGB(0.0f, 0.5f, 1.0f, r, g, b);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 0.0f);
  // Thirds are not exact in float, so blue may end a hair above 0, but it must not be negative.
  EXPECT_GE(b, 0.0f);
  EXPECT_LT(b, 0.000001f);
  // With saturation 0 the hue of 0.3 has no effect and the channels equal the lightness.
  HLSConversion::HLSToRGB(0.3f, 0.25f, 0.0f, r, g, b);
  EXPECT_EQ(r, 0.25f);
  EXPECT_EQ(b, 0.25f);
  // Round trip of a colour with a hue.
  HLSConversion::RGBToHLS(0.2f, 0.6f, 0.4f, h, l, s);
  HLSConversion::HLSToRGB(h, l, s, r, g, b);
  EXPECT_NEAR(r, 0.2f, 1e-6);
  EXPECT_NEAR(g, 0.6f, 1e-6);
  EXPECT_NEAR(b, 0.4f, 1e-6);
}

TEST(RectanglePacker, PlacesAtTheLowestEdgeAndRefusesWhatCannotFit) {
  RectanglePacker p(8, 8);
  // Starting at 99 shows that the zeros expected below were really written.
  uint32_t x = 99, y = 99;
  ASSERT_TRUE(p.AddRectangle(4, 4, x, y));
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(y, 0u);
  // Both (4, 0) and (0, 4) are free here; the smaller x wins.
  ASSERT_TRUE(p.AddRectangle(4, 4, x, y));
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(y, 4u);
  // Fills the right half: 16 + 16 + 32 is the whole area of 64, so not even a 1 x 1 fits
  // afterwards.
  ASSERT_TRUE(p.AddRectangle(4, 8, x, y));
  EXPECT_EQ(x, 4u);
  EXPECT_EQ(y, 0u);
  EXPECT_FALSE(p.AddRectangle(1, 1, x, y));
  EXPECT_EQ(p.getFreeArea(), 0u);
  EXPECT_EQ(p.getUsedWidth(), 8u);
  EXPECT_EQ(p.getUsedHeight(), 8u);

  RectanglePacker q(8, 4);
  ASSERT_TRUE(q.AddRectangle(6, 2, x, y));
  // 6 + 3 is wider than 8, so this one goes below the first, at y = 2.
  ASSERT_TRUE(q.AddRectangle(3, 2, x, y));
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(y, 2u);
  // The free area is 32 - 12 - 6 = 14, more than the 12 asked for, but only two columns are free
  // over the full height. The next two calls exceed the packer's own width and height.
  EXPECT_FALSE(q.AddRectangle(3, 4, x, y));
  EXPECT_FALSE(q.AddRectangle(9, 1, x, y));
  EXPECT_FALSE(q.AddRectangle(1, 5, x, y));
}

namespace {

class PlaneTest : public StateBlockTest {
 protected:
  // Keeps the recorded order across the slots named, so sequences of different calls can be
  // compared.
  std::vector<RndCall> Only(const std::vector<std::string>& slots) const {
    std::vector<RndCall> out;
    for (const RndCall& c : rec.calls)
      for (const std::string& s : slots)
        if (c.slot == s) out.push_back(c);
    return out;
  }
};

}  // namespace

TEST_F(PlaneTest, NineQuadsShareTheAlphaAndShiftTheirWindow) {
  _actualDrawHyperspacePlane(&table, vector2{2, 3}, matrix4{}, 1, 1, 5, 4);
  // Frame 5 of a 4 x 4 atlas: column 1, row 1.
  const float c = 0.25f;
  // 0.25 serves twice: as the size of one tile, 1/4, and as the offset of column 1 and row 1, 1 x
  // 1/4.
  EXPECT_EQ(Only({"multTranslate", "multScale"}),
            (std::vector<RndCall>{{"multTranslate", {c, c, 0}}, {"multScale", {c, c, c}}}));
  const auto colours = Only({"setVertexColour"});
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0].args, (std::vector<double>{1, 1, 1, 1.0f / 9.0f}));
  const auto uvs = Only({"rawUVv"});
  // Nine quads of four vertices each.
  ASSERT_EQ(uvs.size(), 36u);
  EXPECT_EQ(Only({"rawVertexv"}).size(), 36u);
  const float step = 0.05f / 3.0f;
  // Indices 3, 19 and 35 are the last vertex of quads 0, 4 and 8. It is the same corner each time,
  // so only the shift differs: -1/60, 0 and 1/60.
  EXPECT_EQ(uvs[3].args, (std::vector<double>{-step, -step}));   // i = -1, j = -1
  EXPECT_EQ(uvs[19].args, (std::vector<double>{0.0, 0.0}));     // i = 0, j = 0
  EXPECT_EQ(uvs[35].args, (std::vector<double>{step, step}));   // i = 1, j = 1
  EXPECT_EQ(Only({"rawVertexv"})[0].args, (std::vector<double>{-2, 3, 0}));
  // One begin and one end: the nine quads go out as a single batch.
  EXPECT_EQ(Only({"rawPrimitive"}), (std::vector<RndCall>{{"rawPrimitive", {1, quadList}},
                                                          {"rawPrimitive", {0, quadList}}}));

  // Counts of 0 draw as counts of 1.
  rec.calls.clear();
  _actualDrawHyperspacePlane(&table, vector2{1, 1}, matrix4{}, 0, 0, 0, 4);
  EXPECT_EQ(Only({"rawUVv"}).size(), 36u);
  // Dividing by a count of 0 could give NaN, the one value that differs from itself.
  for (const RndCall& uv : Only({"rawUVv"}))
    for (double v : uv.args) EXPECT_FALSE(v != v);
}

TEST_F(PlaneTest, EachPassDrawsBetweenItselfAndItsInverse) {
  auto block = Compound(
      "#define ONE 0x301\nsimple a() { depthWrite false }\nsimple b() { alphaRef 0.5 }\n"
      "compound c() { addPass a\n addPass b }\n",
      "c");
  // Each pass gets a block that undoes its own changes, to be applied after its draw.
  for (uint32_t i = 0; i < block->getNumBlocks(); ++i)
    block->appendInverseBlock(StateBlockManager::i()->createInverseBlock(*block->getBlock(i)));
  rec.calls.clear();
  drawHyperspacePlane(&table, block.get(), vector2{1, 1}, matrix4{}, 1, 1, 0, 4);
  // Pass a turns depth writes off and its inverse turns them on again before pass b sets the alpha
  // reference, so no pass sees another's state. The blend factors are set once, after the last
  // inverse.
  EXPECT_EQ(Only({"setDepthWrite", "setAlphaRef", "rawPrimitive", "setSrcBlend", "setDestBlend"}),
            (std::vector<RndCall>{{"setDepthWrite", {0}},
                                  {"rawPrimitive", {1, quadList}},
                                  {"rawPrimitive", {0, quadList}},
                                  {"setDepthWrite", {1}},
                                  {"setAlphaRef", {0.5}},
                                  {"rawPrimitive", {1, quadList}},
                                  {"rawPrimitive", {0, quadList}},
                                  {"setAlphaRef", {0}},
                                  {"setSrcBlend", {0x301}},
                                  {"setDestBlend", {0x300}}}));
}

TEST_F(PlaneTest, CubeMapsNeedAllSixFaces) {
  vr2test::TempDir dir;
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  // A 1 x 1 uncompressed 32-bit Targa.
  std::string tga(18, '\0');
  // Byte 2 is the image type, 12 and 14 the low bytes of width and height, and 16 the bits per
  // pixel. The four pixel bytes follow the 18-byte header.
  tga[2] = 2;
  tga[12] = 1;
  tga[14] = 1;
  tga[16] = 32;
  tga += std::string("\x10\x20\x30\x40", 4);
  const char* names[6] = {"data:px.tga", "data:nx.tga", "data:py.tga", "data:ny.tga", "data:pz.tga", "data:nz.tga"};
  // Skips the five characters of "data:", leaving the plain file name for the directory behind the
  // alias.
  for (int j = 0; j < 6; ++j) dir.write(std::string(names[j] + 5), tga);
  TextureRegistry::instance();
  Texture* cube = Cubemap::createTexture(&table, names);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->getTarget(), textureCubeTarget);
  EXPECT_EQ(TextureRegistry::instance()->referenceCount(cube), 1);
  const size_t before = TextureRegistry::instance()->size();

  // Five of the six faces still load, so the failure has to give up a texture already begun.
  std::filesystem::remove(dir.path() / "pz.tga");
  EXPECT_EQ(Cubemap::createTexture(&table, names), nullptr);
  EXPECT_EQ(TextureRegistry::instance()->size(), before);  // the partial texture is gone
  FilePath::RemoveAllAliases();

  rec.calls.clear();
  Cubemap::eyespaceRenderSetup(&table, 1, cube, true);
  // The unit number 1 is added to the cube map cap. Each of the three coordinates gets its mode
  // before its generation is enabled.
  EXPECT_EQ(rec.calls, (std::vector<RndCall>{{"setCap", {cubeMap0Cap + 1, 1}},
                                             {"setTexgenMode", {0, reflectionMapGen}},
                                             {"setCap", {texgenSCap, 1}},
                                             {"setTexgenMode", {1, reflectionMapGen}},
                                             {"setCap", {texgenSCap + 1, 1}},
                                             {"setTexgenMode", {2, reflectionMapGen}},
                                             {"setCap", {texgenSCap + 2, 1}}}));
  texregShutdown();  // while the recording table still lives
}
