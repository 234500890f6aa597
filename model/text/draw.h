#pragma once
// Draw: the bracket of screen-space drawing. begin2D switches to a flat projection (0 to 1
// both ways, or a given rectangle) with depth test, face culling and lighting off; end2D puts
// back what it changed. One bracket at a time. The font system takes its projection rectangle
// from an open bracket. Main thread only.

#include "core/math/matrix.h"
#include "core/math/rect.h"
#include "core/math/vector.h"
#include "render/core.h"

class Material;


class Draw : public Core {
 public:
  /// The object, made on first use.
  static Draw* getInstance();
  /// The object if it exists, else null.
  static Draw* existing();
  ~Draw() override;
  /// Destroys the object and forgets it; true.
  bool release() override;

  /// Opens the bracket with the projection of rect (left, right, bottom, top; kept by the
  /// caller until end2D), or of 0, 1, 0, 1 when null; false when a bracket is open.
  bool begin2D(const vector4* rect);
  /// Closes the bracket, restoring the matrices and capabilities; false when none is open.
  bool end2D();
  /// A closed outline of rect in colour with the given line width (no bracket of its own).
  void rectOutline(const PrimRectangle& rect, const vector4& colour, float lineWidth);

  bool in2D() const { return m_in2D; }
  /// The rectangle of the open bracket, or null.
  const vector4* rectangle() const { return m_rect; }

 private:
  Draw();

  Material* m_material = nullptr;
  bool m_in2D = false;
  matrix4 m_savedProjection;
  bool m_savedDepth = false, m_savedCull = false, m_savedLighting = false;
  const vector4* m_rect = nullptr;
};

/// Releases the object if it exists; true.
bool Draw_releaseInstance();
