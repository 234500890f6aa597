/*
 * Checks how texture images become OpenGL uploads and how DXT blocks are decoded.
 * rglSetTextureData chooses a storage format from the requested format, rglState.textureQuality
 * and the feature flags, and hands back the bits per texel. With the DXT feature it passes blocks
 * on as they are, and without it the blocks are decoded first. The tests pick a path by setting
 * rglCan before the call and read the upload from rec. The block decoders are also called directly
 * with blocks made by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/rgltexdata.h"
#include "render/rgltexture.h"
#include "render_fixture.h"

namespace {

class RenderTextureData : public RenderUnitsTest {
 protected:
  // Gives the bits per texel chosen for a 64 by 64 level without pixels, so the choice can be
  // tested with no upload. Starting from 99 shows that the call writes the value, even when it is
  // 0 for an unsupported format.
  unsigned int Bits(TextureFormat format, float quality) {
    rglState.textureQuality = quality;
    unsigned int bits = 99;
    rglSetTextureData(format, 0, 64, 64, 1, nullptr, bits);
    return bits;
  }
};

TEST_F(RenderTextureData, BitsPerTexelByFormatAndQuality) {
  struct Case {
    TextureFormat format;
    unsigned int low, middle, high;
  };
  // The three columns belong to qualities 0.1, 0.5 and 1.0. rgba32 goes from 8 to 16 to 32 bits,
  // while the DXT formats keep their size throughout.
  const Case cases[] = {{rgba32, 8, 16, 32},         {rgba16, 8, 16, 16},   {rgb24, 8, 16, 24},
                        {cdxt1, 4, 4, 4},            {cdxt3, 8, 8, 8},      {cdxt5, 8, 8, 8},
                        {luminance, 4, 8, 8},        {alpha, 4, 8, 8},      {luminanceAlpha, 8, 8, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(c.format, 0.1f), c.low) << c.format;
    EXPECT_EQ(Bits(c.format, 0.5f), c.middle) << c.format;
    EXPECT_EQ(Bits(c.format, 1.0f), c.high) << c.format;
  }
  // The thresholds are compared in double precision.
  EXPECT_EQ(Bits(rgba32, 0.3f), 16u);
  EXPECT_EQ(Bits(rgba32, 0.7f), 16u);
  rglCan[eCanDxtcTexture] = false;
  EXPECT_EQ(Bits(cdxt1, 1.0f), 16u);
  EXPECT_EQ(Bits(rgb16, 1.0f), 0u);
  EXPECT_EQ(TakeError(), "setTexture : unsupported format");
  EXPECT_TRUE(rec.Calls("glTexImage2D").empty());
}

TEST_F(RenderTextureData, CompressedImagesAreDecodedWithoutTheFeature) {
  rglCan[eCanDxtcTexture] = false;
  // An 8 by 8 level is four blocks of 4 by 4 texels, at 16 bytes each in DXT5.
  std::vector<unsigned char> blocks(4 * 16, 0);
  unsigned int bits = 0;
  rglSetTextureData(cdxt5, 0, 8, 8, 1, blocks.data(), bits);
  EXPECT_EQ(bits, 16u);
  const std::vector<GLCall> uploads = rec.Calls("glTexImage2D");
  ASSERT_EQ(uploads.size(), size_t{1});
  // The indices follow the arguments of glTexImage2D: 2 is the internal format, 3 and 4 are the
  // size and 6 is the pixel format.
  EXPECT_EQ(uploads[0].args[2], GL_RGBA8);
  EXPECT_EQ(uploads[0].args[3], 8);
  EXPECT_EQ(uploads[0].args[4], 8);
  EXPECT_EQ(uploads[0].args[6], GL_RGBA);
  // With the feature the blocks go to OpenGL as they are.
  rglCan[eCanDxtcTexture] = true;
  rglSetTextureData(cdxt1, 0, 2, 2, 1, blocks.data(), bits);
  const std::vector<GLCall> compressed = rec.Calls("glCompressedTexImage2D");
  ASSERT_EQ(compressed.size(), size_t{1});
  EXPECT_EQ(compressed[0].args[6], 8);  // max(2, 4) squared, halved for DXT1
}

TEST_F(RenderTextureData, Dxt1BlockColoursAndTransparency) {
  // Colour 0 below colour 1: index 2 the mean, index 3 transparent black.
  const unsigned char block[8] = {0x00, 0x00, 0x1F, 0x00, 0xE4, 0, 0, 0};  // c0 black, c1 blue
  unsigned char texels[16][4];
  // The index byte 0xE4 is 11 10 01 00 in binary, so texels 0 to 3 take indices 0 to 3. A full
  // five-bit blue becomes 31 * 8 = 248, not 255, and its mean with black is 124.
  getDXT1Block(block, texels);
  EXPECT_EQ(std::vector<int>(texels[0], texels[0] + 4), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(std::vector<int>(texels[1], texels[1] + 4), (std::vector<int>{0, 0, 248, 255}));
  EXPECT_EQ(std::vector<int>(texels[2], texels[2] + 4), (std::vector<int>{0, 0, 124, 255}));
  EXPECT_EQ(std::vector<int>(texels[3], texels[3] + 4), (std::vector<int>{0, 0, 0, 0}));
  // Colour 1 below colour 0: thirds of each channel.
  const unsigned char opaque[8] = {0x1F, 0x00, 0x00, 0x00, 0xE4, 0, 0, 0};
  getDXT1Block(opaque, texels);
  // The division comes before the doubling: 248 / 3 is 82, so this is 164, where 2 * 248 / 3 would
  // give 165.
  EXPECT_EQ(texels[2][2], 2 * (248 / 3));
  EXPECT_EQ(texels[3][2], 248 / 3);
  EXPECT_EQ(texels[3][3], 255);
}

TEST_F(RenderTextureData, Dxt5AlphaPalette) {
  // Indices 0 to 7 for texels 0 to 7, three bits each, texel 0 in the lowest bits.
  unsigned char block[8] = {255, 0, 0, 0, 0, 0, 0, 0};
  uint64_t bits = 0;
  for (int t = 0; t < 8; ++t) bits |= uint64_t(t) << (3 * t);
  // The 48 index bits follow the two end values, lowest byte first.
  for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<unsigned char>(bits >> (8 * i));
  unsigned char alphas[16];
  getDXT5AlphaBlock(block, alphas);
  // With the first end larger, indices 2 to 7 step down in sevenths, rounded to nearest: 6 * 255 /
  // 7 is 218.6 and gives 219, and 5 * 255 / 7 is 182.1 and gives 182.
  EXPECT_EQ(std::vector<int>(alphas, alphas + 8), (std::vector<int>{255, 0, 219, 182, 146, 109, 73, 36}));
  block[0] = 0;
  block[1] = 255;
  getDXT5AlphaBlock(block, alphas);
  // With the first end smaller, indices 6 and 7 are no blends but the fixed values 0 and 255.
  EXPECT_EQ(alphas[6], 0);
  EXPECT_EQ(alphas[7], 255);
}

TEST_F(RenderTextureData, NarrowLevelsDecodeIntoWholeBlocks) {
  // A 2 × 2 level still has one whole block; the decoder never writes past its buffer.
  const unsigned char block[16] = {0xF0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  auto decoded = convertDXTtoNewRaw(cdxt3, 2, 2, block);
  ASSERT_NE(decoded, nullptr);
  // Alpha is the fourth byte of a texel, hence offsets 3 and 7. A nibble moves to the high half
  // without being repeated, so 15 becomes 0xF0 and not 0xFF.
  EXPECT_EQ(decoded[3], 0x00);  // texel 0: low nibble of the first byte
  EXPECT_EQ(decoded[7], 0xF0);  // texel 1: its high nibble
  EXPECT_EQ(convertDXTtoNewRaw(rgba32, 4, 4, block), nullptr);
}

TEST_F(RenderTextureData, PartialUploadsAndCopies) {
  // The 7 shows which calls write bits: one without pixels leaves it alone, and the rgb24 upload
  // below sets it to 0.
  unsigned int bits = 7;
  rglSetSubTextureData(rgba16, 0, 0, 0, 0, 4, 4, 1, nullptr, bits);
  EXPECT_EQ(bits, 7u);
  const unsigned char pixels[64] = {};
  rglSetSubTextureData(rgba16, 0, 0, 0, 0, 4, 4, 1, pixels, bits);
  EXPECT_EQ(TakeError(), "setSubTexture : unsupported format");
  rglSetSubTextureData(rgb24, 0, 1, 2, 0, 4, 4, 1, pixels, bits);
  EXPECT_EQ(bits, 0u);
  rglCopyTextureData(depth16, 0, 64, 32);
  EXPECT_EQ(rec.calls.back(), Call("glCopyTexImage2D", {GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 0, 0, 64, 32, 0}));
  rglCopyTextureData(rgb24, 0, 64, 32);
  EXPECT_EQ(TakeError(), "setTexture : unsupported format");
}

TEST_F(RenderTextureData, FourBitTexelsAreWidenedWithoutPackedPixels) {
  rglCan[eCanPackPixels] = false;
  // Four texels of four bits per channel fill the 2 by 2 level. They are widened to a byte per
  // channel, which is why the upload type is GL_UNSIGNED_BYTE.
  const uint16_t texels[4] = {0xF00F, 0x0F0F, 0x00F0, 0x1234};
  unsigned int bits = 0;
  rglSetTextureData(rgba16, 0, 2, 2, 1, texels, bits);
  const std::vector<GLCall> uploads = rec.Calls("glTexImage2D");
  ASSERT_EQ(uploads.size(), size_t{1});
  EXPECT_EQ(uploads[0].args[7], GL_UNSIGNED_BYTE);
  // The widening does not serve the 3-D target: the same image then ends in an error.
  rglSetTextureTarget(texture3DTarget);
  rglSetTextureData(rgba16, 0, 2, 2, 1, texels, bits);
  EXPECT_EQ(TakeError(), "setTexture : invalid settings");
}

}  // namespace
