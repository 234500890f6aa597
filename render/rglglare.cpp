/*
 * Adds a glow to the finished picture: it copies the screen into a texture, keeps the bright
 * parts, blurs them through ever smaller levels and blends the smallest ones back over the
 * picture. rglInitializeGlare makes the textures, rglRenderGlare chooses between this chain and
 * one plain brightening quad, and rglFinalizeGlare deletes the textures; they share glareParams,
 * so drawing needs the set-up first. The levels are drawn in a corner of the screen itself and
 * copied out, so the picture has to be redrawn afterwards. OpenGL is called directly, past the
 * render-state record, and resendRecord ends the drawing by bringing both together again.
 */
#include "render/rglglare.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "render/gldispatch.h"
#include "render/rglcaps.h"
#include "render/rglmatrix.h"
#include "render/rglstate.h"
#include "render/rndtable.h"

// A baseTexture and a levelCount of 0 together mean that no textures exist.
GlareParams glareParams;

// Register-combiner pass-throughs: one extension call each (a context without the extension
// refuses it through the error text).
void rglCombinerParameteri(unsigned int pname, unsigned int value) {
  ogl::CombinerParameteriNV(pname, static_cast<GLint>(value));
}
void rglCombinerParameterf(unsigned int pname, float value) { ogl::CombinerParameterfNV(pname, value); }
void rglCombinerParameteriv(unsigned int pname, int const* values) { ogl::CombinerParameterivNV(pname, values); }
void rglCombinerParameterfv(unsigned int pname, float const* values) {
  ogl::CombinerParameterfvNV(pname, values);
  ogl::Flush();
}
void rglCombinerInput(unsigned int stage, unsigned int portion, unsigned int variable, unsigned int input,
                      unsigned int mapping, unsigned int usage) {
  ogl::CombinerInputNV(stage, portion, variable, input, mapping, usage);
}
void rglCombinerOutput(unsigned int stage, unsigned int portion, unsigned int abOutput, unsigned int cdOutput,
                       unsigned int sumOutput, unsigned int scale, unsigned int bias, bool abDot, bool cdDot,
                       bool muxSum) {
  ogl::CombinerOutputNV(stage, portion, abOutput, cdOutput, sumOutput, scale, bias, abDot, cdDot, muxSum);
}
void rglFinalCombinerInput(unsigned int variable, unsigned int input, unsigned int mapping, unsigned int usage) {
  ogl::FinalCombinerInputNV(variable, input, mapping, usage);
}
void rglCombinerStageParameterfv(unsigned int stage, unsigned int pname, float const* values) {
  ogl::CombinerStageParameterfvNV(stage, pname, values);
}
void rglGetCombinerInputParameterfv(CombinerStage stage, unsigned int portion, CombinerVariable variable,
                                    CombinerInputParam pname, float* out) {
  ogl::GetCombinerInputParameterfvNV(stage, portion, variable, pname, out);
}
void rglGetCombinerInputParameteriv(CombinerStage stage, unsigned int portion, CombinerVariable variable,
                                    CombinerInputParam pname, int* out) {
  ogl::GetCombinerInputParameterivNV(stage, portion, variable, pname, out);
}
void rglGetCombinerOutputParameterfv(CombinerStage stage, unsigned int portion, CombinerOutputParam pname,
                                     float* out) {
  ogl::GetCombinerOutputParameterfvNV(stage, portion, pname, out);
}
void rglGetCombinerOutputParameteriv(CombinerStage stage, unsigned int portion, CombinerOutputParam pname,
                                     int* out) {
  ogl::GetCombinerOutputParameterivNV(stage, portion, pname, out);
}
void rglGetFinalCombinerInputParameterfv(CombinerVariable variable, CombinerInputParam pname, float* out) {
  ogl::GetFinalCombinerInputParameterfvNV(variable, pname, out);
}
void rglGetFinalCombinerInputParameteriv(CombinerVariable variable, CombinerInputParam pname, int* out) {
  ogl::GetFinalCombinerInputParameterivNV(variable, pname, out);
}
void rglGetCombinerStageParameterfv(CombinerStage stage, CombinerConstColor pname, float* out) {
  ogl::GetCombinerStageParameterfvNV(stage, pname, out);
}

namespace {

// Must lie within the range of -100 to 100 that rglRenderGlare gives to Ortho, or the quads would
// be clipped away.
constexpr float kDepth = 10.0f;

// Rectangle textures accept any size and are addressed in pixels, while 2D textures are addressed
// from 0 to 1. The size and coordinate choices in rglInitializeGlare follow the same flag.
GLenum glareTarget() { return rglCan[eCanTextureRectangle] ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D; }

// Leaves the new texture bound on the active unit; rglInitializeGlare restores the binding once
// all are made.
unsigned int makeGlareTexture(int width, int height) {
  const GLenum target = glareTarget();
  GLuint name = 0;
  ogl::GenTextures(1, &name);
  ogl::BindTexture(target, name);
  // The null pointer reserves storage without filling it; the pixels come later from
  // CopyTexSubImage2D.
  ogl::TexImage2D(target, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  // The textures have no mipmaps, and the default minifying filter of a 2D texture would need
  // them.
  ogl::TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  ogl::TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  ogl::TexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP);
  ogl::TexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP);
  return name;
}

// 640 gives 1024, 1024 stays 1024 and 0 gives 1. Stopping at 2^30 keeps the result within a
// positive int.
int powerOfTwoAtLeast(unsigned int n) {
  unsigned int p = 1;
  while (p < n && p < (1u << 30)) p <<= 1;
  return static_cast<int>(p);
}

void vertex(float x, float y) {
  const GLfloat v[3] = {x, y, kDepth};
  ogl::Vertex3fv(v);
}

// One corner with the coordinates of unit 1 and unit 0.
void corner(float x, float y, float s1, float t1, float s0, float t0) {
  const GLfloat c1[2] = {s1, t1}, c0[2] = {s0, t0};
  ogl::MultiTexCoord2fv(GL_TEXTURE1, c1);
  ogl::MultiTexCoord2fv(GL_TEXTURE0, c0);
  vertex(x, y);
}

void colour(float c) {
  const GLfloat v[4] = {c, c, c, 1.0f};
  ogl::Color4fv(v);
}

void brighteningPass() {
  const GlareParams& g = glareParams;
  ogl::Enable(GL_BLEND);
  // White times the screen's colour, plus that colour again, doubles the picture: 0.3 becomes 0.6,
  // and 0.7 is clamped to 1.
  ogl::BlendFunc(GL_DST_COLOR, GL_ONE);
  colour(1.0f);
  // The quad must be plain white, since a texture would scale the doubling from pixel to pixel.
  ogl::Disable(GL_TEXTURE_2D);
  ogl::Begin(GL_QUADS);
  vertex(0, 0);
  vertex(static_cast<float>(g.screenWidth), 0);
  vertex(static_cast<float>(g.screenWidth), static_cast<float>(g.screenHeight));
  vertex(0, static_cast<float>(g.screenHeight));
  ogl::End();
  ogl::Disable(GL_BLEND);
}

// Only what is brighter than half passes: max(0, 2 t0 - 1) + max(0, 2 t1 - 1).
void brightPassCombiners() {
  // The expansion turns a sample t into 2t - 1, so 0.75 gives 0.5 and 0.4 gives -0.2. The negative
  // value survives in the spare register and becomes 0 only when the final combiner reads it.
  rglCombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 1);
  rglCombinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_EXPAND_NORMAL_NV, GL_RGB);
  // Zero inverted is 1, so the product of A and B is simply A. D serves C in the same way.
  rglCombinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  rglCombinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_TEXTURE1, GL_EXPAND_NORMAL_NV, GL_RGB);
  rglCombinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  rglCombinerOutput(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_SPARE1_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, false,
                    false, false);
  // The final combiner computes A*B + (1 - A)*C + D. With B at 1 and C at 0 this leaves spare 0
  // plus spare 1.
  rglFinalCombinerInput(GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  rglFinalCombinerInput(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  rglFinalCombinerInput(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  rglFinalCombinerInput(GL_VARIABLE_D_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  ogl::Enable(GL_REGISTER_COMBINERS_NV);
}

// min(1, 2 t0).
void doublingCombiners() {
  // The sample is multiplied by 1, and the output scale then doubles it: 0.3 becomes 0.6.
  rglCombinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 1);
  rglCombinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  rglCombinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  rglCombinerOutput(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_SCALE_BY_TWO_NV, GL_NONE,
                    false, false, false);
  // With A, B and C at zero, only D reaches the screen.
  rglFinalCombinerInput(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  rglFinalCombinerInput(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  rglFinalCombinerInput(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  rglFinalCombinerInput(GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  ogl::Enable(GL_REGISTER_COMBINERS_NV);
}

// Leaves the given unit active, and callers rely on that for the environment or binding call that
// follows.
void bindOn(GLenum unit, unsigned int texture) {
  ogl::ActiveTexture(unit);
  ogl::BindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
}

// Also leaves its unit active, so the order of two calls decides which unit later calls act on.
void setEnv(GLenum unit, GLint mode) {
  ogl::ActiveTexture(unit);
  ogl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

void enable(GLenum target, bool on) {
  if (on)
    ogl::Enable(target);
  else
    ogl::Disable(target);
}

// The effect changes OpenGL behind the record's back; the switches, bindings, unit and
// matrix stack it touched get the record's values again, so the cached setters after it
// stay right.
void resendRecord() {
  const glState& s = rglState;
  enable(GL_DEPTH_TEST, rglGetCap(depthbufferCap));
  ogl::DepthMask(s.depthWrite);
  enable(GL_LIGHTING, rglGetCap(lightingCap));
  enable(GL_BLEND, rglGetCap(blendCap));
  // Without the extension OpenGL does not know this switch and would raise an error.
  if (rglCan[eCanRegisterCombiner]) enable(GL_REGISTER_COMBINERS_NV, rglGetCap(registerCombinerCap));
  // The effect uses units 0 and 1 only, so others need no resending, and a card with one unit is
  // not asked for a second.
  const unsigned int units = s.numTextureUnits < 2 ? s.numTextureUnits : 2;
  for (unsigned int u = 0; u < units; ++u) {
    ogl::ActiveTexture(GL_TEXTURE0 + u);
    // Wireframe drawing is never textured.
    enable(GL_TEXTURE_2D, rglGetCap(BooleanCap(texture0Cap + u)) && s.polyFill != lineFill);
    // A target of 0 means that the record holds no binding for this unit, so there is nothing
    // valid to bind.
    if (s.unit[u].glTextureTarget != 0)
      ogl::BindTexture(s.unit[u].glTextureTarget, static_cast<GLuint>(s.unit[u].boundTexture));
  }
  // The loop leaves its last unit active, so the recorded one is selected after it.
  if (units > 0) ogl::ActiveTexture(GL_TEXTURE0 + s.activeTextureUnit);
  ogl::MatrixMode(mapMatrixMode(s.matrixMode));
}

}  // namespace

// Needs rglCan and the record filled in beforehand: the first decides the kind of texture, the
// second supplies the binding to restore.
void rglInitializeGlare(unsigned int width, unsigned int height) {
  GlareParams& g = glareParams;
  g.screenWidth = static_cast<int>(width);
  g.screenHeight = static_cast<int>(height);
  g.levelCount = GlareParams::kLevels;
  const bool rectangle = rglCan[eCanTextureRectangle];
  // Addressed in pixels, a rectangle texture matches the screen exactly, and its far corner is at
  // width and height.
  if (rectangle) {
    g.textureWidth = g.screenWidth;
    g.textureHeight = g.screenHeight;
    g.sMax = static_cast<float>(width);
    g.tMax = static_cast<float>(height);
  } else {
    // The screen fills only part of a power-of-two texture, and the far corner is that share: 640
    // of 1024 gives 0.625, 480 of 512 gives 0.9375.
    g.textureWidth = powerOfTwoAtLeast(width);
    g.textureHeight = powerOfTwoAtLeast(height);
    g.sMax = static_cast<float>(width) / static_cast<float>(g.textureWidth);
    g.tMax = static_cast<float>(height) / static_cast<float>(g.textureHeight);
  }
  g.baseTexture = makeGlareTexture(g.textureWidth, g.textureHeight);
  for (int j = 0; j < g.levelCount; ++j) {
    // Each level halves the one before, and fractions are cut off: with a width of 800, level 5 is
    // 25 wide and level 6 is 12, from 12.5.
    const double scale = std::ldexp(1.0, -j);
    g.levelWidth[j] = static_cast<int>(g.textureWidth * scale);
    g.levelHeight[j] = static_cast<int>(g.textureHeight * scale);
    // Pixel coordinates shrink with the level, whereas the used share of a 2D texture is the same
    // at each size.
    g.levelSMax[j] = rectangle ? static_cast<float>(g.levelWidth[j]) : g.sMax;
    g.levelTMax[j] = rectangle ? static_cast<float>(g.levelHeight[j]) : g.tMax;
    g.levelTexture[j] = makeGlareTexture(g.levelWidth[j], g.levelHeight[j]);
  }
  // The active unit gets back the binding the record holds for that target.
  const glTextureUnitState& unit = rglState.unit[rglState.activeTextureUnit % 4];
  const GLenum target = glareTarget();
  // If the record's binding belongs to another target, this target gets 0, so no glare texture
  // stays bound to it.
  ogl::BindTexture(target, unit.glTextureTarget == target ? static_cast<GLuint>(unit.boundTexture) : 0);
}

void rglFinalizeGlare() {
  GlareParams& g = glareParams;
  // Nothing to delete before the first attachment or after a finalisation.
  if (g.baseTexture == 0 && g.levelCount == 0) return;
  // The level count tells how many names to delete, so it must be read before the reset below.
  ogl::DeleteTextures(g.levelCount, g.levelTexture);
  ogl::DeleteTextures(1, &g.baseTexture);
  // The reset makes a second call return at the check above instead of deleting the names again.
  g = GlareParams{};
}

// Expects the projection, depth and lighting set-up of rglRenderGlare. It saves the texture
// environment modes itself, because resendRecord does not send them.
void renderGlareRegisterCombiner(float intensity) {
  // The chain below binds rectangle targets and uses pixel coordinates, so without that extension
  // only the plain brightening remains.
  if (!rglCan[eCanTextureRectangle]) {
    brighteningPass();
    return;
  }
  const GlareParams& g = glareParams;
  // e moves the sampling point one texel to either side; m stretches the far edge of the
  // coordinates by one texel.
  const float e = 1.0f, m = 1.0f;
  GLint savedMode[2] = {GL_MODULATE, GL_MODULATE};
  ogl::ActiveTexture(GL_TEXTURE1);
  ogl::GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &savedMode[1]);
  ogl::ActiveTexture(GL_TEXTURE0);
  ogl::GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &savedMode[0]);

  ogl::Enable(GL_TEXTURE_RECTANGLE_ARB);
  ogl::BindTexture(GL_TEXTURE_RECTANGLE_ARB, g.baseTexture);
  // The picture must be saved before the first level is drawn, because the levels overwrite a
  // corner of the screen.
  ogl::CopyTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 0, 0, g.screenWidth, g.screenHeight);
  ogl::Enable(GL_BLEND);
  ogl::BlendFunc(GL_ONE, GL_ONE);
  colour(intensity);

  // Starts at 1, because the saved picture serves as the source of level 1 and levelTexture[0] is
  // not read here.
  for (int j = 1; j < g.levelCount; ++j) {
    const unsigned int source = j == 1 ? g.baseTexture : g.levelTexture[j - 1];
    const float sm = g.levelSMax[j - 1], tm = g.levelTMax[j - 1];
    const float w = static_cast<float>(g.levelWidth[j]), h = static_cast<float>(g.levelHeight[j]);
    // The first quad of a level replaces what is on the screen; the second, with blending on
    // again, adds to it.
    ogl::Disable(GL_BLEND);
    // The threshold is applied once, to the full picture. Applied to later levels it would cut
    // away the dimmed edges of the glow.
    if (j == 1)
      brightPassCombiners();
    else
      ogl::Disable(GL_REGISTER_COMBINERS_NV);
    bindOn(GL_TEXTURE1, source);
    bindOn(GL_TEXTURE0, source);
    // Modulating on unit 0 multiplies its sample by the current colour, so the intensity acts from
    // level 2 on. The combiners of level 1 do not read the colour.
    if (j >= 2) {
      setEnv(GL_TEXTURE1, GL_ADD);
      setEnv(GL_TEXTURE0, GL_MODULATE);
    }
    ogl::Begin(GL_QUADS);
    // This quad shifts the coordinates along s by +e on unit 1 and -e on unit 0, for the
    // horizontal blur.
    corner(0, 0, e, 0, -e, 0);
    corner(w, 0, m + sm + e, 0, m + sm - e, 0);
    corner(w, h, m + sm + e, tm + m, m + sm - e, tm + m);
    corner(0, h, e, tm + m, -e, tm + m);
    ogl::End();
    ogl::Enable(GL_BLEND);
    ogl::Begin(GL_QUADS);
    // The same shift along t, for the vertical blur.
    corner(0, 0, 0, e, 0, -e);
    corner(w, 0, sm + m, e, sm + m, -e);
    corner(w, h, sm + m, m + tm + e, sm + m, m + tm - e);
    corner(0, h, 0, m + tm + e, 0, m + tm - e);
    ogl::End();
    // Unit 0 is active at this point. The level was drawn from the lower left corner, so it is
    // copied from there to become the next level's source.
    ogl::BindTexture(GL_TEXTURE_RECTANGLE_ARB, g.levelTexture[j]);
    ogl::CopyTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 0, 0, g.levelWidth[j], g.levelHeight[j]);
  }

  const float tw = static_cast<float>(g.textureWidth), th = static_cast<float>(g.textureHeight);
  ogl::Disable(GL_BLEND);
  colour(1.0f);
  ogl::BindTexture(GL_TEXTURE_RECTANGLE_ARB, g.baseTexture);
  // Redraws the saved picture over the whole screen, doubled, which also removes the traces of the
  // levels.
  doublingCombiners();
  ogl::Begin(GL_QUADS);
  corner(0, 0, 0, 0, 0, 0);
  corner(tw, 0, g.sMax, 0, g.sMax, 0);
  corner(tw, th, g.sMax, g.tMax, g.sMax, g.tMax);
  corner(0, th, 0, g.tMax, 0, g.tMax);
  ogl::End();

  ogl::Disable(GL_REGISTER_COMBINERS_NV);
  ogl::Enable(GL_BLEND);
  ogl::BlendFunc(GL_ONE, GL_ONE);
  // Uses levels 4 and 5, then 6 and 7, so there must be at least eight levels. Levels 1 to 3 serve
  // only to feed the chain. Each small texture is stretched over the whole screen, which softens
  // it further.
  for (int first : {4, 6}) {
    const int second = first + 1;
    bindOn(GL_TEXTURE1, g.levelTexture[second]);
    ogl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    bindOn(GL_TEXTURE0, g.levelTexture[first]);
    ogl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const float s0 = g.levelSMax[first], t0 = g.levelTMax[first];
    const float s1 = g.levelSMax[second], t1 = g.levelTMax[second];
    ogl::Begin(GL_QUADS);
    corner(0, 0, 0, 0, 0, 0);
    corner(tw, 0, s1, 0, s0, 0);
    corner(tw, th, s1, t1, s0, t0);
    corner(0, th, 0, t1, 0, t0);
    ogl::End();
  }

  ogl::Disable(GL_TEXTURE_RECTANGLE_ARB);
  ogl::Disable(GL_BLEND);
  // resendRecord sends the blend switch but not the blend function, so the function is restored
  // here.
  ogl::BlendFunc(mapBlend(rglState.srcBlend), mapBlend(rglState.destBlend));
  ogl::ActiveTexture(GL_TEXTURE1);
  ogl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, savedMode[1]);
  // Texturing is left off on both units; resendRecord turns it on again where the record asks for
  // it.
  ogl::Disable(GL_TEXTURE_2D);
  ogl::ActiveTexture(GL_TEXTURE0);
  ogl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, savedMode[0]);
  ogl::Disable(GL_TEXTURE_2D);
}

void rglRenderGlare(float intensity) {
  const GlareParams& g = glareParams;
  // Both matrices are pushed and later popped, so the caller's transformations survive the
  // drawing.
  ogl::MatrixMode(GL_MODELVIEW);
  ogl::PushMatrix();
  ogl::LoadIdentity();
  ogl::MatrixMode(GL_PROJECTION);
  ogl::PushMatrix();
  ogl::LoadIdentity();
  // The quads must cover every pixel in their own colour and leave the depth buffer as it is.
  ogl::Disable(GL_DEPTH_TEST);
  ogl::DepthMask(GL_FALSE);
  ogl::Disable(GL_LIGHTING);
  // One unit equals one pixel with the origin at the lower left, so sizes in pixels serve directly
  // as corners.
  ogl::Ortho(0, g.screenWidth, 0, g.screenHeight, -100, 100);
  // Both ways double the picture's brightness, so dropping to a tiny intensity loses the glow
  // without darkening the screen.
  if (intensity < 0.001f || !rglCan[eCanRegisterCombiner])
    brighteningPass();
  else
    renderGlareRegisterCombiner(intensity);
  // A pop acts on the selected stack, so each one needs its mode set first.
  ogl::MatrixMode(GL_PROJECTION);
  ogl::PopMatrix();
  ogl::MatrixMode(GL_MODELVIEW);
  ogl::PopMatrix();
  ogl::Enable(GL_DEPTH_TEST);
  ogl::DepthMask(GL_TRUE);
  // Comes last, because the switches just above are turned on whatever the record says; this
  // corrects them.
  resendRecord();
}
