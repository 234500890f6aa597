/*
 * Draws an animated, blurred textured plane, builds cube map textures from six Targa files and
 * converts colours between RGB and HLS. The plane is drawn once for each pass of a state block, or
 * once with the current state when there is no block, and each drawing stacks many faint quads
 * with slightly shifted texture coordinates. Cube map creation gives back a complete texture or
 * null, never one with some faces loaded. The colour conversions keep no state and use a scale of
 * 0 to 1 for all components, apart from a hue of -1 that marks greys.
 */
#include "render/hyperspace.h"

#include <algorithm>

#include "core/filepath.h"
#include "render/image.h"
#include "render/rndtable.h"
#include "render/stateblock.h"
#include "render/texregistry.h"
#include "render/texture.h"

// Draws (2 * countX + 1) * (2 * countY + 1) copies of one quad in the same place. The texture is
// taken as a sheet of cells by cells frames, and the texture matrix picks the cell so the quads
// can use plain 0 to 1 coordinates.
void _actualDrawHyperspacePlane(rndTable* gl, const vector2& halfSize, const matrix4& transform, unsigned int countX,
                                unsigned int countY, unsigned int frame, unsigned int cells) {
  // Counts of 0 would divide the offsets by zero.
  countX = std::max(countX, 1u);
  countY = std::max(countY, 1u);
  // Zero cells would break both the division below and the remainder that finds the column.
  cells = std::max(cells, 1u);
  const float c = 1.0f / static_cast<float>(cells);
  // Frames run along a row first. With cells 4, frame 6 gives row 1 and column 2, so the cell
  // starts at (0.5, 0.25) and is 0.25 wide. The frame is not wrapped here: frame 16 would give row
  // 4, an offset of 1.0.
  const auto row = static_cast<float>(frame / cells), column = static_cast<float>(frame % cells);
  gl->setMatrixMode(textureMatrix);
  gl->pushMatrix();
  // Translation is multiplied in before the scale, so a coordinate is scaled first and then moved:
  // u = 1 in column 2 of 4 becomes 0.25 + 0.5 = 0.75. In the other order the offset itself would
  // be shrunk.
  gl->multTranslate(c * column, c * row, 0.0f);
  gl->multScale(c, c, c);
  gl->setMatrixMode(modelviewMatrix);
  gl->pushMatrix();
  gl->multMatrix(transform);
  // Kept so the caller's vertex colour can be put back at the end.
  const vector4 colour = gl->getVertexColour();
  const float nx = static_cast<float>(2 * countX + 1), ny = static_cast<float>(2 * countY + 1);
  // White with an alpha share for each layer, so the alphas of all copies add up to 1. Counts of 1
  // and 1 give 3 * 3 = 9 layers of 1/9 each. How the layers combine depends on the blending set by
  // the caller.
  gl->setVertexColour(vector4{1.0f, 1.0f, 1.0f, 1.0f / (nx * ny)});
  gl->rawPrimitive(true, quadList);
  const float hx = halfSize.x, hy = halfSize.y;
  // Signed copies are needed: negating the unsigned counts in the loops would wrap to huge values.
  const int cx = static_cast<int>(countX), cy = static_cast<int>(countY);
  for (int i = -cx; i <= cx; ++i) {
    for (int j = -cy; j <= cy; ++j) {
      // The largest shift is 0.05 / nx, whatever the count. For countX 1 the steps are -0.0167, 0
      // and 0.0167; for countX 2, nx is 5 and they run from -0.01 to 0.01 in steps of 0.005. More
      // layers thus mean a tighter, smoother spread.
      const float du = 0.05f / nx * static_cast<float>(i) / static_cast<float>(countX);
      const float dv = 0.05f / ny * static_cast<float>(j) / static_cast<float>(countY);
      // The upper edge of the quad takes the larger v, and all four corners share one shift, so
      // the picture moves without being stretched.
      gl->rawUVv(vector2{du, dv + 1.0f});
      gl->rawVertexv(vector3{-hx, hy, 0.0f});
      gl->rawUVv(vector2{du + 1.0f, dv + 1.0f});
      gl->rawVertexv(vector3{hx, hy, 0.0f});
      gl->rawUVv(vector2{du + 1.0f, dv});
      gl->rawVertexv(vector3{hx, -hy, 0.0f});
      gl->rawUVv(vector2{du, dv});
      gl->rawVertexv(vector3{-hx, -hy, 0.0f});
    }
  }
  gl->rawPrimitive(false, quadList);
  // Each pop acts on the stack of the current matrix mode. Modelview is still current here, so it
  // is popped before switching to the texture matrix; swapping the steps would unbalance both
  // stacks.
  gl->popMatrix();
  gl->setMatrixMode(textureMatrix);
  gl->popMatrix();
  // Leaves modelview current, whatever mode the caller had selected before.
  gl->setMatrixMode(modelviewMatrix);
  gl->setVertexColour(colour);
}

void drawHyperspacePlane(rndTable* gl, CompoundStateBlock* block, const vector2& halfSize, const matrix4& transform,
                         unsigned int countX, unsigned int countY, unsigned int frame, unsigned int cells) {
  // Without a block no state is touched here, so the blending stays as the caller set it, unlike
  // the path below.
  if (block == nullptr) {
    _actualDrawHyperspacePlane(gl, halfSize, transform, countX, countY, frame, cells);
    return;
  }
  for (uint32_t i = 0; i < block->getNumBlocks(); ++i) {
    // Each pass is bracketed by its block and its inverse block, so state from one pass does not
    // leak into the next. Either may be null, in which case that step is skipped but the plane is
    // still drawn.
    if (auto pass = block->getBlock(i)) pass->execute();
    _actualDrawHyperspacePlane(gl, halfSize, transform, countX, countY, frame, cells);
    if (auto inverse = block->getInvBlock(i)) inverse->execute();
  }
  // Source one and destination zero amount to plain overwriting, so later drawing does not inherit
  // the blending of the last pass. This runs even for a block with no passes.
  gl->setSrcBlend(oneBlend);
  gl->setDestBlend(zeroBlend);
}

// The six names must follow the order of the face targets that start at textureCubePosX. On
// success the caller receives the texture from the registry; on failure the half-filled one is
// handed back to the registry.
Texture* Cubemap::createTexture(rndTable* gl, const char* const names[6]) {
  const TextureTarget previous = gl->getTextureTarget();
  TextureRegistry* registry = TextureRegistry::instance();
  // A generated name is used, so two cube maps made from the same files are separate textures.
  Texture* texture = registry->createBlank(registry->genTextureName().c_str(), textureCubeTarget, true, "def");
  if (texture == nullptr) return nullptr;
  int loaded = 0;
  for (int j = 0; j < 6; ++j) {
    ByteStreamProxy stream = FilePath::OpenStream(names[j], SM_Read);
    std::unique_ptr<ImageTGA> image = stream ? imageReadTarga(*stream) : nullptr;
    // A file that cannot be opened and an image that cannot be read end in the same way: one bad
    // face makes the whole cube map useless, so the remaining files are not tried.
    if (!image) break;
    // Relies on the six face targets being consecutive enumerators, so j = 0 to 5 covers them in
    // turn. The texture is aimed at one face only for the upload that follows.
    texture->setTarget(static_cast<TextureTarget>(textureCubePosX + j));
    // Edge clamping keeps filtering at a face's border from blending in texels from its opposite
    // edge.
    texture->setTexture(rgba32, 0, image->width, image->height, 0, image->pixels.data(), linearFilter, 0,
                        clampToEdgeWrap);
    ++loaded;
  }
  // Done before the success check, so a finished texture is returned aimed at the whole cube and
  // not at the last face loaded.
  texture->setTarget(textureCubeTarget);
  gl->setTextureTarget(previous);
  if (loaded == 6) return texture;
  registry->releaseTexture(texture);
  return nullptr;
}

// Turns cube mapping and reflection texture coordinates on or off together; call it again with the
// same index and enable false to undo it. It does not select a texture unit itself, and the
// texture argument is not used.
void Cubemap::eyespaceRenderSetup(rndTable* gl, unsigned int index, Texture*, bool enable) {
  gl->setCap(cubeMap0Cap + index, enable);
  // Three coordinates are generated because a cube map is looked up by a direction, not by a point
  // on a plane. The mode is also set when disabling, which has no effect on drawing while
  // generation is off.
  for (unsigned int coord = 0; coord < 3; ++coord) {
    gl->setTexgenMode(coord, reflectionMapGen);
    gl->setCap(texgenSCap + coord, enable);
  }
}

namespace {
constexpr float kThird = 0.33333334f, kSixth = 0.16666667f, kTwoThirds = 0.6666667f;

// Gives one colour channel from its position x on the hue circle: rising from m1 to m2 over the
// first sixth, level at m2 up to a half, falling back by two thirds, then level at m1. Only one
// turn is added or taken away, so x must lie between -1 and 2.
float hlsValue(float m1, float m2, float x) {
  if (x > 1.0f)
    x -= 1.0f;
  else if (x < 0.0f)
    x += 1.0f;
  if (x < kSixth) return m1 + (m2 - m1) * x / kSixth;
  if (x < 0.5f) return m2;
  // The fall mirrors the rise: at x = 0.5 the factor is (2/3 - 1/2) / (1/6) = 1, which meets the
  // level part at m2, and at two thirds it reaches 0.
  if (x < kTwoThirds) return m1 + (m2 - m1) * (kTwoThirds - x) / kSixth;
  return m1;
}
}  // namespace

// Expects h, l and s from 0 to 1, where h is a fraction of a full turn. m2 is the largest channel
// value and m1 the smallest, placed evenly around l.
void HLSConversion::HLSToRGB(float h, float l, float s, float& r, float& g, float& b) {
  const float m2 = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  // Greys leave before the hue is read, which is what lets the -1 from RGBToHLS come back through
  // here unharmed.
  if (s == 0.0f) {
    r = g = b = l;
    return;
  }
  const float m1 = 2.0f * l - m2;
  // The channels sit a third of a turn apart. For h 0, l 0.5, s 1, m2 is 1 and m1 is 0: red is
  // read at 1/3 and gives 1, green at 0 gives 0, and blue at -1/3 wraps to 2/3 and gives about 0,
  // which is pure red.
  r = hlsValue(m1, m2, h + kThird);
  g = hlsValue(m1, m2, h);
  b = hlsValue(m1, m2, h - kThird);
}

// The inverse of HLSToRGB for channels from 0 to 1; larger values can make the divisor of the
// saturation zero or negative.
void HLSConversion::RGBToHLS(float r, float g, float b, float& h, float& l, float& s) {
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2.0f;
  // Equal channels have no hue, and dividing by their difference of 0 must be avoided, so hue gets
  // the marker -1. Test for it before doing arithmetic on the hue.
  if (mx == mn) {
    s = 0.0f;
    h = -1.0f;
    return;
  }
  const float d = mx - mn;
  // Scales the spread by the widest one possible at this lightness, so s reaches 1 at the edge of
  // the range. For (0.5, 0, 0), l is 0.25 and s is 0.5 / 0.5 = 1.
  s = l < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
  // Exact comparison is sound because mx is a copy of one of the channels. The hue is counted in
  // sixths of a turn from the strongest channel: red at 0, green at 2, blue at 4.
  if (r == mx)
    h = (g - b) / d;
  else if (g == mx)
    h = 2.0f + (b - r) / d;
  else
    h = 4.0f + (r - g) / d;
  // Turns sixths into a fraction of a turn. For (1, 0, 0.5) the red case gives -0.5, then -0.083,
  // and adding one turn makes 0.917; only the red case can come out negative.
  h /= 6.0f;
  if (h < 0.0f) h += 1.0f;
}
