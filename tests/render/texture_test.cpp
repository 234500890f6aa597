/*
 * Checks the pixel rescaling in Texture::genMipmap and the rendering table calls a Texture makes
 * when it is created, bound, uploaded and released. The rescaling tests work on plain byte buffers
 * and need no table. The others use the fixture, whose fake slots record their arguments, so a
 * test acts on a texture and then reads the recorded calls back in order. The fixture empties the
 * record at the end of its setup, so what a test finds there comes from its own texture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "texture_fixture.h"

namespace {

TEST(TextureRescale, BoxFilterHalvingOverlapsOneRowAndColumn) {
  std::vector<unsigned char> src(4 * 4 * 4);
  // Pixel i holds 10 * i + c in channel c, at most 153, so no byte wraps and each channel has its
  // own mean.
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 4; ++c) src[size_t(i) * 4 + c] = static_cast<unsigned char>(10 * i + c);
  std::vector<unsigned char> dst(2 * 2 * 4);
  Texture::genMipmap(rgba32, 4, 4, src.data(), 2, 2, dst.data(), true);
  // Top-left: rows and columns 0 to 2; bottom-right: rows and columns 2 and 3.
  auto mean = [&](int x0, int x1, int y0, int y1, int c) {
    double sum = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) sum += src[size_t(y * 4 + x) * 4 + c];
    // Adding 0.5 before truncating rounds to nearest. The bottom-right box averages 100, 110, 140
    // and 150, which gives 125 for channel 0.
    return static_cast<int>(0.5 + sum / ((x1 - x0 + 1) * (y1 - y0 + 1)));
  };
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(dst[c], mean(0, 2, 0, 2, c));
    EXPECT_EQ(dst[3 * 4 + c], mean(2, 3, 2, 3, c));
  }
  EXPECT_EQ(dst[0], 50);  // mean of 0, 10, 20, 40, 50, 60, 80, 90, 100
}

TEST(TextureRescale, NearestKeepsTheFirstColumnOrRowAndStaysInside) {
  std::vector<unsigned char> src(3 * 3 * 4);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i);
  std::vector<unsigned char> column(3 * 4), row(3 * 4);
  Texture::genMipmap(rgba32, 3, 3, src.data(), 1, 3, column.data(), false);
  Texture::genMipmap(rgba32, 3, 3, src.data(), 3, 1, row.data(), false);
  // A source row is 12 bytes, so the one-column result must hold the pixel at the start of each
  // row.
  for (int y = 0; y < 3; ++y)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(column[size_t(y) * 4 + c], src[size_t(y) * 12 + c]);
  EXPECT_EQ(row, std::vector<unsigned char>(src.begin(), src.begin() + 12));
  // Every size to every size: corners map to corners and nothing is read or written outside.
  for (int sw = 1; sw <= 6; ++sw)
    for (int sh = 1; sh <= 6; ++sh)
      for (int dw = 1; dw <= 6; ++dw)
        for (int dh = 1; dh <= 6; ++dh) {
          std::vector<unsigned char> s(size_t(sw) * sh * 4), d(size_t(dw) * dh * 4);
          // All four bytes of a pixel hold its index, so the last byte identifies the last pixel.
          for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<unsigned char>(i / 4);
          Texture::genMipmap(rgba32, sw, sh, s.data(), dw, dh, d.data(), false);
          EXPECT_EQ(d[0], 0);
          // A destination one pixel wide or high keeps the first column or row, so its last pixel
          // is not the source's last corner.
          if (dw > 1 && dh > 1) {
            EXPECT_EQ(d.back(), s.back()) << sw << sh << dw << dh;
          }
        }
  // Other formats are left alone.
  std::vector<unsigned char> untouched(4, 9);
  Texture::genMipmap(rgb24, 1, 1, src.data(), 1, 1, untouched.data(), true);
  EXPECT_EQ(untouched, std::vector<unsigned char>(4, 9));
}

TEST_F(TextureTest, BindsOnValidUnitsOnly) {
  Texture texture(5, texture2DTarget);  // four units: unit 0 instead
  // Construction selects the texture's unit and then puts the earlier one back, hence two calls.
  const std::vector<RndCall> units = Calls("setTextureUnit");
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].args, std::vector<double>{0});
  // Without this the constructor's calls would hide whether a refused bind touched the table.
  recorder.calls.clear();
  EXPECT_FALSE(texture.bind(4));
  EXPECT_FALSE(texture.bind(-1));
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_TRUE(texture.bind(3));
  EXPECT_EQ(Calls("setTextureUnit").at(0).args, std::vector<double>{3});
  EXPECT_EQ(Calls("bindTexture").at(0).args, std::vector<double>{double(texture.getName())});
}

// A new texture's sampling settings go to the texture itself, on its unit, whatever unit is
// active: the texture the active unit holds (a light's depth texture during the lit passes)
// keeps its own.
TEST_F(TextureTest, ANewTexturesSamplingGoesToItselfWhateverUnitIsActive) {
  // Static so that the lambdas below can use it without a capture.
  static unsigned int s_unit;
  s_unit = 2;
  table.getTextureUnit = [] { return s_unit; };
  table.setTextureUnit = [](unsigned int unit) {
    RndRecorder::current->calls.push_back({"setTextureUnit", {double(unit)}});
    s_unit = unit;
  };
  Texture texture(1, texture2DTarget);
  // Replays the recorded calls to know the active unit and bound name at each setting; 0 means
  // nothing is bound yet, as names start at 1.
  double unit = 2, bound = 0;
  int settings = 0;
  for (const RndCall& call : recorder.calls) {
    if (call.slot == "setTextureUnit") unit = call.args.at(0);
    if (call.slot == "bindTexture") bound = call.args.at(0);
    if (call.slot == "setTextureFilter" || call.slot == "setTextureWrap" || call.slot == "setTextureAnisotropy") {
      ++settings;
      EXPECT_EQ(unit, 1) << call.slot;
      EXPECT_EQ(bound, double(texture.getName())) << call.slot;
    }
  }
  // Also proves that the checks in the loop ran at all.
  EXPECT_EQ(settings, 3);
  EXPECT_EQ(s_unit, 2u) << "the active unit is put back";
}

TEST_F(TextureTest, UploadsRecordSizeFormatAndParameters) {
  Texture texture(0, texture2DTarget);
  EXPECT_EQ(texture.getFormat(), -1);
  texture.setTexture(cdxt1, 0, 8, 4, 0, "x", linearFilter, 2, clampWrap);
  texture.setTexture(cdxt1, 1, 4, 2, 0, "x", linearFilter, 2, clampWrap);
  // Level 1 is 4 by 2, yet the size stays that of level 0.
  EXPECT_EQ(texture.getWidth(), 8);
  EXPECT_EQ(texture.getHeight(), 4);
  EXPECT_EQ(texture.getFormat(), int(cdxt1));
  EXPECT_EQ(texture.getMemorySize(), 32u);
  EXPECT_EQ(Calls("setTextureWrap").back().args, (std::vector<double>{clampWrap, clampWrap, clampWrap}));
  EXPECT_EQ(s_target, texture2DTarget);  // the previous target restored
}

TEST_F(TextureTest, ReleasingAnUnregisteredTextureDeletesItsName) {
  Texture* texture = new Texture(0, texture2DTarget);
  // Read before the release, after which the texture is no longer touched.
  const unsigned long name = texture->getName();
  EXPECT_TRUE(texture->release());
  EXPECT_EQ(s_deleted, std::vector<unsigned long>{name});
}

}  // namespace
