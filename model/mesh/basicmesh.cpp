/*
 * Parses version 1400 mesh chunks into triangle groups, hands these to the renderer and draws
 * them. The data moves in stages: load fills vertices, optimize gives them to a vertex array, and
 * createDisplayLists may record that array and its indices into a list and drop both. Those calls
 * must come in that order, as each consumes what the previous left. Drawing prefers the display
 * list, then the vertex array, and skips groups with neither.
 */
#include "model/mesh/basicmesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/debug.h"
#include "core/iff.h"
#include "core/math/scalar.h"
#include "render/rndtable.h"

namespace {

constexpr float kLeastAlpha = 0.003921569f;  // 1/255: a pass would draw nothing visible

// Lets every variable through but only the commands of one pass.
class PassFilter : public CompoundStateBlock::ExecuteVarFilter {
 public:
  explicit PassFilter(const StateCommandBlock* pass) : m_pass(pass) {}
  bool TestVariable(const StateVariableInstance::Var&) const override { return true; }
  bool TestCommand(const StateCommand& command) const override { return command.block == m_pass; }

 private:
  const StateCommandBlock* m_pass;
};

bool validPrimitive(uint32_t type) { return type >= pointList && type <= polygonPrim; }

// Must add up exactly what readVertex consumes for the same flags, since load1400 divides the
// remaining bytes by it to bound the vertex count. Position, normal and UV0 give 16 + 16 + 8 = 40
// bytes; flags with none of these bits give 0.
uint32_t vertexBytes(uint32_t flags) {
  uint32_t bytes = 0;
  if (flags & vcPosition3) bytes += 16;
  if (flags & vcNormal) bytes += 16;
  if (flags & vcColour) bytes += 4;
  if (flags & vcUV0) bytes += 8;
  if (flags & vcAttribute6) bytes += 12;
  if (flags & vcAttribute7) bytes += 12;
  return bytes;
}

// Reads count little-endian floats; false when the chunk is short.
bool readFloats(IFFChunk* chunk, float* out, unsigned count) { return chunk->read(out, count, 4); }

// Reads components in the fixed order of the tests below; a component missing from flags takes no
// bytes and gets a default instead of staying unset.
bool readVertex(IFFChunk* chunk, uint32_t flags, FatVertex& v) {
  static constexpr float kPosition[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  static constexpr float kNormal[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  if (flags & vcPosition3) {
    if (!readFloats(chunk, v.position, 4)) return false;
  } else {
    std::memcpy(v.position, kPosition, sizeof kPosition);
  }
  if (flags & vcNormal) {
    if (!readFloats(chunk, v.normal, 4)) return false;
  } else {
    std::memcpy(v.normal, kNormal, sizeof kNormal);
  }
  if (flags & vcColour) {
    uint32_t rgba = 0;
    if (!chunk->read(&rgba, 1, 4)) return false;
    // Red sits in the highest byte: 0xFF000080 becomes red 1, green 0, blue 0 and alpha 128/255,
    // about 0.502.
    v.colour[0] = static_cast<float>((rgba >> 24) & 0xFF) / 255.0f;
    v.colour[1] = static_cast<float>((rgba >> 16) & 0xFF) / 255.0f;
    v.colour[2] = static_cast<float>((rgba >> 8) & 0xFF) / 255.0f;
    v.colour[3] = static_cast<float>(rgba & 0xFF) / 255.0f;
  } else {
    for (float& c : v.colour) c = 1.0f;
  }
  float uv[2] = {0.0f, 0.0f};
  if ((flags & vcUV0) && !readFloats(chunk, uv, 2)) return false;
  for (auto& set : v.uv) {
    set[0] = uv[0];
    set[1] = uv[1];
  }
  if (flags & vcAttribute6) {
    if (!readFloats(chunk, v.tangent, 3)) return false;
  } else {
    v.tangent[0] = 1.0f, v.tangent[1] = 0.0f, v.tangent[2] = 0.0f;
  }
  if (flags & vcAttribute7) {
    if (!readFloats(chunk, v.binormal, 3)) return false;
  } else {
    v.binormal[0] = 0.0f, v.binormal[1] = 1.0f, v.binormal[2] = 0.0f;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TriGroup

BasicMesh::TriGroup::~TriGroup() {
  if (displayList != 0 && Core::getTable() != nullptr) Core::getTable()->delLists(displayList, 1);
}

BasicMesh::TriGroup::TriGroup(TriGroup&& other) noexcept
    : material(other.material),
      vertexCount(other.vertexCount),
      vertices(std::move(other.vertices)),
      vertexArray(std::move(other.vertexArray)),
      displayList(std::exchange(other.displayList, 0)),
      primitives(std::move(other.primitives)) {}

BasicMesh::TriGroup& BasicMesh::TriGroup::operator=(TriGroup&& other) noexcept {
  if (this != &other) {
    TriGroup gone(std::move(*this));  // releases this group's own display list
    material = other.material;
    vertexCount = other.vertexCount;
    vertices = std::move(other.vertices);
    vertexArray = std::move(other.vertexArray);
    displayList = std::exchange(other.displayList, 0);
    primitives = std::move(other.primitives);
  }
  return *this;
}

// A true result means doRenderSimple may be called, and has to be paired with unapply. A display
// list counts as ready without binding anything; a group with neither list nor array gives false.
bool BasicMesh::TriGroup::apply() const {
  if (displayList != 0) return true;
  if (!vertexArray) return false;
  vertexArray->setRange(0, static_cast<int>(vertexCount));
  return vertexArray->apply(0);
}

void BasicMesh::TriGroup::unapply() const {
  if (displayList == 0 && vertexArray) vertexArray->unapply();
}

void BasicMesh::TriGroup::doRenderSimple() const {
  rndTable* gl = Core::getTable();
  if (displayList != 0) {
    gl->callList(displayList);
    return;
  }
  for (const PrimitiveGroup& p : primitives) {
    if (p.indices.empty()) continue;
    // A negative count selects 16-bit indices.
    gl->renderIndexedVertexArray(static_cast<PrimitiveType>(p.type), -static_cast<int>(p.indices.size()),
                                 reinterpret_cast<const int*>(p.indices.data()));
  }
}

void BasicMesh::TriGroup::render(CompoundStateBlock* block, uint32_t passMask, float alpha, const vector4&,
                                 const StateVariableInstance* vars) const {
  if (block == nullptr) return;
  rndTable* gl = Core::getTable();
  if (displayList == 0 && !apply()) return;
  // The pass mask has 32 bits: passes beyond it are never drawn.
  const uint32_t passes = std::min(block->getNumBlocks(), CompoundStateBlock::kMaxPasses);
  for (uint32_t pass = 0; pass < passes; ++pass) {
    if ((passMask >> pass & 1u) == 0) continue;
    // Faint passes are skipped with continue rather than return, so the unapply after the loop
    // still releases the array bound above.
    if (alpha < kLeastAlpha) continue;
    const std::shared_ptr<StateCommandBlock> commands = block->getBlock(pass);
    if (commands == nullptr) continue;
    if (vars != nullptr) {
      const PassFilter filter(commands.get());
      // Has to precede execute, so that the pass runs with this object's variable values; the
      // filter leaves the block's other passes untouched.
      block->writeVariables(*vars, &filter);
    }
    commands->execute();
    bool coloured = false;
    vector4 saved;
    if (alpha < 1.0f) {
      // Read after the pass's own commands have run, so the restore below returns to the colour
      // they left. At full alpha the vertex colour is not touched.
      saved = gl->getVertexColour();
      const std::string& name = commands->getName();
      vector4 colour(1.0f, 1.0f, 1.0f, alpha);
      // The exponent keeps a fading light pass strong for longer: alpha 0.5 gives 1 - 0.5^5.2,
      // about 0.973, and alpha 0.1 gives about 0.422.
      if (name == "light") colour.w = 1.0f - std::pow(1.0f - alpha, 5.2f);
      else if (name == "shadowSM") colour = vector4(0.0f, 0.0f, 0.0f, alpha);
      gl->setVertexColour(colour);
      coloured = true;
    }
    doRenderSimple();
    if (coloured) gl->setVertexColour(saved);
    if (const std::shared_ptr<StateCommandBlock> inverse = block->getInvBlock(pass)) inverse->execute();
  }
  if (displayList == 0) unapply();
}

// Trades the vertex array and index vectors for a recorded list. Early exits leave the array in
// place, and a second call does nothing once a list exists.
void BasicMesh::TriGroup::createDisplayList() {
  rndTable* gl = Core::getTable();
  if (gl == nullptr || displayList != 0 || !vertexArray) return;
  const int list = gl->genLists(1);
  if (list == 0) return;
  vertexArray->setRange(0, static_cast<int>(vertexCount));
  if (!vertexArray->apply(0)) {
    gl->delLists(list, 1);
    return;
  }
  gl->beginList(list, compileList);
  for (const PrimitiveGroup& p : primitives) {
    if (p.indices.empty()) continue;
    gl->renderIndexedVertexArray(static_cast<PrimitiveType>(p.type), -static_cast<int>(p.indices.size()),
                                 reinterpret_cast<const int*>(p.indices.data()));
  }
  gl->endList();
  vertexArray->unapply();
  vertexArray.reset();
  for (PrimitiveGroup& p : primitives) {
    // Saved before the indices go, because indexCount falls back to it once the vector is empty.
    p.listedIndices = static_cast<uint32_t>(p.indices.size());
    // Swapping with an empty vector gives the memory back, which clear would not do.
    std::vector<uint16_t>().swap(p.indices);
  }
  displayList = list;
}

// ---------------------------------------------------------------------------------------------
// BasicMesh

BasicMesh* BasicMesh::create() { return Constructor::getInstance()->createBasicMesh(); }

// Texture coordinates win over colour: a mask with both vcUV0 and vcColour loses vcColour, and one
// without vcUV0 is kept whole.
void BasicMesh::setVertexCompMask(uint32_t mask) { m_mask = (mask & vcUV0) ? (mask & ~vcColour) : mask; }

bool BasicMesh::load(IFF*, IFFChunk* chunk, std::string& error) {
  if (chunk->version != 1400) {
    char text[64];
    std::snprintf(text, sizeof text, "Unknown basich mesh version (%d)", static_cast<int>(chunk->version));
    error = text;
    return false;
  }
  return load1400(chunk, error);
}

// Checks each count against the bytes left before allocating for it, so a false count fails
// instead of causing a huge allocation. A false return sets error and leaves m_groups holding
// whatever was read so far.
bool BasicMesh::load1400(IFFChunk* chunk, std::string& error) {
  IFF* iff = chunk->owner;
  auto remaining = [&] { return iff != nullptr && iff->chunkRemain() > 0 ? static_cast<uint32_t>(iff->chunkRemain()) : 0u; };
  uint32_t groupCount = 0;
  if (!chunk->read(&groupCount, 1, 4)) return error = "cut short before its group count", false;
  // A group takes at least 14 bytes: a count larger than the chunk can hold is forged.
  if (groupCount > remaining() / 14) return error = "group count " + std::to_string(groupCount) + " exceeds the chunk", false;
  m_groups.clear();
  m_groups.resize(groupCount);
  for (uint32_t g = 0; g < groupCount; ++g) {
    TriGroup& group = m_groups[g];
    // These 12 bytes and the 2-byte primitive count further down make up the 14-byte minimum used
    // above; with 140 bytes left, at most 10 groups pass.
    uint32_t header[3];
    if (!chunk->read(header, 3, 4)) return error = "group " + std::to_string(g) + " is cut short", false;
    group.material = header[0];
    const uint32_t flags = header[1];
    const uint32_t count = header[2];
    setVertexCompMask(flags);
    // Zero when the flags name no stored component; the test below then skips the division, and
    // only the 65536 cap limits the count.
    const uint32_t perVertex = vertexBytes(flags);
    // 16-bit indices address at most 65536 vertices.
    if (count > 65536 || (perVertex != 0 && count > remaining() / perVertex))
      return error = "group " + std::to_string(g) + " vertex count " + std::to_string(count) + " is out of range", false;
    group.vertexCount = count;
    group.vertices = std::make_unique<FatVertex[]>(count);
    for (uint32_t v = 0; v < count; ++v) {
      if (!readVertex(chunk, flags, group.vertices[v])) return error = "group " + std::to_string(g) + " vertices are cut short", false;
      // One infinite or NaN coordinate would spoil the bounding sphere worked out from these
      // positions.
      if (!allFinite(group.vertices[v].position, 4))
        return error = "group " + std::to_string(g) + " vertex " + std::to_string(v) + ": position is not a finite number", false;
    }
    uint16_t primitiveCount = 0;
    if (!chunk->read(&primitiveCount, 1, 2)) return error = "group " + std::to_string(g) + " is cut short", false;
    if (primitiveCount > remaining() / 8) return error = "group " + std::to_string(g) + " primitive count exceeds the chunk", false;
    group.primitives.resize(primitiveCount);
    for (uint16_t p = 0; p < primitiveCount; ++p) {
      TriGroup::PrimitiveGroup& primitive = group.primitives[p];
      uint32_t words[2];
      if (!chunk->read(words, 2, 4)) return error = "group " + std::to_string(g) + " primitives are cut short", false;
      if (!validPrimitive(words[0]))
        return error = "group " + std::to_string(g) + " primitive type " + std::to_string(words[0]) + " is unknown", false;
      if (words[1] > remaining() / 2) return error = "group " + std::to_string(g) + " index count exceeds the chunk", false;
      primitive.type = words[0];
      primitive.indices.resize(words[1]);
      if (words[1] != 0 && !chunk->read(primitive.indices.data(), words[1], 2))
        return error = "group " + std::to_string(g) + " indices are cut short", false;
      // Each index is tested against this group's own count, since drawing hands the indices to
      // the renderer unchecked: with 24 vertices, 23 passes and 24 fails.
      for (uint16_t index : primitive.indices)
        if (index >= count) return error = "group " + std::to_string(g) + " index " + std::to_string(index) + " is past its vertices", false;
    }
    m_mask = (flags | vcUV1 | vcUV2 | vcUV3);
    if (flags & vcUV0) m_mask &= ~vcColour;
  }
  return true;
}

void BasicMesh::setShaderList(StateBlock_Type type, const ShaderList* list) {
  // An out-of-range type is ignored; the list is kept as a plain pointer and not owned.
  if (type < SBT_Count) m_lists[type] = list;
}

const ShaderList* BasicMesh::getShaderList(StateBlock_Type type) const { return type < SBT_Count ? m_lists[type] : nullptr; }

// Takes the centre of the axis-aligned box around all vertices, then the distance to the farthest
// vertex from it. Vertices (0,0,0), (4,0,0) and (0,2,0) give centre (2,1,0), a largest squared
// distance of 5 and a radius of about 2.236.
void BasicMesh::computeBoundingSphere() {
  bool any = false;
  vector3 low, high;
  for (const TriGroup& group : m_groups) {
    if (!group.vertices) continue;
    for (uint32_t v = 0; v < group.vertexCount; ++v) {
      const float* p = group.vertices[v].position;
      if (!any) {
        low = high = vector3(p[0], p[1], p[2]);
        any = true;
        continue;
      }
      low = vector3(std::min(low.x, p[0]), std::min(low.y, p[1]), std::min(low.z, p[2]));
      high = vector3(std::max(high.x, p[0]), std::max(high.y, p[1]), std::max(high.z, p[2]));
    }
  }
  m_centre = any ? vector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f) : vector3();
  // Starting at 1 makes 1 the smallest radius, even for an empty mesh.
  float largest = 1.0f;
  for (const TriGroup& group : m_groups) {
    if (!group.vertices) continue;
    for (uint32_t v = 0; v < group.vertexCount; ++v) {
      const float* p = group.vertices[v].position;
      const float dx = p[0] - m_centre.x, dy = p[1] - m_centre.y, dz = p[2] - m_centre.z;
      const float squared = dx * dx + dy * dy + dz * dz;
      if (squared > largest) largest = squared;
    }
  }
  m_radius = std::sqrt(largest);
}

void BasicMesh::optimize() {
  // Must run first: the loop below moves the vertices away, and the sphere can only be computed
  // while groups still hold them.
  computeBoundingSphere();
  for (TriGroup& group : m_groups) {
    group.vertexArray.reset();
    if (!group.vertices) continue;
    std::unique_ptr<VertexArray> array(VertexArray::create());
    // On failure the group keeps its vertices but has no array, so apply returns false and it is
    // not drawn.
    if (!array) continue;
    array->own(static_cast<int>(group.vertexCount), std::move(group.vertices), m_mask);
    array->optimize(true);
    group.vertexArray = std::move(array);
  }
}

void BasicMesh::createDisplayLists() {
  for (TriGroup& group : m_groups) group.createDisplayList();
}

void BasicMesh::getBoundingSphere(float* radius, vector3* centre) const {
  if (radius != nullptr) *radius = m_radius;
  if (centre != nullptr) *centre = m_centre;
}

// An override block replaces each group's own shader, with all passes enabled and no variables,
// and works even without an instance. Otherwise the group's material picks block, mask and
// variables from the instance, and a null instance or block draws nothing.
void BasicMesh::render(const MeshInstance* instance, Mesh::LockType, uint32_t, float alpha, const vector4& colour) {
  CompoundStateBlock* override = getOverrideShaderBlock();
  for (const TriGroup& group : m_groups) {
    if (override != nullptr) {
      group.render(override, 0xFFFFFFFFu, alpha, colour, nullptr);
      continue;
    }
    if (instance == nullptr) continue;
    CompoundStateBlock* block = instance->getBlock(group.material);
    if (block == nullptr) continue;
    group.render(block, instance->getBlockMask(group.material), alpha, colour, instance->getVariable(group.material));
  }
}

void BasicMesh::render(const ShaderBinding* binding, float alpha, const vector4& colour) {
  CompoundStateBlock* override = getOverrideShaderBlock();
  for (const TriGroup& group : m_groups) {
    // A null binding draws nothing unless an override is set.
    if (override != nullptr) group.render(override, 0xFFFFFFFFu, alpha, colour, nullptr);
    else if (binding != nullptr) group.render(binding->getBlock(), binding->getActiveMask(), alpha, colour, binding->getVariables());
  }
}

void BasicMesh::renderSimple() {
  for (const TriGroup& group : m_groups) {
    if (!group.apply()) continue;
    group.doRenderSimple();
    group.unapply();
  }
}
