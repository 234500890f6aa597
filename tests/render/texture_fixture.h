#pragma once
// Texture tests run on the recording fake of the rendering table, with a table of four
// units that hands out names 1, 2, 3, ... and reports the target it replaces, and a fresh
// data folder under the alias "data" for the files a test writes with the image writers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/bytestream.h"
#include "render/core.h"
#include "render/image.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "support/render/rndrecorder.h"
#include "support/temp_dir.h"

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_nextName = 1;
    s_deleted.clear();
    s_target = texture2DTarget;
    table.genTextures = [](int count, unsigned long* names) {
      RndRecorder::current->calls.push_back({"genTextures", {double(count)}});
      for (int i = 0; i < count; ++i) names[i] = s_nextName++;
    };
    table.delTextures = [](int count, unsigned long* names) {
      for (int i = 0; i < count; ++i) s_deleted.push_back(names[i]);
    };
    table.getNumTextureUnits = [] { return 4u; };
    table.setTextureTarget = [](TextureTarget target) {
      RndRecorder::current->calls.push_back({"setTextureTarget", {double(target)}});
      const TextureTarget previous = s_target;
      s_target = target;
      return previous;
    };
    table.setTextureData = [](TextureFormat format, int level, int width, int height, int depth, const void* data,
                              unsigned int& bits) {
      RndRecorder::current->calls.push_back({"setTextureData", {double(format), double(level), double(width),
                                                                  double(height), double(depth), data ? 1.0 : 0.0}});
      bits = 32;
    };
    Core::startup();
    Core::setTable(&table);
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
    recorder.calls.clear();
  }

  void TearDown() override {
    Core::shutdown();
    FilePath::RemoveAllAliases();
  }

  /// The recorded calls of one slot.
  std::vector<RndCall> Calls(const std::string& slot) const {
    std::vector<RndCall> out;
    for (const RndCall& call : recorder.calls)
      if (call.slot == slot) out.push_back(call);
    return out;
  }

  /// Writes a TGA of width × height whose pixel i holds (i, 2i, 3i, 255) under "data:".
  static void WriteTarga(const char* name, int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size() / 4; ++i) {
      pixels[4 * i] = static_cast<unsigned char>(i);
      pixels[4 * i + 1] = static_cast<unsigned char>(2 * i);
      pixels[4 * i + 2] = static_cast<unsigned char>(3 * i);
      pixels[4 * i + 3] = 255;
    }
    ByteStreamProxy out = FilePath::OpenStream((std::string("data:") + name).c_str(), SM_Write);
    ASSERT_TRUE(out);
    ASSERT_TRUE(imageWriteTarga(*out, width, height, pixels.data()));
  }

  /// Writes an rgba32 OTX file of levels down from width × height under "data:".
  static void WriteOTX(const char* name, int width, int height, int levels) {
    ImageDDS image(width, height, rgba32);
    for (int j = 0; j < levels; ++j)
      image.levels.emplace_back(imageLevelBytes(rgba32, std::max(1, width >> j), std::max(1, height >> j)), 7);
    ByteStreamProxy out = FilePath::OpenStream((std::string("data:") + name).c_str(), SM_Write);
    ASSERT_TRUE(out);
    ASSERT_TRUE(imageWriteOTX(*out, image));
  }

  /// Writes a text file under "data:".
  void WriteText(const std::string& name, const std::string& text) { dir.write(name, text); }

  static inline unsigned long s_nextName = 1;
  static inline std::vector<unsigned long> s_deleted;
  static inline TextureTarget s_target = texture2DTarget;

  vr2test::TempDir dir;
  rndTable table{};
  RndRecorder recorder{table};
};
