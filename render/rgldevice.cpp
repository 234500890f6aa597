/*
 * Ties the back end to the current OpenGL context and keeps what it learns there: identification
 * strings, pixel format, capability flags and driver settings. rglAttachToWindow sets the order:
 * it stores the pixel format and strings, derives a version from them, fills rglCan, lets
 * driverConfig withdraw capabilities, then sends the default state and builds the glare textures.
 * Calls to the display go through s_display, a table of function pointers that a test can replace
 * in part. The GL_ functions write settings that the driver queries read later, so those answers
 * depend on what was stored before.
 */
#include "render/rgldevice.h"

#include <algorithm>
#include <utility>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/fstring.h"
#include "base/cmdline.h"
#include "render/gldispatch.h"
#include "render/rglcaps.h"
#include "render/rglerror.h"
#include "render/rglstate.h"
#include "render/rndtable.h"

const char* rglStrVendor = nullptr;
const char* rglStrRenderer = nullptr;
const char* rglStrVersion = nullptr;
const char* rglStrExtensions = nullptr;
const char* rglStrExtensionsSystem = nullptr;
bool g_highqualityHS = true;

namespace {

// The initialisers are positional, so they must follow the member order of DisplayForTests.
// swapSurface and destroySurface have the same signature, so exchanging them would still compile.
const DisplayForTests kWindowDisplay{&TKGLDisplay::GetPixelFormat, &TKGLDisplay::SwapBuffers,
                                     &TKGLDisplay::SetSwapInterval, &TKGLDisplay::CreateSurface,
                                     &TKGLDisplay::CurrentSurface, &TKGLDisplay::MakeCurrent,
                                     &TKGLDisplay::SwapSurface,    &TKGLDisplay::DestroySurface};
// The table in use, a changeable copy, so that kWindowDisplay stays available for putting the
// display's own calls back.
DisplayForTests s_display = kWindowDisplay;
PixelFormatDescriptor pixelFormat;

// The platform's version as the driver workarounds compare it; every system this runs on is
// newer than the oldest one they guard against.
constexpr unsigned int kSystemVersion = 0x1030;

// Names from the configuration script are cut to these sizes.
constexpr std::size_t kDriverNameSize = 259;
fstring<kDriverNameSize> rglSystemDir;
fstring<kDriverNameSize> rglDriverDLL;
// Zero stands for no stored version; rglNeedNewerDriver then answers false.
unsigned int s_assumedDriverVersion = 0;
bool suppressDriverMessage = false;
bool s_disabledEmulatedFeatures = false;
// Set by driverConfig or by GL_workedAroundBadDriver. Nothing in this file clears it, so it lasts
// across attachments.
bool s_badDriversWorkedAround = false;
std::vector<rndloDevice> deviceList;
void* glHandle = nullptr;

// GetString answers unsigned bytes, hence the cast. The text belongs to OpenGL, so the pointers
// kept from it are not freed.
const char* text(GLenum name) { return reinterpret_cast<const char*>(ogl::GetString(name)); }

// Compares whole pieces, since one extension name can be the start of another: "GL_EXT_texture"
// (14 characters) must not match "GL_EXT_texture3D" (16). A null list or name counts as not
// listed.
bool listed(const char* list, const char* name) {
  if (list == nullptr || name == nullptr) return false;
  const size_t length = std::strlen(name);
  for (const char* piece = list; *piece != '\0';) {
    const char* end = std::strchr(piece, ' ');
    const size_t size = end ? static_cast<size_t>(end - piece) : std::strlen(piece);
    // The lengths are compared first, which keeps memcmp inside the piece.
    if (size == length && std::memcmp(piece, name, length) == 0) return true;
    // The last piece has no blank after it, so there is no next piece to step to.
    if (end == nullptr) break;
    piece = end + 1;
  }
  return false;
}

// The version number of a driver library: the integer after its third dot. Here the library's
// version text is always "0".
unsigned int driverVersion(const char* /*folder*/, const char* /*file*/) {
  const std::string versionText = "0";
  size_t at = 0;
  for (int dots = 0; dots < 3; ++dots) {
    const size_t dot = versionText.find('.', at);
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return static_cast<unsigned int>(std::strtoul(versionText.c_str() + at, nullptr, 10));
}

// Null becomes an empty text, so callers can search the result without a check. The cast to
// unsigned char is needed because tolower is undefined for negative values other than EOF.
std::string lower(const char* s) {
  std::string out = s ? s : "";
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The system's loader answers an address for any name, so the entry points of an extension
// the context does not list are dropped: calling them then refuses through the error text.
void dropUnlistedEntryPoints() {
  GLDispatch& d = rglGL;
  if (!haveExtension("GL_NV_register_combiners")) {
    d.CombinerParameteriNV = nullptr;
    d.CombinerParameterfNV = nullptr;
    d.CombinerParameterivNV = nullptr;
    d.CombinerParameterfvNV = nullptr;
    d.CombinerInputNV = nullptr;
    d.CombinerOutputNV = nullptr;
    d.FinalCombinerInputNV = nullptr;
    d.GetCombinerInputParameterfvNV = nullptr;
    d.GetCombinerInputParameterivNV = nullptr;
    d.GetCombinerOutputParameterfvNV = nullptr;
    d.GetCombinerOutputParameterivNV = nullptr;
    d.GetFinalCombinerInputParameterfvNV = nullptr;
    d.GetFinalCombinerInputParameterivNV = nullptr;
  }
  if (!haveExtension("GL_NV_register_combiners2")) {
    d.CombinerStageParameterfvNV = nullptr;
    d.GetCombinerStageParameterfvNV = nullptr;
  }
}

// Many extensions became part of later core versions, so a capability often holds either by
// version or by name: version 1.3 grants cube maps even if GL_ARB_texture_cube_map is not listed.
// The identification strings must be stored first, because haveExtension searches them. Flags
// assigned plain false are withheld whatever the context lists.
void setCapabilities(float version) {
  const bool v12 = version >= 1.2f, v13 = version >= 1.3f, v14 = version >= 1.4f;
  auto has = [](const char* name) { return haveExtension(name); };
  bool* can = rglCan;
  // Locking and unlocking come as a pair, so one missing entry point withdraws the capability even
  // when the extension is listed.
  can[eCanCompileArrays] = has("GL_EXT_compiled_vertex_array") && rglGL.LockArraysEXT != nullptr &&
                           rglGL.UnlockArraysEXT != nullptr;
  can[eCanIndepCompile] = false;
  can[eCanMultiTexture] = v13 || (has("GL_ARB_multitexture") && rglGL.ActiveTexture != nullptr &&
                                  rglGL.ClientActiveTexture != nullptr);
  can[eCanPackPixels] = v12 || has("GL_EXT_packed_pixels");
  can[eCanAddTexture] = v13 || has("GL_ARB_texture_env_add") || has("GL_EXT_texture_env_add");
  can[eCanArrayRange] = false;
  can[eCanStencilCap] = false;
  can[eCanRescaleNormal] = v12 || has("GL_EXT_rescale_normal");
  can[eCanColourMaterial] = true;
  can[eCanCullVertex] = has("GL_EXT_cull_vertex");
  // The command-line switch overrules the context. Below version 1.3 the general compression
  // extension is required as well, since compressed uploads were not yet part of the core.
  if (CmdLine::Exist("noS3TC"))
    can[eCanDxtcTexture] = false;
  else if (v13)
    can[eCanDxtcTexture] = has("GL_EXT_texture_compression_s3tc");
  else
    can[eCanDxtcTexture] = has("GL_ARB_texture_compression") && has("GL_EXT_texture_compression_s3tc");
  // Reads the pixel format, which must therefore be stored before this call. A format of 24 colour
  // bits gives false, one of 32 gives true.
  can[eCanDestAlpha] = pixelFormat.colourBits >= 32;
  can[eCanTextureBias] = has("GL_EXT_texture_lod_bias");
  can[eCanDisplayList] = !CmdLine::Exist("noDisplayLists");
  can[eCanPreferFewPrims] = false;
  can[eCanClampToEdge] = v12 || has("GL_SGIS_texture_edge_clamp");
  const bool cube = v13 || has("GL_ARB_texture_cube_map");
  // Reflection and normal map generation came with cube maps, so the three flags share one answer.
  can[eCanCubeMap] = can[eCanReflectionMapGen] = can[eCanNormalMapGen] = cube;
  can[eCanPointSize] = can[eCanLineWidth] = can[eCanPointSmooth] = can[eCanLineSmooth] =
      can[eCanPolygonSmooth] = true;
  can[eCanRegisterCombiner] = has("GL_NV_register_combiners");
  can[eCanSeparateSpecular] = v12 || has("GL_EXT_separate_specular_color");
  can[eCanCombineTexture] = v13 || has("GL_ARB_texture_env_combine");
  can[eCanCrossbarTexture] = v14 || has("GL_ARB_texture_env_crossbar");
  can[eCanDot3Texture] = v13 || has("GL_ARB_texture_env_dot3");
  can[eCanCombine3Texture] = has("GL_ATI_texture_env_combine3");
  can[eCanRouteTexture] = has("GL_ATIX_texture_env_route");
  can[eCanRegisterCombiner2] = has("GL_NV_register_combiners2");
  can[eCanAnisotropic] = has("GL_EXT_texture_filter_anisotropic");
  can[eCanVertexProgram] = false;
  can[eCanClipPlane] = true;
  can[eCanPbuffer] = !CmdLine::Exist("nopbuffer");
  can[eCanTextureShader] = has("GL_NV_texture_shader");
  can[eCanTexture3D] = v12 || has("GL_EXT_texture3D");
  can[eCanMipmapAutoGen] = v14 || has("GL_SGIS_generate_mipmap");
  // Builds on two flags assigned above and has to stay below them. With nopbuffer on the command
  // line eCanPbuffer is false, and shadow buffers go with it.
  can[eCanShadowBuffer] = (has("GL_ARB_fragment_program") || can[eCanRegisterCombiner2]) &&
                          can[eCanPbuffer] && (v14 || has("GL_ARB_shadow"));
  can[eCanRenderToTexture] = can[eCanRenderToDepthTexture] = can[eCanMultisample] = false;
  can[eCanFragmentProgram] = has("GL_ARB_fragment_program");
  can[eCanFragmentShader] = has("GL_ATI_fragment_shader");
  can[eCanVertexBufferObject] = false;
  can[eCanTextureRectangle] = has("GL_EXT_texture_rectangle") || has("GL_NV_texture_rectangle");
  can[eCanClearStencil] = true;
  std::fill(std::begin(rglNotEmulated), std::end(rglNotEmulated), true);
  // Brings the entry points in line with the flags: where GL_NV_register_combiners is not listed,
  // eCanRegisterCombiner is false and its pointers become null.
  dropUnlistedEntryPoints();
}

// Withdraws capabilities by renderer name. Names are matched as substrings and the first match
// wins, so a new entry must not be placed behind a broader one that also contains it.
void driverConfig() {
  if (kSystemVersion < 0x1030) {
    rglCan[eCanFragmentProgram] = false;
    g_highqualityHS = false;
  }
  // Null is replaced by an empty text, because strstr must not be given a null pointer.
  const char* renderer = rglStrRenderer ? rglStrRenderer : "";
  // Matches the beginning of a model number, so a Radeon 7000 and a 7500 are both caught.
  if (std::strstr(renderer, "ATI Radeon 7")) {
    rglCan[eCanVertexProgram] = false;
    s_badDriversWorkedAround = true;
  } else if (std::strstr(renderer, "NVIDIA GeForce4 Ti") || std::strstr(renderer, "NVIDIA GeForce3")) {
  } else if (std::strstr(renderer, "NVIDIA GeForce FX")) {
    rglCan[eCanFragmentProgram] = false;
    // Remembered for rglWorkedAroundBadDrivers, which reports it unless the message was
    // suppressed.
    s_badDriversWorkedAround = true;
  } else if (std::strstr(renderer, "NVIDIA GeForce2")) {
    rglCan[eCanVertexProgram] = false;
    s_badDriversWorkedAround = true;
  }
}

void setSwapInterval(int interval) {
  s_display.swapInterval(interval);
}

}  // namespace

// Starts again from the display's own table, so fakes from an earlier call do not pile up: after
// one call with swapBuffers and another with makeCurrent, only makeCurrent is replaced.
void rglSetDisplayForTests(const DisplayForTests* fakes) {
  s_display = kWindowDisplay;
  if (fakes == nullptr) return;
  // Each member a test leaves out stays the display's own.
  auto take = [](auto& slot, auto fake) {
    if (fake != nullptr) slot = fake;
  };
  take(s_display.pixelFormat, fakes->pixelFormat);
  take(s_display.swapBuffers, fakes->swapBuffers);
  take(s_display.swapInterval, fakes->swapInterval);
  take(s_display.createSurface, fakes->createSurface);
  take(s_display.currentSurface, fakes->currentSurface);
  take(s_display.makeCurrent, fakes->makeCurrent);
  take(s_display.swapSurface, fakes->swapSurface);
  take(s_display.destroySurface, fakes->destroySurface);
}
// Hands out the live table by reference, so a caller that keeps the reference sees later
// replacements.
const DisplayForTests& rglDisplay() { return s_display; }

bool haveExtension(const char* name) {
  return listed(rglStrExtensions, name) || listed(rglStrExtensionsSystem, name);
}

// Reads the leading "major.minor" and ignores what follows: "2.1 Mesa" gives major 2, minor 1 and
// the result 2.1. release is always set to 0.
float rglGetVersion(unsigned int& major, unsigned int& minor, unsigned int& release) {
  major = 1;
  minor = 0;
  release = 0;
  // Without a version text the answer is 1.0, with major left at 1.
  if (rglStrVersion == nullptr) return 1.0f;
  const char* p = rglStrVersion;
  unsigned int digits = 0;
  major = 0;
  // Nine digits at most keep the number below 2^32: 999999999 still fits an unsigned int.
  for (; std::isdigit(static_cast<unsigned char>(*p)) && digits < 9; ++p, ++digits)
    major = major * 10 + static_cast<unsigned int>(*p - '0');
  float scale = 1.0f;
  // One character after the major number is skipped, whatever it is. A text that ends there leaves
  // minor at 0.
  if (*p != '\0') {
    ++p;
    digits = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) && digits < 9; ++p, ++digits) {
      minor = minor * 10 + static_cast<unsigned int>(*p - '0');
      // The divisor grows with each digit, which turns minor into a decimal fraction: "1.5" ends
      // as 1 + 5/10.
      scale *= 10.0f;
    }
  }
  return static_cast<float>(major) + static_cast<float>(minor) / scale;
}

// The arguments are ignored; what counts is the context that is current. False means that the
// version is below 1.1 or the configuration step refused, while missing identification strings end
// the program instead.
bool rglAttachToWindow(unsigned int const&, unsigned int const*, unsigned int) {
  DisplayPixelFormat format;
  s_display.pixelFormat(format);
  pixelFormat.accelerated = format.accelerated;
  pixelFormat.colourBits = format.pixelSize;
  pixelFormat.alphaBits = format.alphaSize;
  pixelFormat.depthBits = format.depthSize;
  pixelFormat.stencilBits = format.stencilSize;
  // OpenGL reports accumulation bits per channel and the descriptor holds their sum: four channels
  // of 16 bits give 64.
  pixelFormat.accumBits =
      format.accumSize[0] + format.accumSize[1] + format.accumSize[2] + format.accumSize[3];

  rglStrVendor = text(GL_VENDOR);
  rglStrVersion = text(GL_VERSION);
  rglStrRenderer = text(GL_RENDERER);
  rglStrExtensions = text(GL_EXTENSIONS);
  rglSystemDir = "";
  if (!rglStrVendor || !rglStrVersion || !rglStrRenderer || !rglStrExtensions)
    dbFatalf("Unable to start OpenGL");
  // Both lists receive the same text here, so the second search in haveExtension finds nothing
  // that the first did not.
  rglStrExtensionsSystem = text(GL_EXTENSIONS);

  unsigned int major, minor, release;
  const float version = rglGetVersion(major, minor, release);
  // An earlier attachment may have left glare textures behind, so refusing releases them. If there
  // are none, the call returns at once.
  if (version < 1.1f) {
    rglFinalizeGlare();
    return false;
  }
  // driverConfig has to run second: it only takes capabilities away, and setCapabilities would
  // overwrite its answers.
  setCapabilities(version);
  driverConfig();
  setSwapInterval(0);
  if (!rglReadConfig()) {
    rglFinalizeGlare();
    return false;
  }
  // The record must hold its defaults before the glare set-up, which reads the active unit's
  // binding from it to restore that binding.
  rglSetDefaultState();
  // The glare textures take their size from the viewport, whose last two values are width and
  // height.
  GLint viewport[4] = {0, 0, 0, 0};
  ogl::GetIntegerv(GL_VIEWPORT, viewport);
  rglInitializeGlare(static_cast<unsigned int>(viewport[2]), static_cast<unsigned int>(viewport[3]));
  rglClearBuffers(255);
  return true;
}

// Releases only the glare textures; the strings and capability flags keep their values.
bool rglDetachFromWindow() {
  rglFinalizeGlare();
  return true;
}

void rglGetPixelFormat(PixelFormatDescriptor* out) {
  if (out != nullptr) *out = pixelFormat;
}

// An unknown selector sets the error text and gets a placeholder, not null. The known strings are
// null before an attachment.
const char* rglGetString(IdentifierString which) {
  switch (which) {
    case vendorString: return rglStrVendor;
    case rendererString: return rglStrRenderer;
    case versionString: return rglStrVersion;
    case extensionsString: return rglStrExtensions;
    case systemExtensionsString: return rglStrExtensionsSystem;
    default: rglSetError("rglGetString", "unknown string"); return "[unknown string]";
  }
}

// Clears the list and sets the error text at each call. The reference is to the shared list, not
// to a copy.
const std::vector<rndloDevice>& rglEnumerateDevices() {
  // The shared-library service of this platform finds no device library, so the list of
  // candidates stays empty.
  deviceList.clear();
  rglSetError("enumerateDevices", "couldn't enumerate devices");
  return deviceList;
}

// Every path answers false; a matching id merely ends the search early. A device still held is
// released first.
bool rglSelectDevice(unsigned int id) {
  if (glHandle != nullptr && !rglFreeDevice()) return false;
  for (const rndloDevice& device : deviceList)
    if (device.id == id) return false;  // no library of this platform loads
  return false;
}

// False tells the caller that no device was held.
bool rglFreeDevice() {
  if (glHandle == nullptr) return false;
  glHandle = nullptr;
  return true;
}

// Level 0 asks for fewer texture units the stronger the combining is: four with
// eCanCombineTexture, three with eCanCombine3Texture, two with register combiners. Two units with
// only eCanCombineTexture therefore fail. Levels outside 0 to 4 count as met.
bool rglMeetsMinSpec(eMinSpec level) {
  const unsigned int units = rglState.numTextureUnits;
  switch (level) {
    case 0:
      return (units >= 4 && rglCan[eCanCombineTexture]) || (units >= 3 && rglCan[eCanCombine3Texture]) ||
             (units >= 2 && rglCan[eCanRegisterCombiner]);
    case 1:
    case 2: return rglCan[eCanDot3Texture];
    case 3: return rglCan[eCanDestAlpha];
    case 4:
      // Level 4 means that levels 0 to 3 are all met. The recursion is one step deep, as none of
      // those calls back.
      for (unsigned int l = 0; l < 4; ++l)
        if (!rglMeetsMinSpec(static_cast<eMinSpec>(l))) return false;
      return true;
    default: return true;
  }
}

// driverVersion yields 0, so the middle test holds for any assumed version and the two names
// decide. Both are compared in lower case.
bool rglCardIsPCI() {
  return lower(rglStrVendor).find("nvidia") != std::string::npos &&
         driverVersion(rglSystemDir.c_str(), rglDriverDLL.c_str()) <= s_assumedDriverVersion &&
         lower(rglStrRenderer).find("pci") != std::string::npos;
}

// Needs a vendor text, a system folder and an assumed version; if one of them is absent there is
// nothing to compare and the answer is false.
bool rglNeedNewerDriver() {
  if (rglStrVendor == nullptr || rglSystemDir.c_str()[0] == '\0' || s_assumedDriverVersion == 0) return false;
  return s_assumedDriverVersion > driverVersion(rglSystemDir.c_str(), rglDriverDLL.c_str());
}

// Suppressing hides the workaround from this query without clearing the flag itself.
bool rglWorkedAroundBadDrivers() { return s_badDriversWorkedAround && !suppressDriverMessage; }
bool rglDisabledEmulatedFeatures() { return s_disabledEmulatedFeatures; }

void rglSetVSync(bool on) { setSwapInterval(on ? 1 : 0); }

const char* GL_getAssumedDriverDLL() { return rglDriverDLL.c_str(); }
void GL_setAssumedDriverDLL(const char* name) { rglDriverDLL = name ? name : ""; }
void GL_setAssumedDriverVersion(unsigned int version) { s_assumedDriverVersion = version; }
const char* GL_getSystemDir() { return rglSystemDir.c_str(); }
// As driverVersion yields 0, any version above 0 answers true and version 0 answers false.
bool GL_dllIsOlder(const char* file, unsigned int version) {
  return driverVersion(rglSystemDir.c_str(), file ? file : "") < version;
}
bool GL_osNT() { return false; }
// The first call gets false and later ones get true, so a caller can tell whether it is the first.
bool GL_disabledEmulatedFeatures() { return std::exchange(s_disabledEmulatedFeatures, true); }
void GL_suppressDriverError() { suppressDriverMessage = true; }
// Differs from the flag above in that driverConfig may have set it, so even the first call can get
// true.
bool GL_workedAroundBadDriver() { return std::exchange(s_badDriversWorkedAround, true); }

