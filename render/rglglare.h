#pragma once
// The full-screen glare effect: the frame is copied into a texture, its bright parts are
// spread over a chain of ever smaller textures with the register combiners, and some of them
// are added back onto the frame. Without rectangle textures or register combiners, or at a
// very low intensity, the frame is only brightened. The buffers are made at attachment with
// the viewport size. Main thread only, with the context current.

/// The glare buffers (one process-wide instance).
struct GlareParams {
  static constexpr int kLevels = 8;
  unsigned int baseTexture = 0;  ///< holds the copy of the frame
  unsigned int levelTexture[kLevels] = {};
  int levelWidth[kLevels] = {};
  int levelHeight[kLevels] = {};
  float levelSMax[kLevels] = {};  ///< texture-coordinate extent of each level
  float levelTMax[kLevels] = {};
  int levelCount = 0;
  int textureWidth = 0;  ///< size of the base texture
  int textureHeight = 0;
  float sMax = 0.0f;  ///< extent of the frame inside the base texture
  float tMax = 0.0f;
  int screenWidth = 0;
  int screenHeight = 0;
};

extern GlareParams glareParams;

/// The passes of the full effect (rectangle textures and register combiners present).
void renderGlareRegisterCombiner(float intensity);
