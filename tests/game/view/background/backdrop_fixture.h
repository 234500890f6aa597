#pragma once
// Backdrops on the recording fake of the rendering table: the model tests' table (texture
// names, a vertex colour that reads back, render states parsed from text) made the program's
// table too, a fresh data folder under "data" with the star pictures, and backdrop files
// written by the project's model writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/bytestream.h"
#include "game/view/background/background.h"
#include "game/view/background/starlist.h"
#include "model/mesh/vodwriter.h"
#include "model/model_fixture.h"
#include "render/image.h"
#include "support/temp_dir.h"

class BackdropTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    m_saved = gl;
    gl = table;
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    WritePicture("Background/Stars/point.tga");
    WritePicture("Background/Stars/glow.tga");
  }
  void TearDown() override {
    gl = m_saved;
    FilePath::RemoveAllAliases();
    ModelTest::TearDown();
  }

  static void WritePicture(const std::string& name) {
    std::vector<unsigned char> pixels(4 * 4 * 4, 255);
    ByteStreamProxy out = FilePath::OpenStream(("data:" + name).c_str(), SM_Write);
    ASSERT_TRUE(out);
    ASSERT_TRUE(imageWriteTarga(*out, 4, 4, pixels.data()));
  }
  static void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    ByteStreamProxy out = FilePath::OpenStream(("data:" + name).c_str(), SM_Write);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->Write(bytes.data(), static_cast<unsigned long>(bytes.size())), bytes.size());
  }
  /// Writes the backdrop file "<name>" of folder (the name when empty).
  static void WriteBackdrop(const std::string& name, const VodModel& model, std::string folder = "") {
    if (folder.empty()) folder = name;
    WriteBytes("Background/" + folder + "/" + name + ".vod", vodBytes(model));
  }
  void WriteText(const std::string& name, const std::string& text) { m_dir.write(name, text); }

  /// A backdrop of version 1 and nothing else.
  static VodModel Backdrop() {
    VodModel model;
    model.isBackground = true;
    model.hasVersion = true;
    model.version = 1;
    return model;
  }
  static VodStar Star(float x, float y, float z, float size = 2.0f) {
    VodStar star;
    star.position[0] = x, star.position[1] = y, star.position[2] = z;
    star.size = size;
    return star;
  }
  static VodStarGroup Points(std::vector<VodStar> stars) { return VodStarGroup{"", std::move(stars)}; }
  static VodStarGroup Textured(std::vector<VodStar> stars) { return VodStarGroup{"glow.tga", std::move(stars)}; }
  /// A mesh region: one box of the given centre and half size.
  static VodMesh Region(float x, float y, float z, float half) {
    const float centre[3] = {x, y, z};
    const float size[3] = {half, half, half};
    VodMesh mesh;
    mesh.groups.push_back(vodBox(centre, size, 0));
    mesh.groups.back().flags |= 0x4;
    return mesh;
  }
  /// The offset of the first chunk id in bytes, or npos.
  static std::size_t Find(const std::vector<uint8_t>& bytes, const char* id) {
    const std::string text(bytes.begin(), bytes.end());
    return text.find(id);
  }

  vr2test::TempDir m_dir;
  rndTable m_saved{};
};
