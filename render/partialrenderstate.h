#pragma once
// PartialRenderState: saves a chosen part of the render state through the rendering table
// and puts it back, so that drawing code whose state changes the caller cannot predict leaves
// the state as it found it. Construction captures; destruction restores once more. Everything
// goes through the caching setters, so a restore with nothing changed issues no OpenGL call
// beyond those of the texture-generation switches. Main thread only.

#include "render/rgltypes.h"

class PartialRenderState {
 public:
  /// Captures the current state.
  PartialRenderState();
  /// Restores the captured state.
  ~PartialRenderState();
  PartialRenderState(const PartialRenderState&) = default;
  PartialRenderState& operator=(const PartialRenderState&) = default;

  /// Captures the current state again into this object.
  void getCurrentState();
  /// Puts the captured state back.
  void restoreState();

 private:
  unsigned int srcBlend = 0;
  unsigned int destBlend = 0;
  MaterialSide materialSide{};
  unsigned int textureUnit = 0;
  vector4 frontMaterial[5];
  vector4 backMaterial[5];
  bool depthbuffer = false;
  bool lighting = false;
  bool cull = false;
  bool gouraud = false;
  bool blend = false;
  bool registerCombiner = false;
  bool registerCombiner2 = false;
  bool separateSpecular = false;
  bool colourMaterial = false;
  bool offsetFill = false;
  bool texgen[4] = {};
  TextureMode textureMode[4] = {};
  bool texture[4] = {};
  bool cubeMap[4] = {};
  bool texture3D[4] = {};
};
