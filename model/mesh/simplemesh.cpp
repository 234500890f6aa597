/*
 * Loads a small indexed or line mesh from a chunked file and draws it. loadSimpleMesh registers a
 * handler for the VRMD form, which registers one for SIMP, which calls import on the new mesh. A
 * mesh can be drawn straight from its loaded vertices; after optimize it is drawn from a vertex
 * array instead, with the indices still kept in memory. Geometry holds running draw counts that
 * are shared by the whole process.
 */
#include "model/mesh/simplemesh.h"

#include "core/debug.h"
#include "core/filepath_stream.h"
#include "core/iff.h"
#include "core/math/scalar.h"
#include "model/mesh/vertexarray.h"
#include "render/rndtable.h"

namespace {

constexpr uint32_t kVRMD = IFFId("VRMD");
constexpr uint32_t kSIMP = IFFId("SIMP");
// Bytes of one vertex in the chunk: position, normal, texture coordinates.
constexpr uint32_t kVertexBytes = 40;
constexpr unsigned int kMaskIndexed = vcPosition3 | vcNormal | vcUV0;
constexpr unsigned int kMaskLines = vcPosition3;

// Returns non-zero so that a caller can trace and fail in one statement; loadSimpleMesh treats any
// non-zero parse result as failure.
int refuse(IFF* iff, const char* what) {
  dbTracef("SimpleMesh '%s': %s", iff->getName(), what);
  return 1;
}

// Bytes left in the chunk being read.
uint32_t left(IFF* iff) {
  // A negative remainder becomes 0, as the cast alone would make it a huge count and let the size
  // checks pass.
  const int remain = iff->chunkRemain();
  return remain > 0 ? static_cast<uint32_t>(remain) : 0u;
}

int handleSIMP(IFF* iff, IFFChunk* chunk, void* mesh, void*) { return static_cast<SimpleMesh*>(mesh)->import(iff, chunk); }

// The flag is set before the contents are parsed, so the loader can tell a file without the form
// from one whose form is bad. The mesh is handed on as the context of the SIMP handler.
int handleVRMD(IFF* iff, IFFChunk*, void* mesh, void* found) {
  *static_cast<bool*>(found) = true;
  iff->addHandler(kSIMP, handleSIMP, mesh, nullptr, 1);
  return iff->parse();
}

}  // namespace

SimpleMesh::~SimpleMesh() {
  if (m_vertexArray != nullptr) m_vertexArray->release();
}

int SimpleMesh::import(IFF* iff, IFFChunk* chunk) {
  std::string name;
  uint32_t vertexCount = 0;
  if (!chunk->read(name) || !chunk->read(&vertexCount, 1, 4)) return refuse(iff, "the SIMP chunk is cut short");
  // Counts are checked against the chunk before anything is made of them.
  if (vertexCount > left(iff) / kVertexBytes) return refuse(iff, "more vertices than the SIMP chunk holds");
  // Data is read into locals, so a failure at any later check leaves the members untouched.
  auto vertices = std::make_unique<std::vector<FatVertex>>(vertexCount);
  for (FatVertex& v : *vertices)
    if (!chunk->read(v.position, 4, 4) || !chunk->read(v.normal, 4, 4) || !chunk->read(v.uv[0], 2, 4))
      return refuse(iff, "the SIMP chunk is cut short");
  for (const FatVertex& v : *vertices)
    if (!allFinite(v.position, 4)) return refuse(iff, "a vertex position in the SIMP chunk that is not a finite number");
  uint32_t indexCount = 0;
  if (!chunk->read(&indexCount, 1, 4)) return refuse(iff, "the SIMP chunk is cut short");
  // Dividing the bytes left avoids overflow: 0x40000001 * 4 wraps to 4 in 32 bits and would seem
  // to fit.
  if (indexCount > left(iff) / 4) return refuse(iff, "more indices than the SIMP chunk holds");
  // Zero passes and selects line drawing; 7 indices would leave a partial triangle and are
  // refused.
  if (indexCount % 3 != 0) return refuse(iff, "an index count that is not whole triangles");
  std::vector<uint32_t> indices(indexCount);
  if (indexCount != 0 && !chunk->read(indices.data(), indexCount, 4)) return refuse(iff, "the SIMP chunk is cut short");
  // The indices go to the renderer unchecked when drawing, so their range is settled here.
  for (uint32_t index : indices)
    if (index >= vertexCount) return refuse(iff, "an index beyond the vertices");
  // All checks have passed; from here on the members are replaced together.
  m_name = std::move(name);
  m_vertices = std::move(vertices);
  m_indices = std::move(indices);
  // Without indices only positions are declared, since the vertices are then drawn as lines.
  m_mask = m_indices.empty() ? kMaskLines : kMaskIndexed;
  return 0;
}

void SimpleMesh::optimize() {
  if (m_vertexArray != nullptr) m_vertexArray->release();
  m_vertexArray = VertexArray::create();
  if (m_vertexArray != nullptr) {
    const int count = m_vertices ? static_cast<int>(m_vertices->size()) : 0;
    m_vertexArray->set(count, m_vertices ? m_vertices->data() : nullptr, m_mask);
    m_vertexArray->optimize(true);
  }
  // Must stay last, because the array was set from this vector's memory. Its absence also makes
  // getFatVertices answer null.
  m_vertices.reset();
}

void SimpleMesh::render(float) {
  rndTable* gl = Core::getTable();
  if (gl == nullptr) return;
  // The vertex array is preferred when there is one; otherwise the loaded vertices are passed with
  // m_mask to describe their layout.
  if (m_vertexArray != nullptr) {
    m_vertexArray->apply(0);
    if (!m_indices.empty())
      gl->renderIndexedVertexArray(triangleList, static_cast<int>(m_indices.size()),
                                   reinterpret_cast<const int*>(m_indices.data()));
    else
      gl->renderVertexArray(lineList, m_vertexArray->getCount());
    m_vertexArray->unapply();
  } else if (m_vertices) {
    if (!m_indices.empty())
      gl->renderIndexedPrimitive(triangleList, static_cast<int>(m_indices.size()), m_vertices->data(),
                                 reinterpret_cast<const int*>(m_indices.data()), m_mask);
    else
      gl->renderPrimitive(lineList, static_cast<int>(m_vertices->size()), m_vertices->data(), m_mask);
  }
}

bool SimpleMesh::loadTexture(const char* name) { return m_texture.Load(name, "def"); }

Texture* SimpleMesh::getTexture(float time) {
  // The time is set first so that the texture asked for next is the one for this moment.
  m_texture.SetTime(time);
  return m_texture.GetTexture();
}

SimpleMesh* loadSimpleMesh(const char* path) {
  if (path == nullptr) return nullptr;
  // The stream is declared before the IFF attached to it, so it is destroyed after it.
  FileStream stream;
  if (!stream.Open(path, SM_Read)) return nullptr;
  SimpleMesh* mesh = Constructor::getInstance()->createSimpleMesh();
  if (mesh == nullptr) return nullptr;
  IFF iff;
  iff.attach(&stream);
  bool found = false;
  iff.addHandler(kVRMD, IFF_FORM, handleVRMD, mesh, &found, 0);
  const int result = iff.parse();
  // A parse can succeed without meeting a VRMD form, hence the separate flag. The half-made mesh
  // is released before null is returned.
  if (result != 0 || iff.hasFailed() || !found) {
    dbTracef("SimpleMesh '%s': %s", path, found ? "cannot be read (see above)" : "no VRMD form");
    mesh->release();
    return nullptr;
  }
  return mesh;
}

// ---- geometry statistics -------------------------------------------------------------------

int Geometry::s_vertices = 0;
int Geometry::s_polygons = 0;
std::vector<Geometry::Modifier*> Geometry::s_modifiers;

void Geometry::getStats(int* vertices, int* polygons) {
  if (vertices != nullptr) *vertices = s_vertices;
  if (polygons != nullptr) *polygons = s_polygons;
}

// Overwrites the totals, it does not add. To accumulate, read them with getStats, add and write
// back, as VaryMesh::render does.
void Geometry::setStats(int vertices, int polygons) {
  s_vertices = vertices;
  s_polygons = polygons;
}

void Geometry::clearModifiers() { s_modifiers.clear(); }

bool Geometry::addModifier(Modifier*) { return true; }

bool Geometry::remModifier(Modifier*) { return true; }
