// "lualibinterface": the script functions a driver configuration script would use to inspect
// the driver and override the feature flags. The configuration step reads no script, and no
// state registers the library; it is entered in the library registry at start-up.

#include <cctype>
#include <string>

#include "lua/luaconfig.h"
#include "lua/lualibrary.h"
#include "render/rglcaps.h"
#include "render/rgldevice.h"
#include "render/rndtable.h"

namespace {

/// A feature index from a script: refused as a usage error when it is not 0 to 47, before
/// any flag is written.
struct FeatureIndex {
  unsigned int value = 0;
};

}  // namespace

// Lets a bound function take a FeatureIndex as a parameter, so GL_setCan and GL_setEmulated index
// the flag arrays without a check of their own.
template <>
struct LuaBinding::ParmTraits<FeatureIndex> {
  static constexpr const char* kExpected = "feature index from 0 to 47";
  static bool Pop(FeatureIndex& index, lua_State* L, int at) {
    // lua_isnumber also accepts a string that converts to a number, so "12" gives index 12.
    if (!lua_isnumber(L, at)) return false;
    const double value = lua_tonumber(L, at);
    // The negated form also refuses NaN, for which both comparisons are false. The test must come
    // before the cast, since converting a double outside the range of unsigned int is undefined.
    // Fractions pass and are cut: 47.9 gives 47, while 48 and -0.5 are refused.
    if (!(value >= 0 && value < kNumRenderFeatures)) return false;
    index.value = static_cast<unsigned int>(value);
    return true;
  }
};

namespace {

// The position of a name is its feature index, from eCanCompileArrays at 0 to eCanClearStencil at
// 47, so the order must follow that of rglCan and rglNotEmulated. A list too short would still
// compile and leave null names at its end.
const char* const kFeatureNames[kNumRenderFeatures] = {
    "eCanCompileArrays",      "eCanIndepCompile",       "eCanMultiTexture",
    "eCanPackPixels",         "eCanAddTexture",         "eCanArrayRange",
    "eCanStencilCap",         "eCanRescaleNormal",      "eCanColourMaterial",
    "eCanCullVertex",         "eCanDxtcTexture",        "eCanDestAlpha",
    "eCanTextureBias",        "eCanDisplayList",        "eCanPreferFewPrims",
    "eCanClampToEdge",        "eCanCubeMap",            "eCanReflectionMapGen",
    "eCanNormalMapGen",       "eCanPointSize",          "eCanLineWidth",
    "eCanPointSmooth",        "eCanLineSmooth",         "eCanPolygonSmooth",
    "eCanRegisterCombiner",   "eCanSeparateSpecular",   "eCanCombineTexture",
    "eCanCrossbarTexture",    "eCanDot3Texture",        "eCanCombine3Texture",
    "eCanRouteTexture",       "eCanRegisterCombiner2",  "eCanAnisotropic",
    "eCanVertexProgram",      "eCanClipPlane",          "eCanPbuffer",
    "eCanTextureShader",      "eCanTexture3D",          "eCanMipmapAutoGen",
    "eCanShadowBuffer",       "eCanRenderToTexture",    "eCanRenderToDepthTexture",
    "eCanMultisample",        "eCanFragmentProgram",    "eCanFragmentShader",
    "eCanVertexBufferObject", "eCanTextureRectangle",   "eCanClearStencil"};

// The driver's string lower-cased, searched for the pattern as given.
bool matches(const char* driverString, const char* pattern) {
  // A null driver string counts as empty, so just the empty pattern is found in it. Since only the
  // driver's side is lower-cased, a pattern with a capital A to Z finds nothing.
  std::string copy = driverString ? driverString : "";
  // tolower is undefined for most negative values, which a plain char can hold, hence the cast to
  // unsigned char first.
  for (char& c : copy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return pattern != nullptr && copy.find(pattern) != std::string::npos;
}

bool GL_isVendor(const char* pattern) { return matches(rglStrVendor, pattern); }
bool GL_isRenderer(const char* pattern) { return matches(rglStrRenderer, pattern); }

// Hands back the old flag so that a script can restore it later. GL_setCan(eCanMultiTexture,
// false) arrives as index 2, clears rglCan[2] and returns what it held.
bool GL_setCan(FeatureIndex index, bool value) {
  const bool previous = rglCan[index.value];
  rglCan[index.value] = value;
  return previous;
}

// The array stores the opposite of the argument, so both the value read and the value written are
// inverted: emulated true stores false, and a stored false is returned as true.
bool GL_setEmulated(FeatureIndex index, bool emulated) {
  const bool wasEmulated = !rglNotEmulated[index.value];
  rglNotEmulated[index.value] = !emulated;
  return wasEmulated;
}

double GL_getOpenGLVersion() {
  unsigned int major, minor, release;
  return rglGetVersion(major, minor, release);
}

bool GL_haveExtension(const char* name) { return haveExtension(name); }

// The object's lifetime is its registration: the constructor enters it under the library name, and
// the destructor takes it out with the same name and pointer.
class LuaGlInterfaceLib : public LuaLibrary {
 public:
  static constexpr const char* LUAGLINTERFACE_LIB = "lualibinterface";

  LuaGlInterfaceLib() { LuaLibMan::AddLibrary(LUAGLINTERFACE_LIB, this); }
  ~LuaGlInterfaceLib() override { LuaLibMan::RemLibrary(LUAGLINTERFACE_LIB, this); }

  bool Register(LuaConfig& config) override {
    // Handles are stored against config, where ClearLuaBindingObj in DeRegister clears them; a
    // function bound without keep would miss that step.
    auto keep = [&](const LuaBinding::Obj& handle) { StoreLuaBindingObj(config, handle); };
    LuaConfig* c = &config;
    keep(LuaBinding::Bind(c, "GL_isVendor", &GL_isVendor, "GL_isVendor(pattern)"));
    keep(LuaBinding::Bind(c, "GL_isRenderer", &GL_isRenderer, "GL_isRenderer(pattern)"));
    keep(LuaBinding::Bind(c, "GL_workedAroundBadDriver", &GL_workedAroundBadDriver,
                          "GL_workedAroundBadDriver()"));
    keep(LuaBinding::Bind(c, "GL_disabledEmulatedFeatures", &GL_disabledEmulatedFeatures,
                          "GL_disabledEmulatedFeatures()"));
    keep(LuaBinding::Bind(c, "GL_setCan", &GL_setCan, "GL_setCan(feature, value)"));
    keep(LuaBinding::Bind(c, "GL_setEmulated", &GL_setEmulated, "GL_setEmulated(feature, emulated)"));
    keep(LuaBinding::Bind(c, "GL_osNT", &GL_osNT, "GL_osNT()"));
    keep(LuaBinding::Bind(c, "GL_dllIsOlder", &GL_dllIsOlder, "GL_dllIsOlder(file, version)"));
    keep(LuaBinding::Bind(c, "GL_getSystemDir", &GL_getSystemDir, "GL_getSystemDir()"));
    keep(LuaBinding::Bind(c, "GL_setAssumedDriverVersion", &GL_setAssumedDriverVersion,
                          "GL_setAssumedDriverVersion(version)"));
    keep(LuaBinding::Bind(c, "GL_setAssumedDriverDLL", &GL_setAssumedDriverDLL,
                          "GL_setAssumedDriverDLL(file)"));
    keep(LuaBinding::Bind(c, "GL_getAssumedDriverDLL", &GL_getAssumedDriverDLL,
                          "GL_getAssumedDriverDLL()"));
    keep(LuaBinding::Bind(c, "GL_getOpenGLVersion", &GL_getOpenGLVersion, "GL_getOpenGLVersion()"));
    keep(LuaBinding::Bind(c, "GL_haveExtension", &GL_haveExtension, "GL_haveExtension(name)"));
    keep(LuaBinding::Bind(c, "GL_suppressDriverError", &GL_suppressDriverError,
                          "GL_suppressDriverError()"));
    for (int i = 0; i < kNumRenderFeatures; ++i) config.SetNumber(kFeatureNames[i], i);
    return true;
  }

  bool DeRegister(LuaConfig& config) override {
    ClearLuaBindingObj(config);
    return true;
  }
};

LuaGlInterfaceLib s_LuaGlInterfaceLib;

}  // namespace

// Kept in this file so that every program that attaches to a window links the library.
bool rglReadConfig() { return true; }
