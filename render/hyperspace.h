#pragma once
// Small drawing services of the render library: the hyperspace plane (a softened image of one
// cell of an animated texture atlas), cube-map textures from six image files with their
// eye-space texture-coordinate set-up, and colour conversion between RGB and hue, lightness
// and saturation. A cube-map face that cannot be read fails that texture (null); nothing
// else reports errors. Main thread only.

#include "core/math/matrix.h"
#include "core/math/vector.h"

struct rndTable;
class CompoundStateBlock;
class Texture;

/// Draws the plane of halfSize under transform from cell frame of a cells x cells atlas,
/// blurred over (2 countX + 1) x (2 countY + 1) copies (counts below 1 count as 1). With a
/// block: once per pass between the pass and its inverse, then blending one and zero.
void drawHyperspacePlane(rndTable* gl, CompoundStateBlock* block, const vector2& halfSize, const matrix4& transform,
                         unsigned int countX, unsigned int countY, unsigned int frame, unsigned int cells);
/// The drawing itself, without a state block.
void _actualDrawHyperspacePlane(rndTable* gl, const vector2& halfSize, const matrix4& transform, unsigned int countX,
                                unsigned int countY, unsigned int frame, unsigned int cells);

class Cubemap {
 public:
  /// A registered cube-map texture from six TGA files (+X, -X, +Y, -Y, +Z, -Z); null, the
  /// partial texture destroyed, when any face cannot be read.
  static Texture* createTexture(rndTable* gl, const char* const names[6]);
  /// Switches cube mapping on unit index and reflection-map generation of s, t and r on or off.
  static void eyespaceRenderSetup(rndTable* gl, unsigned int index, Texture* texture, bool enable);
};

class HLSConversion {
 public:
  /// Hue in 0..1 (a full turn), lightness and saturation to red, green and blue in 0..1.
  static void HLSToRGB(float h, float l, float s, float& r, float& g, float& b);
  /// Red, green and blue to hue (-1 for a grey), lightness and saturation.
  static void RGBToHLS(float r, float g, float b, float& h, float& l, float& s);
};
