#pragma once
// Capability lists and blend factors that one drawing sets on the rendering table and puts
// back when it is done. Main thread only.

#include "render/rndtable.h"

/// A capability list and the record of what it changed, ready for restoreCaps.
struct CapRecord {
  CapChanges changes[kMaxCapChanges];
  CapRecord() { changes[0] = CapChanges{allCaps, false}; }
  /// Exactly the listed capabilities on (the list ends with allCaps).
  void ensure(const BooleanCap* list) { gl.ensureCaps(list, changes); }
  void restore() { gl.restoreCaps(changes); }
};

/// Remembers the blend factors (and sets others when given) and puts them back when it ends.
class BlendFactors {
 public:
  BlendFactors() : m_source(gl.getSrcBlend()), m_destination(gl.getDestBlend()) {}
  BlendFactors(unsigned int source, unsigned int destination) : BlendFactors() {
    gl.setSrcBlend(source);
    gl.setDestBlend(destination);
  }
  ~BlendFactors() {
    gl.setSrcBlend(m_source);
    gl.setDestBlend(m_destination);
  }
  BlendFactors(const BlendFactors&) = delete;
  BlendFactors& operator=(const BlendFactors&) = delete;

 private:
  unsigned int m_source;
  unsigned int m_destination;
};
