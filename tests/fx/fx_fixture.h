#pragma once
// The effects tests' world: a temporary data folder under the alias "data" whose file requests
// are counted, effect files written into its "art/fx", the manager started and shut down around
// each test, and two test styles registered in place of the program's for its length: a timed
// style (STYLE_SPRAY) that ends when its "Duration" has passed and logs what is asked of it, and
// a light style (STYLE_LIGHT).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "fx/fxmanager.h"
#include "fx/fxprop.h"
#include "fx/fxregistry.h"
#include "support/temp_dir.h"

namespace fxtest {

/// What the test objects were asked, in order: "<operation> <type name>".
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

/// A data source that counts the requests it serves and passes them to a folder.
class CountingSource : public FilePath::Source {
 public:
  CountingSource(std::unique_ptr<FilePathHD> folder, int* requests) : m_folder(std::move(folder)), m_requests(requests) {}
  bool ConvertFromAlias(char* out, const char* path, StreamMode mode) override {
    return m_folder->ConvertFromAlias(out, path, mode);
  }
  bool ConvertToAlias(char* out, const char* realPath) override { return m_folder->ConvertToAlias(out, realPath); }
  std::unique_ptr<ByteStream> FileOpen(const char* path, StreamMode mode) override {
    ++*m_requests;
    return m_folder->FileOpen(path, mode);
  }
  bool FileDel(const char* path) override { return m_folder->FileDel(path); }
  int FileType(const char* path, StreamMode mode) override {
    ++*m_requests;
    return m_folder->FileType(path, mode);
  }
  void FileList(const char* pattern, std::vector<std::string>& names) override { m_folder->FileList(pattern, names); }

 private:
  std::unique_ptr<FilePathHD> m_folder;
  int* m_requests;
};

/// The timed test style: lives "Duration" seconds, reports "Offset" as its offset and a colour.
class TimedType final : public FXPropertyType {
 public:
  explicit TimedType(const char* name) : FXPropertyType(name) {
    m_props.push_back(std::make_unique<FXPropLimit<float, FXPropPredLimit<float>>>(
        "Duration", "seconds it lives", &m_duration, FXPropPredLimit<float>{0.0f, 10.0f}));
    m_props.push_back(std::make_unique<FXPropLimit<int32_t>>("Count", "", &m_count));
    m_props.push_back(std::make_unique<FXPropLimit<bool>>("Loop", "", &m_loop));
    m_props.push_back(std::make_unique<FXPropLimit<std::string>>("Texture", "", &m_texture));
    m_props.push_back(std::make_unique<FXPropLimit<vector4>>("Colour", "", &m_colour));
    m_props.push_back(std::make_unique<FXPropLimitTimeArray<float, FXPropPredLimit<float>>>(
        "Size", "", &m_size, FXPropPredLimit<float>{0.0f, 100.0f}));
    m_props.push_back(std::make_unique<FXPropLimitTimeArray<vector3, FXPropPredVolume>>("Extent", "", &m_extent));
    m_props.push_back(std::make_unique<FXPropLimit<std::vector<FXTimeColour>>>("Tint", "", &m_tint));
  }
  ~TimedType() override { Log().push_back("~type " + GetName()); }

  FXManager::Style GetStyle() const override { return FXManager::STYLE_SPRAY; }
  float GetMaximumDuration() const override { return m_duration; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
  void Precache() override { Log().push_back("precache " + GetName()); }
  void Flush() override { Log().push_back("flush " + GetName()); }
  void RenderBegin() const override {}
  void RenderEnd() const override {}
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }

  float m_duration = 1.0f;
  int32_t m_count = 0;
  bool m_loop = false;
  std::string m_texture;
  vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
  std::vector<FXTimeFloat> m_size;
  std::vector<FXTimeVector3> m_extent;
  std::vector<FXTimeColour> m_tint;
};

/// An object of the timed style: ends once its age reaches the type's duration (never when the
/// type loops, unless stopped).
class TimedObject final : public FXManager::Object {
 public:
  using FXManager::Object::Object;
  ~TimedObject() override { Log().push_back("~ " + GetType()->GetName()); }

  bool Update(float dt) override {
    m_age += dt;
    const auto* type = static_cast<const TimedType*>(GetType());
    return m_stopped || (!type->m_loop && m_age >= type->m_duration);
  }
  void Display(float) override {}
  void SetStop() override {
    FXManager::Object::SetStop();
    Log().push_back("stop " + GetType()->GetName());
  }
  bool GetOffset(vector3& offset) const override {
    offset = vector3(1.0f, 2.0f, 3.0f);
    return true;
  }
  bool GetColour(vector4& colour) const override {
    colour = static_cast<const TimedType*>(GetType())->m_colour;
    return true;
  }

 private:
  float m_age = 0.0f;
};

inline void TimedType::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<TimedObject>(place, this, own, parent, argument);
}

/// The light test style: objects that end at their first update.
class LightType final : public FXPropertyType {
 public:
  using FXPropertyType::FXPropertyType;
  FXManager::Style GetStyle() const override { return FXManager::STYLE_LIGHT; }
  float GetMaximumDuration() const override { return 0.0f; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
  void Precache() override {}
  void Flush() override {}
  void RenderBegin() const override {}
  void RenderEnd() const override {}
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }
};

class LightObject final : public FXManager::Object {
 public:
  using FXManager::Object::Object;
  bool Update(float) override { return true; }
  void Display(float) override {}
};

inline void LightType::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const {
  Build<LightObject>(place, this, own, parent, argument);
}

/// The data folder, the test styles and a running manager for each test.
class FXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias(
        "data", "fx", 10,
        std::make_shared<CountingSource>(FilePathHD::Create(m_dir.path().c_str(), SM_Read), &m_requests)));
    m_sprayMaker = FXStyleMaker(FXManager::STYLE_SPRAY);
    m_lightMaker = FXStyleMaker(FXManager::STYLE_LIGHT);
    FXRegisterStyle(FXManager::STYLE_SPRAY, [](const char* name) -> std::unique_ptr<FXManager::Type> {
      return std::make_unique<TimedType>(name);
    });
    FXRegisterStyle(FXManager::STYLE_LIGHT, [](const char* name) -> std::unique_ptr<FXManager::Type> {
      return std::make_unique<LightType>(name);
    });
    ASSERT_TRUE(FXManager::Initialize());
    m_fx = FXManager::Instance();
  }
  void TearDown() override {
    FXManager::Shutdown();
    // The program's own styles come back for the tests that follow.
    FXRegisterStyle(FXManager::STYLE_SPRAY, m_sprayMaker);
    FXRegisterStyle(FXManager::STYLE_LIGHT, m_lightMaker);
    FilePath::RemoveAllAliases();
  }

  /// Writes "art/fx/<name>.lua" with text.
  void WriteFile(const std::string& name, const std::string& text) { m_dir.write("art/fx/" + name + ".lua", text); }
  /// Writes an effect file of a style and the property entries given as Lua text.
  void WriteEffect(const std::string& name, const std::string& style, const std::string& properties) {
    WriteFile(name, "fx = { style = \"" + style + "\", properties = { " + properties + " } }\n");
  }
  /// A timed effect living duration seconds.
  void WriteTimed(const std::string& name, float duration, bool loop = false) {
    WriteEffect(name, "STYLE_SPRAY",
                "{ name = \"Duration\", type = \"VARTYPE_FLOAT\", value = " + std::to_string(duration) + " }, " +
                    "{ name = \"Loop\", type = \"VARTYPE_BOOL\", value = " + (loop ? "1" : "0") + " }");
  }
  /// The stand-in effect: a combo of nothing, as the bundled one.
  void WriteBadFX() { WriteEffect("badfx", "STYLE_COMBO", ""); }

  vr2test::TempDir m_dir;
  FXTypeMaker m_sprayMaker = nullptr;
  FXTypeMaker m_lightMaker = nullptr;
  int m_requests = 0;
  FXManager* m_fx = nullptr;
};

}  // namespace fxtest
