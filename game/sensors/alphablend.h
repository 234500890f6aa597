#pragma once
// The render state the in-world drawing of this library shares (the movement disc, the order
// feedback): the given capabilities switched on and alpha blending (source alpha, one minus
// source alpha) while the scope lives; the blend factors and capabilities before it come back
// at its end. Internal to game/sensors; main thread only.

#include "render/rgltypes.h"
#include "render/rndtable.h"

class AlphaBlendScope {
 public:
  /// caps: a list ended by allCaps.
  explicit AlphaBlendScope(const BooleanCap* caps) {
    m_changes[0].cap = allCaps;
    gl.ensureCaps(caps, m_changes);
    m_src = gl.getSrcBlend();
    m_dst = gl.getDestBlend();
    gl.setSrcBlend(srcalphaBlend);
    gl.setDestBlend(invsrcalphaBlend);
  }
  ~AlphaBlendScope() {
    gl.setSrcBlend(m_src);
    gl.setDestBlend(m_dst);
    gl.restoreCaps(m_changes);
  }
  AlphaBlendScope(const AlphaBlendScope&) = delete;
  AlphaBlendScope& operator=(const AlphaBlendScope&) = delete;

 private:
  CapChanges m_changes[kMaxCapChanges];
  unsigned int m_src = 0;
  unsigned int m_dst = 0;
};
