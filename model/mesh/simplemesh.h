#pragma once
// SimpleMesh: one textured mesh without shaders, levels or joints, read from a model file whose
// VRMD form holds one "SIMP" chunk (name; vertex count; per vertex position, normal and texture
// coordinates as 4, 4 and 2 little-endian floats; index count; 32-bit indices). The interface's
// mesh graphics load them, optimise them once and draw them with an optionally animated
// texture: triangles over the indices, or lines over all vertices when there are none.
//
// Geometry: the frame's counts of drawn vertices and polygons, and a list of geometry modifiers
// that nothing fills.
//
// Failures: a simple-mesh file is outside input. One that cannot be opened, has no VRMD form,
// lacks its SIMP chunk, or whose counts or indices do not fit its bytes and vertices fails the
// load (null) with a trace naming the file. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/core.h"
#include "render/rgltypes.h"
#include "render/textureproxy.h"

class IFF;
class IFFChunk;
class VertexArray;

class SimpleMesh : public Core {
 public:
  SimpleMesh() = default;
  ~SimpleMesh() override;
  SimpleMesh(const SimpleMesh&) = delete;
  SimpleMesh& operator=(const SimpleMesh&) = delete;

  /// Reads a SIMP chunk's payload; 0 when it is whole and consistent, else non-zero with a
  /// trace naming the file (the mesh then keeps what it had).
  int import(IFF* iff, IFFChunk* chunk);
  /// Moves the vertices into a vertex array and frees them.
  void optimize();
  /// Draws the mesh; time is not used for drawing.
  void render(float time);

  const std::string& getName() const { return m_name; }
  const uint32_t* getIndices() const { return m_indices.data(); }
  int getNumIndices() const { return static_cast<int>(m_indices.size()); }
  /// The loaded vertices; null once optimised.
  const FatVertex* getFatVertices() const { return m_vertices ? m_vertices->data() : nullptr; }
  /// 0 once optimised.
  int getNumFatVertices() const { return m_vertices ? static_cast<int>(m_vertices->size()) : 0; }
  unsigned int getMask() const { return m_mask; }
  /// Loads the texture (or animation) through the proxy under the alias "def"; false when
  /// nothing loads.
  bool loadTexture(const char* name);
  /// Sets the proxy's time and answers its texture for it.
  Texture* getTexture(float time);
  const TextureProxy& textureProxy() const { return m_texture; }

 private:
  std::string m_name;
  std::vector<uint32_t> m_indices;
  VertexArray* m_vertexArray = nullptr;
  unsigned int m_mask = 0;
  std::unique_ptr<std::vector<FatVertex>> m_vertices;
  TextureProxy m_texture;
};

/// The mesh of the simple-mesh file at path (game or host notation), made by the render core's
/// constructor, or null (traced) when it cannot be read.
SimpleMesh* loadSimpleMesh(const char* path);

/// The frame's geometry statistics and the (empty) list of geometry modifiers.
class Geometry {
 public:
  class Modifier;

  /// Writes the counts where a pointer is given.
  static void getStats(int* vertices, int* polygons);
  static void setStats(int vertices, int polygons);
  static void clearModifiers();
  /// No effect; true.
  static bool addModifier(Modifier* modifier);
  /// No effect; true.
  static bool remModifier(Modifier* modifier);

 private:
  static int s_vertices;
  static int s_polygons;
  static std::vector<Modifier*> s_modifiers;
};
