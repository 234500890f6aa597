#pragma once
// Making the renderer's vertex records for the immediate drawing calls.

#include "core/math/vector.h"
#include "render/rgltypes.h"

/// A vertex at p (w = 1) of colour c, everything else zero.
inline FatVertex fatVertex(const vector3& p, const vector4& c) {
  FatVertex v;
  v.position[0] = p.x;
  v.position[1] = p.y;
  v.position[2] = p.z;
  v.position[3] = 1.0f;
  v.colour[0] = c.x;
  v.colour[1] = c.y;
  v.colour[2] = c.z;
  v.colour[3] = c.w;
  return v;
}

/// The same with the first texture coordinates (u, v).
inline FatVertex fatVertex(const vector3& p, const vector4& c, float u, float v) {
  FatVertex out = fatVertex(p, c);
  out.uv[0][0] = u;
  out.uv[0][1] = v;
  return out;
}
