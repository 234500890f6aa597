#pragma once
// The renderer back end's enumerations and small records, shared by the rendering table and
// the operations behind its slots.
//
// Each enumeration occupies a fixed block of 0x100 values; state files and the state dump
// name the values, so they never change. Enumerations whose operations are not built yet are
// declared with their underlying type only: their values arrive with their operations.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/math/vector.h"

struct matrix4;

/// Matrix stacks.
enum MatrixMode : unsigned int {
  modelviewMatrix = 0x100,
  projectionMatrix = 0x101,
  textureMatrix = 0x102,
};
/// Primitive kinds (the same block as the comparison functions).
enum PrimitiveType : unsigned int {
  pointList = 0x200,
  lineList = 0x201,
  triangleList = 0x202,
  lineLoop = 0x203,
  lineStrip = 0x204,
  triangleFan = 0x205,
  triangleStrip = 0x206,
  quadList = 0x207,
  quadStrip = 0x208,
  polygonPrim = 0x209,
};

/// Comparison functions; the values equal the OpenGL constants GL_NEVER to GL_ALWAYS.
enum ComparisonFunc : unsigned int {
  neverFunc = 0x200,
  lessFunc = 0x201,
  equalFunc = 0x202,
  lessEqualFunc = 0x203,
  greaterFunc = 0x204,
  notEqualFunc = 0x205,
  greaterEqualFunc = 0x206,
  alwaysFunc = 0x207,
};

/// Blend factors.
enum BlendFunc : unsigned int {
  zeroBlend = 0x300,
  oneBlend = 0x301,
  destcolourBlend = 0x302,
  invdestcolourBlend = 0x303,
  srcalphaBlend = 0x304,
  invsrcalphaBlend = 0x305,
  destalphaBlend = 0x306,
  invdestalphaBlend = 0x307,
  srccolourBlend = 0x308,
  invsrccolourBlend = 0x309,
  noneBlend = 0x30A,
};

/// Texture data formats.
enum TextureFormat : unsigned int {
  rgba32 = 0x400,
  rgba16 = 0x401,
  rgb24 = 0x402,
  rgb16 = 0x403,
  cdxt1 = 0x404,
  cdxt3 = 0x405,
  cdxt5 = 0x406,
  luminance = 0x407,
  alpha = 0x408,
  luminanceAlpha = 0x409,
  depth32 = 0x40A,
  depth24 = 0x40B,
  depth16 = 0x40C,
};

/// Texture environment modes of a unit.
enum TextureMode : unsigned int {
  replaceMode = 0x500,
  modulateMode = 0x501,
  blendMode = 0x502,
  decalMode = 0x503,
  addMode = 0x504,
  combineMode = 0x505,
};

/// Texture filters.
enum TextureFilter : unsigned int {
  nearestFilter = 0x600,
  linearFilter = 0x601,
  nearestMipNearestFilter = 0x602,
  linearMipNearestFilter = 0x603,
  nearestMipLinearFilter = 0x604,
  linearMipLinearFilter = 0x605,
};

/// Texture wrap modes.
enum TextureWrap : unsigned int {
  repeatWrap = 0x700,
  clampWrap = 0x701,
  clampToEdgeWrap = 0x702,
};

/// Polygon fill; any value other than lineFill draws filled.
enum PolyfillMode : unsigned int {
  lineFill = 0x900,
  solidFill = 0x901,
};

/// Faces culled; noneCull has no OpenGL face (culling is switched by the cull capability).
enum CullMode : unsigned int {
  frontCull = 0xA00,
  backCull = 0xA01,
  frontandbackCull = 0xA02,
  noneCull = 0xA03,
};

/// The face that material calls address.
enum MaterialSide : unsigned int {
  frontSide = 0xB00,
  backSide = 0xB01,
  frontAndBackSide = 0xB02,
};

/// Texture-coordinate generation modes; noneGen has no OpenGL mode.
enum TexgenMode : unsigned int {
  noneGen = 0xC00,
  objectLinearGen = 0xC02,
  eyeLinearGen = 0xC03,
  sphereMapGen = 0xC04,
  reflectionMapGen = 0xC05,
  normalMapGen = 0xC06,
};

/// Stencil actions.
enum StencilOp : unsigned int {
  keepOp = 0xD00,
  zeroOp = 0xD01,
  replaceOp = 0xD02,
  incrementOp = 0xD03,
  decrementOp = 0xD04,
  invertOp = 0xD05,
};

/// Fog equations (the same block as the stencil actions).
enum FogType : unsigned int {
  linearFog = 0xD00,
  expFog = 0xD01,
  exp2Fog = 0xD02,
};

/// Texture targets of a unit.
enum TextureTarget : unsigned int {
  texture1DTarget = 0xE00,
  texture2DTarget = 0xE01,
  texture3DTarget = 0xE02,
  textureCubeTarget = 0xE03,
  textureCubePosX = 0xE04,
  textureCubeNegX = 0xE05,
  textureCubePosY = 0xE06,
  textureCubeNegY = 0xE07,
  textureCubePosZ = 0xE08,
  textureCubeNegZ = 0xE09,
};

/// Pixel formats of read-back.
enum PixelFormat : unsigned int {
  colourIndexPixels = 0xF00,
  stencilIndexPixels = 0xF01,
  depthComponentPixels = 0xF02,
  redPixels = 0xF03,
  greenPixels = 0xF04,
  bluePixels = 0xF05,
  alphaPixels = 0xF06,
  rgbPixels = 0xF07,
  rgbaPixels = 0xF08,
  luminancePixels = 0xF09,
  luminanceAlphaPixels = 0xF0A,
};

/// The fixed-function switches, and feature queries that switch nothing. allCaps ends a list
/// and, given to rglSetCap, addresses every switch.
enum BooleanCap : unsigned int {
  depthbufferCap = 1,
  ditherCap = 2,
  cullCap = 3,
  lightingCap = 4,
  gouraudCap = 5,
  blendCap = 6,
  alphatestCap = 7,
  texture0Cap = 8,
  texture1Cap = 9,
  texture2Cap = 10,
  texture3Cap = 11,
  linesmoothCap = 16,
  stencilCap = 17,
  normalizeCap = 18,
  rescaleNormalCap = 19,
  colourMaterialCap = 20,
  cullVertexCap = 21,
  destAlphaCap = 22,
  fogCap = 23,
  textureBiasCap = 24,
  texgenSCap = 25,
  texgenTCap = 26,
  texgenRCap = 27,
  texgenQCap = 28,
  offsetFillCap = 29,
  offsetLineCap = 30,
  offsetPointCap = 31,
  preferFewPrimsCap = 32,
  cubeMapCap = 33,
  cubeMap0Cap = 34,
  cubeMap1Cap = 35,
  cubeMap2Cap = 36,
  cubeMap3Cap = 37,
  pointSizeCap = 38,
  lineWidthCap = 39,
  pointsmoothCap = 40,
  polygonsmoothCap = 41,
  registerCombinerCap = 42,
  dxtcTextureCap = 43,
  separateSpecularCap = 44,
  combineTextureCap = 45,
  crossbarTextureCap = 46,
  dot3TextureCap = 47,
  combine3TextureCap = 48,
  routeTextureCap = 49,
  registerCombiner2Cap = 50,
  anisotropicCap = 51,
  vertexProgramCap = 52,
  clipPlane0Cap = 53,
  clipPlane1Cap = 54,
  clipPlane2Cap = 55,
  clipPlane3Cap = 56,
  clipPlane4Cap = 57,
  clipPlane5Cap = 58,
  scissorCap = 59,
  pbufferCap = 60,
  textureShaderCap = 61,
  texture3DCap = 62,
  texture3D0Cap = 63,
  texture3D1Cap = 64,
  texture3D2Cap = 65,
  texture3D3Cap = 66,
  mipmapAutoGenCap = 67,
  shadowBufferCap = 68,
  renderToTextureCap = 69,
  renderToDepthTextureCap = 70,
  multisampleCap = 71,
  vertexBufferObjectCap = 72,
  fragmentProgramCap = 73,
  fragmentShaderCap = 74,
  clearStencilCap = 75,
  allCaps = 0x0FFFFFFF,
};

/// Fog of the render-state record.
struct FogParam {
  FogType fogType{};
  float fogStart = 0.0f;
  float fogEnd = 0.0f;
  float fogDensity = 0.0f;
  vector4 fogColour;
};

/// One change made by rglEnsureCaps, with the value that undoes it.
struct CapChanges {
  unsigned int cap = 0;
  bool value = false;
};
/// Room a CapChanges array passed to rglEnsureCaps must have.
inline constexpr int kMaxCapChanges = 76;

/// The display's pixel format as the back end saw it at attachment.
struct PixelFormatDescriptor {
  unsigned int colourBits = 0;
  unsigned int alphaBits = 0;
  unsigned int depthBits = 0;
  unsigned int stencilBits = 0;
  unsigned int accumBits = 0;
  bool accelerated = false;
};

/// Identification strings: 1 vendor, 2 renderer, 3 version, 4 extensions, 5 the second
/// extension string.
enum IdentifierString : unsigned int {
  vendorString = 1,
  rendererString = 2,
  versionString = 3,
  extensionsString = 4,
  systemExtensionsString = 5,
};
/// Minimum-spec levels (4 asks for all of 0 to 3).
enum eMinSpec : unsigned int;
/// One renderer device: its display name, its OpenGL library file and its id.
struct rndloDevice {
  std::string name;
  std::string library;
  unsigned int id = 0;
};

/// Material colours (lights take only the first three); shininess is one float, the first
/// component of its vector.
enum MaterialProperty : unsigned int {
  ambientProperty = 1,
  diffuseProperty = 2,
  specularProperty = 3,
  shininessProperty = 4,
  emissionProperty = 5,
};

/// Light attenuation parameters.
enum LightProperty : unsigned int {
  constantAttenuation = 1,
  linearAttenuation = 2,
  quadraticAttenuation = 3,
};

/// A user clip plane: its value is the OpenGL plane name (GL_CLIP_PLANE0 to 5).
enum ClipPlane : unsigned int;

/// Vertex component mask bits.
enum VertexComponent : unsigned int {
  vcPosition3 = 0x1,
  vcNormal = 0x2,
  vcColour = 0x4,
  vcUV0 = 0x8,
  vcUV1 = 0x10,
  vcUV2 = 0x20,
  vcUV3 = 0x40,
  vcPosition4 = 0x800,
  vcPosition2 = 0x1000,
  vcAttribute6 = 0x2000,
  vcAttribute7 = 0x4000,
};

/// One vertex of the immediate drawing calls (104 bytes).
struct FatVertex {
  float position[4] = {};
  float normal[4] = {};
  float colour[4] = {};
  float uv[4][2] = {};
  float tangent[3] = {};   ///< sent as generic vertex attribute 6
  float binormal[3] = {};  ///< sent as generic vertex attribute 7
};
static_assert(sizeof(FatVertex) == 104);

/// Where each vertex component lies: planar streams, one block per component, at offsets
/// from base. An absent stream has offset 0 and stride 0.
struct VertexBufferDescriptor {
  void* base = nullptr;
  void* position = nullptr;
  void* normal = nullptr;
  void* colour = nullptr;
  void* attribute6 = nullptr;
  void* attribute7 = nullptr;
  void* uv[4] = {};
  int positionOffset = 0;
  int normalOffset = 0;
  int colourOffset = 0;
  int attribute6Offset = 0;
  int attribute7Offset = 0;
  int uvOffset[4] = {};
  int positionStride = 0;
  int normalStride = 0;
  int colourStride = 0;
  int uvStride = 0;
  int attribute6Stride = 0;
  int attribute7Stride = 0;
};

/// Display-list recording: compile only, or (any value with bit 1 set) compile and execute.
enum DisplayListOp : unsigned int {
  compileList = 1,
  compileAndExecuteList = 2,
};

// Records and enumerations of operations that are not built yet.
/// An off-screen drawing surface: a hidden window with a context of its own that shares
/// texture objects with the game's, and the textures that receive what was drawn.
struct PBuffer {
  int width = 0;
  int height = 0;
  void* context = nullptr;
  unsigned long colourTexture = 0;  ///< 0 when absent
  unsigned long depthTexture = 0;   ///< 0 when absent
  void* previousWindow = nullptr;   ///< current before applyContext
  void* previousContext = nullptr;
  unsigned int depthBits = 0;
  unsigned int stencilBits = 0;
  void* window = nullptr;
};
struct glState;
enum CombinerStage : unsigned int;
enum CombinerVariable : unsigned int;
enum CombinerInputParam : unsigned int;
enum CombinerOutputParam : unsigned int;
enum CombinerConstColor : unsigned int;
/// Program kinds: the vertex and fragment programs of the ARB assembly languages.
enum eProgramType : unsigned int { eVertexProgram = 0, eFragmentProgram = 1 };
enum eProgramQuerey : unsigned int;
/// Implementation limits that can be asked for.
enum SystemSetting : unsigned int {
  maxTextureSize = 0,
  max3DTextureSize = 1,
  maxCubeMapTextureSize = 2,
  maxAnisotropy = 3,
  maxGeneralCombiners = 4,
};
enum DefaultOpenGLState : unsigned int;
/// Which images a pixel buffer has or a bind concerns (a bit set at creation).
enum PBufferTexture : unsigned int { ePBufferColour = 1, ePBufferDepth = 2 };
enum VertexBufferObjectUsage : unsigned int;
enum VertexBufferObjectAccess : unsigned int;
enum VertexBufferObjectPName : unsigned int;
