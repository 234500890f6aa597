/*
 * Brings OpenGL and the record rglState to a known start, sends the record to OpenGL again, copies
 * it out and prints it as text. rglSetDefaultState mostly goes through the caching setters, so it
 * first records a different value to make each one act. rglReapplyState works the other way: it
 * takes the record as the truth and calls OpenGL directly, toggling the switches through
 * rglSetCap. It needs the switch table that rglSetDefaultState builds by calling
 * rglSetDefaultCaps. The capture and the dump only read the record.
 */
#include "render/rgldefaultstate.h"

#include <iterator>

#include "render/gldispatch.h"
#include "render/rglcaps.h"
#include "render/rglmatrix.h"
#include "render/rglprimitive.h"
#include "render/rglstate.h"
#include "render/rgltexture.h"
#include "render/rglvertexbuffer.h"
#include "render/rndtable.h"

// Set only while rglDumpState runs and null otherwise. The file belongs to the caller and is not
// closed here.
FILE* g_stateDumpFile = nullptr;

namespace {

// Acts on the side picked by the preceding rglSetMaterialSide. Shininess is a single number, but
// the setter takes a vector, so it travels in x.
void setMaterials(const vector4& ambient, const vector4& diffuse, const vector4& specular,
                  float shininess, const vector4& emission) {
  rglSetMaterialProperty(ambientProperty, ambient);
  rglSetMaterialProperty(diffuseProperty, diffuse);
  rglSetMaterialProperty(specularProperty, specular);
  rglSetMaterialProperty(shininessProperty, vector4{shininess, 0, 0, 0});
  rglSetMaterialProperty(emissionProperty, emission);
}

}  // namespace

// The default state must reach OpenGL even where the record already holds it, so each value
// is first recorded as something else ("forced from"), which makes its setter see a change.
void rglSetDefaultState() {
  glState& s = rglState;
  // Must come first: inside a list rglSetCap issues calls without updating the record, so the two
  // would drift apart during the steps below.
  s.inList = false;
  // Issued directly because rglSetDefaultCaps sends no Disable for a switch whose feature flag is
  // off; it only records false.
  ogl::Disable(GL_POLYGON_SMOOTH);
  ogl::LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
  // Holds only until rglSetDefaultCaps below, which switches separateSpecularCap off and so
  // selects the single colour again.
  if (rglCan[eCanSeparateSpecular])
    ogl::LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);

  // Front is recorded only so that asking for back differs from it. The pairs that follow work the
  // same way, so a changed default needs a forced value that still differs from it.
  s.cullMode = frontCull;
  rglSetCullMode(backCull);
  s.polyFill = lineFill;
  rglSetPolyFill(solidFill);
  s.alphaFunc = lessFunc;
  rglSetAlphaFunc(greaterFunc);
  s.alphaRef = 1.0f;
  rglSetAlphaRef(0.0f);

  rglStartupTexture();
  rglStartupPrimitive();
  rglStartupVertexBuffer();

  // Without multitexturing the count is 1 and the query is not made. With it, a query that writes
  // nothing leaves 0, which is raised to 1 so that unit 0 exists for the code below.
  GLint units = 1;
  if (rglCan[eCanMultiTexture]) {
    units = 0;
    ogl::GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    if (units < 1) units = 1;
  }
  s.numTextureUnits = static_cast<unsigned int>(units);
  // Recorded as unit 1 so that selecting unit 0 is not taken for a repeat; the client unit gets
  // the same treatment.
  s.activeTextureUnit = 1;
  rglSetTextureUnit(0);
  s.activeClientTextureUnit = 1;
  rglSetClientTextureUnit(0);

  // The mode is written to the record and to OpenGL side by side, without a setter, so the two
  // lines must be kept in agreement.
  s.unit[0].textureMode = modulateMode;
  ogl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  for (unsigned int u = 1; u < 4; ++u) {
    s.unit[u].textureMode = replaceMode;
    // Units the card lacks are recorded but not touched. With 2 units, unit 1 gets its TexEnvi
    // call, while units 2 and 3 only have replaceMode in the record.
    if (u >= s.numTextureUnits) continue;
    rglSetTextureUnit(u);
    ogl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  }
  // The loop leaves the last configured unit selected, and TexEnvi acts on the active one.
  rglSetTextureUnit(0);

  s.clearColour = vector4{1, 1, 1, 0};
  rglSetClearColour(vector4{0, 0, 0, 1});
  s.clearDepth = 0.0;
  rglSetClearDepth(1.0f);
  // Any value other than the 0 asked for next would do.
  s.clearStencil = 1;
  rglSetClearStencil(0);
  s.depthWrite = false;
  rglSetDepthWrite(true);
  rglSetColourWrite(true, true, true, true);
  s.depthFunc = lessFunc;
  rglSetDepthFunc(lessEqualFunc);
  s.matrixMode = projectionMatrix;
  rglSetMatrixMode(modelviewMatrix);

  // Builds the switch table and turns the switches off. It selects texture units on the way, so it
  // comes after the unit count and the active unit are known, and it ends on unit 0.
  rglSetDefaultCaps();

  // The forced value is neither one nor zero, so both setters see a change. One and zero together
  // let the source replace the destination.
  s.srcBlend = srcalphaBlend;
  s.destBlend = srcalphaBlend;
  rglSetSrcBlend(oneBlend);
  rglSetDestBlend(zeroBlend);

  for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_EDGE_FLAG_ARRAY,
                       GL_INDEX_ARRAY})
    ogl::DisableClientState(array);
  // The texture coordinate array is enabled per client unit, unlike the arrays above, so each unit
  // has to be selected and switched off in turn.
  for (unsigned int u = 0; u < s.numTextureUnits; ++u) {
    rglSetClientTextureUnit(static_cast<int>(u));
    ogl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
  }

  rglSetSceneAmbient(vector4{0, 0, 0, 0});
  rglSetLight(-1, false);
  s.twoSidedLighting = true;
  rglSetTwoSidedLighting(false);

  s.vertexColour = vector4{0, 0, 0, 1};
  rglSetVertexColour(vector4{1, 1, 1, 1});

  const vector4 white{1, 1, 1, 1}, black{0, 0, 0, 1};
  // Each forced value is the opposite of the one set below: white against black, black against
  // white, and shininess 1 against 0. Both sides need it because the record is kept per side.
  for (int side = 0; side < 2; ++side) {
    s.matAmbient[side] = white;
    s.matDiffuse[side] = black;
    s.matSpecular[side] = white;
    s.matShininess[side] = 1.0f;
    s.matEmission[side] = white;
  }
  // The front is recorded so that choosing the back counts as a change. The back is done first,
  // which leaves the front as the selected side.
  s.matSide = frontSide;
  rglSetMaterialSide(backSide);
  setMaterials(black, white, black, 0.0f, black);
  rglSetMaterialSide(frontSide);
  setMaterials(black, white, black, 0.0f, black);

  // Alignment 1 means rows without padding: a row of 3 RGB pixels takes 9 bytes, where OpenGL's
  // initial alignment of 4 would step 12.
  ogl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  ogl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  ogl::ClearStencil(0);

  // Write mask, comparison and operations are each recorded with values that differ from the ones
  // set, in all their parts.
  s.stencilGlobalMask = 1;
  rglSetStencilMask(0xFFFFFFFFu);
  s.stencilFunc = neverFunc;
  s.stencilRef = 1;
  s.stencilMask = 0;
  rglSetStencilFunc(alwaysFunc, 0, 0xFFFFFFFFu);
  s.stencilFail = s.stencilZFail = s.stencilZPass = zeroOp;
  rglSetStencilOp(keepOp, keepOp, keepOp);

  // Every field differs from the parameters set next, the colour included, so no comparison of a
  // single field could find them equal.
  s.fog = FogParam{expFog, 1, 1, 1, vector4{0, 0, 0, 1}};
  rglSetFog(FogParam{linearFog, 0, 0, 0, vector4{1, 1, 1, 1}});

  // The viewport has no fixed default; the one OpenGL holds now is read and passed to the setter.
  // The zeros stand if the query writes nothing.
  GLint viewport[4] = {0, 0, 0, 0};
  ogl::GetIntegerv(GL_VIEWPORT, viewport);
  rglSetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Calls OpenGL directly for most values, because a caching setter would see that the record
// already holds them and do nothing. The map functions turn the renderer's enumerators into
// OpenGL's.
void rglReapplyState() {
  glState& s = rglState;
  ogl::ClearColor(s.clearColour.x, s.clearColour.y, s.clearColour.z, s.clearColour.w);
  ogl::ClearDepth(s.clearDepth);
  ogl::ClearStencil(static_cast<GLint>(s.clearStencil));
  ogl::MatrixMode(mapMatrixMode(s.matrixMode));
  ogl::DepthMask(s.depthWrite);
  ogl::ColorMask(s.colourWrite[0], s.colourWrite[1], s.colourWrite[2], s.colourWrite[3]);
  ogl::DepthFunc(mapFunc(s.depthFunc));
  ogl::BlendFunc(mapBlend(s.srcBlend), mapBlend(s.destBlend));
  ogl::AlphaFunc(mapFunc(s.alphaFunc), s.alphaRef);

  // The record describes four units, so a card that reports 8 is still handled as 4; a card with 2
  // gets only those 2.
  const unsigned int units = s.numTextureUnits < 4 ? s.numTextureUnits : 4;
  if (rglCan[eCanMultiTexture]) {
    for (unsigned int u = 0; u < units; ++u) {
      // Selects the unit behind the record's back, so activeTextureUnit still names the unit to
      // return to after the loop.
      ogl::ActiveTexture(GL_TEXTURE0 + u);
      ogl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
                   static_cast<GLint>(mapTextureMode(s.unit[u].textureMode)));
      // A texture is bound only where one of the unit's three texture switches is recorded on.
      if (rglGetCap(BooleanCap(texture0Cap + u)) || rglGetCap(BooleanCap(cubeMap0Cap + u)) ||
          rglGetCap(BooleanCap(texture3D0Cap + u)))
        ogl::BindTexture(s.unit[u].glTextureTarget, static_cast<GLuint>(s.unit[u].boundTexture));
    }
    // Brings OpenGL back to the unit the record names; otherwise later per-unit calls would reach
    // the last unit of the loop.
    ogl::ActiveTexture(GL_TEXTURE0 + s.activeTextureUnit);
  } else {
    // With a single unit there is nothing to select, so ActiveTexture is not called, and unit 0 is
    // bound whatever its switches say.
    ogl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
                 static_cast<GLint>(mapTextureMode(s.unit[0].textureMode)));
    ogl::BindTexture(s.unit[0].glTextureTarget, static_cast<GLuint>(s.unit[0].boundTexture));
    if (rglCan[eCanTextureBias])
      ogl::TexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, s.unit[0].textureBias);
  }

  // OpenGL numbers its lights consecutively from GL_LIGHT0, so the index in the record gives the
  // light.
  for (int i = 0; i < 8; ++i) {
    if (s.light[i])
      ogl::Enable(GL_LIGHT0 + i);
    else
      ogl::Disable(GL_LIGHT0 + i);
  }
  // OpenGL reads four floats from this address, which relies on x, y, z and w lying next to each
  // other in vector4. The material calls below do the same.
  ogl::Color4fv(&s.vertexColour.x);

  // Index 0 of the material arrays is the front and index 1 the back, so this order must match the
  // record.
  const GLenum faces[2] = {GL_FRONT, GL_BACK};
  for (int side = 0; side < 2; ++side) {
    ogl::Materialfv(faces[side], GL_AMBIENT, &s.matAmbient[side].x);
    ogl::Materialfv(faces[side], GL_DIFFUSE, &s.matDiffuse[side].x);
    ogl::Materialfv(faces[side], GL_SPECULAR, &s.matSpecular[side].x);
  }
  for (int side = 0; side < 2; ++side) ogl::Materialf(faces[side], GL_SHININESS, s.matShininess[side]);
  for (int side = 0; side < 2; ++side) ogl::Materialfv(faces[side], GL_EMISSION, &s.matEmission[side].x);

  ogl::PolygonMode(GL_FRONT_AND_BACK, mapPolygonMode(s.polyFill));
  if (rglCan[eCanLineWidth]) ogl::LineWidth(s.lineWidth);
  if (rglCan[eCanPointSize]) ogl::PointSize(s.pointSize);
  ogl::CullFace(mapCullMode(s.cullMode));
  ogl::LightModeli(GL_LIGHT_MODEL_TWO_SIDE, s.twoSidedLighting ? 1 : 0);

  ogl::StencilMask(s.stencilGlobalMask);
  ogl::StencilFunc(mapFunc(s.stencilFunc), static_cast<GLint>(s.stencilRef), s.stencilMask);
  ogl::StencilOp(mapOp(s.stencilFail), mapOp(s.stencilZFail), mapOp(s.stencilZPass));
  ogl::Viewport(s.viewX, s.viewY, s.viewWidth, s.viewHeight);

  // Each switch toggled and put back issues its enable and disable and keeps the record.
  auto unitSwitch = [&](unsigned int cap, unsigned int first) {
    // True for a per-unit switch whose unit is not there: with 2 units, texture0Cap + 2 gives 2
    // and is skipped, while texture0Cap + 1 is kept. Testing cap >= first beforehand keeps the
    // unsigned subtraction from wrapping.
    return cap >= first && cap < first + 4 && cap - first >= units;
  };
  for (unsigned int cap = 1; cap <= 75; ++cap) {
    if (cap == multisampleCap) continue;
    if (unitSwitch(cap, texture0Cap) || unitSwitch(cap, cubeMap0Cap) ||
        unitSwitch(cap, texture3D0Cap))
      continue;
    // Numbers in the range that are no switch are dropped here, which also keeps rglGetCap from
    // reporting them as unknown. Gouraud is let through by name, as it has no table entry.
    if (cap != gouraudCap && !rglIsSwitch(cap)) continue;
    const bool on = rglGetCap(BooleanCap(cap));
    // Setting the recorded value straight away would be skipped as unchanged. Going to the
    // opposite first makes both calls count, and the second leaves the switch as recorded. A
    // switch whose feature is missing is refused both times.
    rglSetCap(cap, !on);
    rglSetCap(cap, on);
  }
}

void rglCaptureState(glState* out) {
  // Copies the whole record, so later changes to rglState do not show in the copy.
  if (out != nullptr) *out = rglState;
}

namespace {

// Pairs an enumerator's value with its spelling for the dump.
struct EnumName {
  unsigned int value;
  const char* name;
};

// Takes value and text from the same token, so the printed name cannot differ from the enumerator.
// An enumerator missing from its table is printed as ERROR, so new ones must be added here.
#define VR2_NAME(x) {x, #x}
const EnumName matrixModes[] = {VR2_NAME(modelviewMatrix), VR2_NAME(projectionMatrix),
                                VR2_NAME(textureMatrix)};
const EnumName blendFuncs[] = {
    VR2_NAME(zeroBlend),         VR2_NAME(oneBlend),          VR2_NAME(destcolourBlend),
    VR2_NAME(invdestcolourBlend), VR2_NAME(srcalphaBlend),     VR2_NAME(invsrcalphaBlend),
    VR2_NAME(destalphaBlend),    VR2_NAME(invdestalphaBlend), VR2_NAME(srccolourBlend),
    VR2_NAME(invsrccolourBlend), VR2_NAME(noneBlend)};
const EnumName comparisonFuncs[] = {
    VR2_NAME(neverFunc),    VR2_NAME(lessFunc),     VR2_NAME(equalFunc),
    VR2_NAME(lessEqualFunc), VR2_NAME(greaterFunc),  VR2_NAME(notEqualFunc),
    VR2_NAME(greaterEqualFunc), VR2_NAME(alwaysFunc)};
const EnumName textureTargets[] = {
    VR2_NAME(texture1DTarget), VR2_NAME(texture2DTarget), VR2_NAME(texture3DTarget),
    VR2_NAME(textureCubeTarget), VR2_NAME(textureCubePosX), VR2_NAME(textureCubeNegX),
    VR2_NAME(textureCubePosY), VR2_NAME(textureCubeNegY), VR2_NAME(textureCubePosZ),
    VR2_NAME(textureCubeNegZ)};
const EnumName texgenModes[] = {VR2_NAME(noneGen),         VR2_NAME(objectLinearGen),
                                VR2_NAME(eyeLinearGen),    VR2_NAME(sphereMapGen),
                                VR2_NAME(reflectionMapGen), VR2_NAME(normalMapGen)};
const EnumName textureModes[] = {VR2_NAME(replaceMode), VR2_NAME(modulateMode),
                                 VR2_NAME(blendMode),   VR2_NAME(decalMode),
                                 VR2_NAME(addMode),     VR2_NAME(combineMode)};
const EnumName polyfillModes[] = {VR2_NAME(lineFill), VR2_NAME(solidFill)};
const EnumName cullModes[] = {VR2_NAME(frontCull), VR2_NAME(backCull),
                              VR2_NAME(frontandbackCull), VR2_NAME(noneCull)};
const EnumName stencilOps[] = {VR2_NAME(keepOp),      VR2_NAME(zeroOp),
                               VR2_NAME(replaceOp),   VR2_NAME(incrementOp),
                               VR2_NAME(decrementOp), VR2_NAME(invertOp)};
const EnumName fogTypes[] = {VR2_NAME(linearFog), VR2_NAME(expFog), VR2_NAME(exp2Fog)};
#undef VR2_NAME

// Writes one labelled line per value to a file it borrows; it neither opens nor closes it.
class Dump {
 public:
  explicit Dump(FILE* file) : file_(file) {}

  void vec(const char* label, const vector4& v) {
    std::fprintf(file_, "%s (%g %g %g %g)\n", label, v.x, v.y, v.z, v.w);
  }
  // %g keeps six significant digits, so 0.1234567 is printed as 0.123457.
  void real(const char* label, double v) { std::fprintf(file_, "%s (%g)\n", label, v); }
  // The wide parameter accepts signed and unsigned fields alike, but the value is printed as an
  // int: the default stencil mask 0xFFFFFFFF appears as -1.
  void integer(const char* label, long long v) {
    std::fprintf(file_, "%s (%d)\n", label, static_cast<int>(v));
  }
  void boolean(const char* label, bool v) {
    std::fprintf(file_, "%s (%s)\n", label, v ? "true" : "false");
  }
  // The table's length is deduced from the array, so no end mark is needed. The first entry with
  // the value wins.
  template <size_t N>
  void name(const char* label, unsigned int value, const EnumName (&table)[N]) {
    for (const EnumName& entry : table) {
      if (entry.value == value) {
        std::fprintf(file_, "%s : %s\n", label, entry.name);
        return;
      }
    }
    std::fprintf(file_, "%s : ERROR\n", label);
  }

 private:
  FILE* file_;
};

// Labels with an index, formatted into a bounded buffer.
struct Label {
  // Longer labels are cut off by snprintf, not written past the end. The text lives inside the
  // object, so a temporary Label lasts until the Dump call it is passed to has returned.
  char text[64];
  Label(const char* format, int a) { std::snprintf(text, sizeof text, format, a); }
  Label(const char* format, int a, int b) { std::snprintf(text, sizeof text, format, a, b); }
  operator const char*() const { return text; }
};

}  // namespace

void rglDumpState(const char* label, FILE* file) {
  // A null file is the one case that returns early, before the global is set; past this point the
  // function runs through to the line that clears it.
  if (file == nullptr) return;
  g_stateDumpFile = file;
  const glState& s = rglState;
  Dump d(file);
  if (label != nullptr)
    std::fprintf(file, ">>>>>>>> State Dump '%s' >>>>>>>>\n", label);
  else
    std::fprintf(file, ">>>>>>>> State Dump >>>>>>>>\n");
  d.vec("clearColour", s.clearColour);
  d.real("clearDepth", s.clearDepth);
  // Only tells whether the value is nonzero; the value itself is not printed.
  d.boolean("clearStencil!=0", s.clearStencil != 0);
  d.name("matrixMode", s.matrixMode, matrixModes);
  d.boolean("depthWrite", s.depthWrite);
  d.boolean("colourWrite.r", s.colourWrite[0]);
  d.boolean("colourWrite.g", s.colourWrite[1]);
  d.boolean("colourWrite.b", s.colourWrite[2]);
  d.boolean("colourWrite.a", s.colourWrite[3]);
  d.name("depthFunc", s.depthFunc, comparisonFuncs);
  d.name("srcBlend", s.srcBlend, blendFuncs);
  d.name("destBlend", s.destBlend, blendFuncs);
  d.name("alphaFunc", s.alphaFunc, comparisonFuncs);
  d.real("alphaRef", s.alphaRef);
  d.integer("activeTextureUnit", s.activeTextureUnit);
  d.integer("activeClientTextureUnit", s.activeClientTextureUnit);
  d.integer("numTextureUnits", s.numTextureUnits);
  // The label is printed literally with [i], so the unit has to be read from the order: three
  // lines for unit 0, then three for unit 1, and so on.
  for (const glTextureUnitState& unit : s.unit) {
    d.name("textureTarget[i]", unit.textureTarget, textureTargets);
    d.name("glTextureTarget[i]", unit.glTextureTarget, textureTargets);
    d.name("glSpecificTextureTarget[i]", unit.glSpecificTextureTarget, textureTargets);
  }
  // From here on the output is grouped by field, with all units of one field before the next
  // field.
  for (int u = 0; u < 4; ++u)
    for (int c = 0; c < 4; ++c) d.name(Label("texgenMode[%d][%d]", u, c), s.unit[u].texgenMode[c], texgenModes);
  for (int u = 0; u < 4; ++u) d.name(Label("textureMode[%d]", u), s.unit[u].textureMode, textureModes);
  for (int u = 0; u < 4; ++u) d.integer(Label("boundTexture[%d]", u), s.unit[u].boundTexture);
  for (int u = 0; u < 4; ++u) d.real(Label("textureBias[%d]", u), s.unit[u].textureBias);
  d.real("maxTextureBias", s.maxTextureBias);
  for (int i = 0; i < 8; ++i) d.boolean(Label("light[%d]", i), s.light[i]);
  d.vec("vertexColour", s.vertexColour);
  for (int i = 0; i < 2; ++i) {
    d.vec(Label("matAmbient[%d]", i), s.matAmbient[i]);
    d.vec(Label("matDiffuse[%d]", i), s.matDiffuse[i]);
    d.vec(Label("matSpecular[%d]", i), s.matSpecular[i]);
    d.real(Label("matShininess[%d]", i), s.matShininess[i]);
    d.vec(Label("matEmission[%d]", i), s.matEmission[i]);
  }
  d.integer("matSide", s.matSide);
  d.boolean("inList", s.inList);
  d.name("polyFill", s.polyFill, polyfillModes);
  d.real("lineWidth", s.lineWidth);
  d.real("pointSize", s.pointSize);
  d.name("cullMode", s.cullMode, cullModes);
  d.boolean("twoSidedLighting", s.twoSidedLighting);
  // Also printed with a literal [i]; the order of the lines gives the index.
  for (const vector4& colour : s.combineColour) d.vec("combineColour[i]", colour);
  d.real("textureQuality", s.textureQuality);
  d.integer("stencilGlobalMask", s.stencilGlobalMask);
  d.name("stencilFunc", s.stencilFunc, comparisonFuncs);
  d.integer("stencilRef", s.stencilRef);
  d.integer("stencilMask", s.stencilMask);
  d.name("stencilFail", s.stencilFail, stencilOps);
  d.name("stencilZFail", s.stencilZFail, stencilOps);
  d.name("stencilZPass", s.stencilZPass, stencilOps);
  d.name("fogType", s.fog.fogType, fogTypes);
  d.real("fogStart", s.fog.fogStart);
  d.real("fogEnd", s.fog.fogEnd);
  d.real("fogDensity", s.fog.fogDensity);
  d.vec("fogColour", s.fog.fogColour);
  d.integer("viewX", s.viewX);
  d.integer("viewY", s.viewY);
  d.integer("viewWidth", s.viewWidth);
  d.integer("viewHeight", s.viewHeight);
  // Read straight from the record, not through rglGetCap, so the recorded value is shown whatever
  // the feature flag says.
  const glCapState& c = s.cap;
  d.boolean("cap.depthbuffer", c.depthbuffer);
  d.boolean("cap.dither", c.dither);
  d.boolean("cap.cull", c.cull);
  d.boolean("cap.lighting", c.lighting);
  d.boolean("cap.gouraud", c.gouraud);
  d.boolean("cap.blend", c.blend);
  d.boolean("cap.alphatest", c.alphatest);
  for (int u = 0; u < 4; ++u) d.boolean(Label("cap.texture[%d]", u), c.texture[u]);
  for (int u = 0; u < 4; ++u) d.boolean(Label("cap.cubeMap[%d]", u), c.cubeMap[u]);
  for (int u = 0; u < 4; ++u) d.boolean(Label("cap.texture3D[%d]", u), c.texture3D[u]);
  d.boolean("cap.linesmooth", c.linesmooth);
  d.boolean("cap.pointsmooth", c.pointsmooth);
  d.boolean("cap.polygonsmooth", c.polygonsmooth);
  d.boolean("cap.stencil", c.stencil);
  d.boolean("cap.normalize", c.normalize);
  d.boolean("cap.rescaleNormal", c.rescaleNormal);
  d.boolean("cap.colourMaterial", c.colourMaterial);
  d.boolean("cap.fog", c.fog);
  for (int i = 0; i < 4; ++i) d.boolean(Label("cap.texgen[%d]", i), c.texgen[i]);
  d.boolean("cap.offsetFill", c.offsetFill);
  d.boolean("cap.offsetLine", c.offsetLine);
  d.boolean("cap.offsetPoint", c.offsetPoint);
  d.boolean("cap.registerCombiner", c.registerCombiner);
  d.boolean("cap.separateSpecular", c.separateSpecular);
  d.boolean("cap.combineTexture", c.combineTexture);
  d.boolean("cap.registerCombiner2", c.registerCombiner2);
  d.boolean("cap.vertexProgram", c.vertexProgram);
  for (int i = 0; i < 6; ++i) d.boolean(Label("cap.clipPlane[%d]", i), c.clipPlane[i]);
  d.boolean("cap.scissor", c.scissor);
  d.boolean("cap.multisample", c.multisample);
  // The closing line repeats the label, so several dumps in one file can be told apart.
  if (label != nullptr)
    std::fprintf(file, "<<<<<<<< State Dump '%s' <<<<<<<<\n", label);
  else
    std::fprintf(file, "<<<<<<<< State Dump <<<<<<<<\n");
  g_stateDumpFile = nullptr;
}
