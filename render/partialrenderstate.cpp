/*
 * Reads render state through the gl table into the object's fields and writes it back in
 * restoreState. Material properties and texture unit settings belong to the selected side or unit,
 * so both directions move those selectors and put them back afterwards. A new field needs a line
 * in getCurrentState and one in restoreState.
 */
#include "render/partialrenderstate.h"

#include "render/rndtable.h"

namespace {
// The per-unit arrays have four entries: with 8 units just 0 to 3 are saved, with 2 units 0 and 1.
unsigned int unitCount() {
  const unsigned int units = gl.getNumTextureUnits();
  return units < 4 ? units : 4;
}
}  // namespace

PartialRenderState::PartialRenderState() { getCurrentState(); }

PartialRenderState::~PartialRenderState() { restoreState(); }

void PartialRenderState::getCurrentState() {
  srcBlend = gl.getSrcBlend();
  destBlend = gl.getDestBlend();
  textureUnit = gl.getTextureUnit();
  materialSide = gl.setMaterialSide(frontSide);
  // Material properties are numbered from 1, so entry 0 holds property 1 and entry 4 holds
  // property 5.
  for (unsigned int p = 0; p < 5; ++p) frontMaterial[p] = gl.getMaterialProperty(MaterialProperty(p + 1));
  gl.setMaterialSide(backSide);
  for (unsigned int p = 0; p < 5; ++p) backMaterial[p] = gl.getMaterialProperty(MaterialProperty(p + 1));
  gl.setMaterialSide(materialSide);
  depthbuffer = gl.getCap(depthbufferCap);
  lighting = gl.getCap(lightingCap);
  cull = gl.getCap(cullCap);
  gouraud = gl.getCap(gouraudCap);
  blend = gl.getCap(blendCap);
  colourMaterial = gl.getCap(colourMaterialCap);
  registerCombiner = gl.getCap(registerCombinerCap);
  registerCombiner2 = gl.getCap(registerCombiner2Cap);
  separateSpecular = gl.getCap(separateSpecularCap);
  offsetFill = gl.getCap(offsetFillCap);
  // OpenGL keeps these switches separately for each texture unit. They are read before the loop
  // moves the selector, and restoreState writes them with the same unit selected.
  for (unsigned int i = 0; i < 4; ++i) texgen[i] = gl.getCap(BooleanCap(texgenSCap + i));
  for (unsigned int u = 0; u < unitCount(); ++u) {
    gl.setTextureUnit(u);
    textureMode[u] = gl.getTextureUnitMode();
    texture[u] = gl.getCap(BooleanCap(texture0Cap + u));
    cubeMap[u] = gl.getCap(BooleanCap(cubeMap0Cap + u));
    texture3D[u] = gl.getCap(BooleanCap(texture3D0Cap + u));
  }
  gl.setTextureUnit(textureUnit);
}

void PartialRenderState::restoreState() {
  gl.setSrcBlend(srcBlend);
  gl.setDestBlend(destBlend);
  gl.setTextureUnit(textureUnit);
  gl.setMaterialSide(backSide);
  for (unsigned int p = 0; p < 5; ++p) gl.setMaterialProperty(p + 1, backMaterial[p]);
  gl.setMaterialSide(frontSide);
  for (unsigned int p = 0; p < 5; ++p) gl.setMaterialProperty(p + 1, frontMaterial[p]);
  gl.setMaterialSide(materialSide);
  gl.setCap(depthbufferCap, depthbuffer);
  gl.setCap(lightingCap, lighting);
  gl.setCap(cullCap, cull);
  gl.setCap(gouraudCap, gouraud);
  gl.setCap(blendCap, blend);
  gl.setCap(registerCombinerCap, registerCombiner);
  gl.setCap(registerCombiner2Cap, registerCombiner2);
  gl.setCap(separateSpecularCap, separateSpecular);
  gl.setCap(colourMaterialCap, colourMaterial);
  gl.setCap(offsetFillCap, offsetFill);
  for (unsigned int i = 0; i < 4; ++i) gl.setCap(texgenSCap + i, texgen[i]);
  // The loop ends with the last unit selected, so the right one is noted first.
  const unsigned int current = gl.getTextureUnit();
  for (unsigned int u = 0; u < unitCount(); ++u) {
    gl.setTextureUnit(u);
    gl.setTextureUnitMode(textureMode[u]);
    gl.setCap(texture0Cap + u, texture[u]);
    gl.setCap(cubeMap0Cap + u, cubeMap[u]);
    gl.setCap(texture3D0Cap + u, texture3D[u]);
  }
  gl.setTextureUnit(current);
}
