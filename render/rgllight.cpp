// Lights and materials. Light switches and materials are recorded and cached; positions,
// light colours, attenuation and the scene ambient go straight to OpenGL. Every index is
// checked before an array of the record is touched.

#include "render/gldispatch.h"
#include "render/rglerror.h"
#include "render/rglstate.h"
#include "render/rndtable.h"

namespace {

// OpenGL guarantees at least eight lights and gives them consecutive names, so GL_LIGHT0 + index
// is a valid name for every index from 0 to 7.
constexpr int kLights = 8;

bool validLight(int index) { return index >= 0 && index < kLights; }

// Front-and-back shares slot 0 with front, so a value set for both sides is compared with, and
// stored in, the front slot. An unrecognized side is reported and then handled as front.
int sideIndex(unsigned int side) {
  switch (side) {
    case frontSide:
    case frontAndBackSide: return 0;
    case backSide: return 1;
    default: rglSetError("getSideIndex", "unrecognized side"); return 0;
  }
}

// Runs next to sideIndex in rglSetMaterialProperty, so an unrecognized side is reported twice
// there before the call carries on with the front face.
GLenum mapSide(unsigned int side) {
  switch (side) {
    case frontSide: return GL_FRONT;
    case backSide: return GL_BACK;
    case frontAndBackSide: return GL_FRONT_AND_BACK;
    default: rglSetError("mapSide", "unrecognized side"); return GL_FRONT;
  }
}

// The recorded colour of a property at a side, or null for shininess and unknown ones.
vector4* recordedColour(unsigned int property, int side) {
  switch (property) {
    case ambientProperty: return &rglState.matAmbient[side];
    case diffuseProperty: return &rglState.matDiffuse[side];
    case specularProperty: return &rglState.matSpecular[side];
    case emissionProperty: return &rglState.matEmission[side];
    default: return nullptr;
  }
}

// Also serves rglSetLightProperty, because OpenGL uses the same names for the ambient, diffuse and
// specular parts of lights and materials. Zero means an unknown property; none of the five names
// is zero.
GLenum materialParameter(unsigned int property) {
  switch (property) {
    case ambientProperty: return GL_AMBIENT;
    case diffuseProperty: return GL_DIFFUSE;
    case specularProperty: return GL_SPECULAR;
    case shininessProperty: return GL_SHININESS;
    case emissionProperty: return GL_EMISSION;
    default: return 0;
  }
}

// Shininess is a single number carried in x, and y, z and w are ignored. The other properties are
// colours and send all four components.
void issueMaterial(GLenum face, unsigned int property, const vector4& value) {
  vector4 v = value;
  if (property == shininessProperty)
    ogl::Materialf(face, GL_SHININESS, v.x);
  else
    ogl::Materialfv(face, materialParameter(property), glFloats(v));
}

}  // namespace

// A negative index means every light and returns the new switch value instead of an earlier one.
// An index of 8 or more changes nothing and returns false.
bool rglSetLight(int index, bool on) {
  if (index < 0) {
    // All eight, always issued, also inside a list.
    for (int i = 0; i < kLights; ++i) {
      rglState.light[i] = on;
      if (on)
        ogl::Enable(GL_LIGHT0 + i);
      else
        ogl::Disable(GL_LIGHT0 + i);
    }
    return on;
  }
  if (index >= kLights) return false;
  bool previous = rglState.light[index];
  // While a list is being built the call must be issued even if the record already agrees, since
  // it belongs to the list's contents. The record stays as it was, and the returned value comes
  // from it.
  if (!rglState.inList) {
    if (previous == on) return previous;
    rglState.light[index] = on;
  }
  if (on)
    ogl::Enable(GL_LIGHT0 + index);
  else
    ogl::Disable(GL_LIGHT0 + index);
  return previous;
}

bool rglGetLight(int index) { return validLight(index) && rglState.light[index]; }

// OpenGL transforms the position by the model-view matrix in force at this call, so the camera
// matrix has to be loaded first, and the position sent again when the camera moves.
void rglSetLightPosition(int index, const vector4& position) {
  if (!validLight(index)) return;
  vector4 v = position;
  ogl::Lightfv(GL_LIGHT0 + index, GL_POSITION, glFloats(v));
}

// Reads back what OpenGL stored, which is in eye coordinates: it equals the vector passed to
// rglSetLightPosition only if the model-view matrix was the identity then.
vector4 rglGetLightPosition(int index) {
  vector4 v;
  if (validLight(index)) ogl::GetLightfv(GL_LIGHT0 + index, GL_POSITION, glFloats(v));
  return v;
}

void rglSetLightProperty(int index, MaterialProperty property, const vector4& value) {
  if (!validLight(index)) {
    rglSetError("setLightProperty", "invalid light");
    return;
  }
  // Emission and shininess also have a materialParameter name, but OpenGL lights accept neither,
  // so they are turned away before the mapping.
  if (property != ambientProperty && property != diffuseProperty &&
      property != specularProperty) {
    rglSetError("setLightProperty", "unknown property");
    return;
  }
  vector4 v = value;
  ogl::Lightfv(GL_LIGHT0 + index, materialParameter(property), glFloats(v));
}

void rglSetLightPropertyf(int index, LightProperty property, float value) {
  if (!validLight(index)) {
    rglSetError("setLightProperty", "invalid light");
    return;
  }
  GLenum parameter;
  switch (property) {
    case constantAttenuation: parameter = GL_CONSTANT_ATTENUATION; break;
    case linearAttenuation: parameter = GL_LINEAR_ATTENUATION; break;
    case quadraticAttenuation: parameter = GL_QUADRATIC_ATTENUATION; break;
    default: rglSetError("setLightProperty", "unknown property"); return;
  }
  ogl::Lightf(GL_LIGHT0 + index, parameter, value);
}

void rglSetSceneAmbient(const vector4& colour) {
  vector4 v = colour;
  ogl::LightModelfv(GL_LIGHT_MODEL_AMBIENT, glFloats(v));
}

void rglGetSceneAmbient(vector4& colour) { ogl::GetFloatv(GL_LIGHT_MODEL_AMBIENT, glFloats(colour)); }

bool rglSetTwoSidedLighting(bool on) {
  // Recorded only: re-applying the record issues it.
  bool previous = rglState.twoSidedLighting;
  rglState.twoSidedLighting = on;
  return previous;
}

bool rglGetTwoSidedLighting() { return rglState.twoSidedLighting; }

// The side is stored unchecked; a bad value is first reported when a property is set or read.
MaterialSide rglSetMaterialSide(MaterialSide side) {
  MaterialSide previous = rglState.matSide;
  rglState.matSide = side;
  return previous;
}

MaterialSide rglGetMaterialSide() { return rglState.matSide; }

void rglSetMaterialProperty(unsigned int property, const vector4& value) {
  const int side = sideIndex(rglState.matSide);
  const GLenum face = mapSide(rglState.matSide);
  // Past this test the property is one of the five known ones. With shininess handled apart,
  // recordedColour cannot return null below.
  if (materialParameter(property) == 0) {
    rglSetError("setMaterialProperty", "unknown property");
    return;
  }
  // Outside a list an unchanged value returns without a call to OpenGL. Inside one the value is
  // issued and the record is left alone, because the list may run later or many times.
  if (!rglState.inList) {
    if (property == shininessProperty) {
      if (rglState.matShininess[side] == value.x) return;
      rglState.matShininess[side] = value.x;
    } else {
      vector4* recorded = recordedColour(property, side);
      if (*recorded == value) return;
      *recorded = value;
    }
  }
  issueMaterial(face, property, value);
}

// Answers from the record, not from OpenGL, so a value compiled into a list does not show up here.
// Shininess comes back in x with the rest zero.
vector4 rglGetMaterialProperty(MaterialProperty property) {
  const int side = sideIndex(rglState.matSide);
  if (property == shininessProperty) return vector4{rglState.matShininess[side], 0, 0, 0};
  if (vector4* recorded = recordedColour(property, side)) return *recorded;
  rglSetError("getMaterialProperty", "unknown property");
  return vector4{};
}
