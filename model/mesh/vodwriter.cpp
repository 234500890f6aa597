#include "model/mesh/vodwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/byteio.h"
#include "core/iff.h"
#include "core/math/aabbgrid.h"
#include "core/streams/ramstream.h"
#include "core/streams/replacementfile.h"

namespace {

// Writes one chunk's payload bytes (the chunk is open).
bool payload(IFF& iff, const ByteWriter& bytes) {
  const std::vector<uint8_t>& data = bytes.Buffer();
  return data.empty() || iff.write(data.data(), static_cast<unsigned>(data.size()), 1, true);
}

bool chunk(IFF& iff, IFFType kind, uint32_t id, uint32_t version, const ByteWriter& bytes) {
  return iff.push(kind, id, version) && payload(iff, bytes) && iff.pop();
}

void floats(ByteWriter& out, const float* values, int count) {
  for (int i = 0; i < count; ++i) out.F32LE(values[i]);
}

void meshBody(ByteWriter& out, uint32_t level, const VodMesh& mesh) {
  out.U32LE(level);
  out.U32LE(static_cast<uint32_t>(mesh.groups.size()));
  for (const VodGroup& group : mesh.groups) {
    out.U32LE(group.material);
    out.U32LE(group.flags);
    out.U32LE(static_cast<uint32_t>(group.vertices.size()));
    for (const VodVertex& v : group.vertices) {
      if (group.flags & 0x1) floats(out, v.position, 4);
      if (group.flags & 0x2) floats(out, v.normal, 4);
      if (group.flags & 0x4) out.U32LE(v.colour);
      if (group.flags & 0x8) floats(out, v.uv, 2);
      if (group.flags & 0x2000) floats(out, v.tangent, 3);
      if (group.flags & 0x4000) floats(out, v.binormal, 3);
    }
    out.U16LE(static_cast<uint16_t>(group.primitives.size()));
    for (const VodPrimitive& p : group.primitives) {
      out.U32LE(p.type);
      out.U32LE(static_cast<uint32_t>(p.indices.size()));
      for (uint16_t index : p.indices) out.U16LE(index);
    }
  }
}

// One BMSH chunk per mesh, each headed by its position in the list.
bool basicMeshes(IFF& iff, const std::vector<VodMesh>& meshes) {
  bool ok = true;
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    ByteWriter body;
    meshBody(body, static_cast<uint32_t>(i), meshes[i]);
    ok = ok && chunk(iff, IFF_NRML, IFFId("BMSH"), 1400, body);
  }
  return ok;
}

void addQuad(VodGroup& group, const float (&corners)[4][3], const float normal[3]) {
  static const float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const auto base = static_cast<uint16_t>(group.vertices.size());
  for (int i = 0; i < 4; ++i) {
    VodVertex v;
    for (int c = 0; c < 3; ++c) v.position[c] = corners[i][c], v.normal[c] = normal[c];
    v.uv[0] = kUV[i][0], v.uv[1] = kUV[i][1];
    group.vertices.push_back(v);
  }
  auto& indices = group.primitives.front().indices;
  for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + i));
}

// The unit normal of the plane through the first three corners (counter-clockwise seen from
// outside); zero for corners on one line.
void faceNormal(const float (*corners)[3], float (&n)[3]) {
  float e1[3], e2[3];
  for (int c = 0; c < 3; ++c) e1[c] = corners[1][c] - corners[0][c], e2[c] = corners[2][c] - corners[0][c];
  n[0] = e1[1] * e2[2] - e1[2] * e2[1];
  n[1] = e1[2] * e2[0] - e1[0] * e2[2];
  n[2] = e1[0] * e2[1] - e1[1] * e2[0];
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (float& c : n) c = length > 0.0f ? c / length : 0.0f;
}

void addTriangle(VodGroup& group, const float (&corners)[3][3]) {
  float n[3];
  faceNormal(corners, n);
  const auto base = static_cast<uint16_t>(group.vertices.size());
  for (int i = 0; i < 3; ++i) {
    VodVertex v;
    for (int c = 0; c < 3; ++c) v.position[c] = corners[i][c], v.normal[c] = n[c];
    v.uv[0] = i == 1 ? 1.0f : 0.0f, v.uv[1] = i == 2 ? 1.0f : 0.0f;
    group.vertices.push_back(v);
    group.primitives.front().indices.push_back(static_cast<uint16_t>(base + i));
  }
}

void addFlatQuad(VodGroup& group, const float (&corners)[4][3]) {
  float n[3];
  faceNormal(corners, n);
  addQuad(group, corners, n);
}

VodGroup emptyGroup(uint32_t material) {
  VodGroup group;
  group.material = material;
  group.primitives.resize(1);
  return group;
}

// The docking chunk: each path's name, an empty second name, its field counts, the optional
// path fields the count asks for, then its records with the optional point fields.
ByteWriter dockChunk(const std::vector<VodDockPath>& paths) {
  ByteWriter out;
  out.I32LE(static_cast<int32_t>(paths.size()));
  for (const VodDockPath& path : paths) {
    out.String32LE(path.name);
    out.String32LE("");
    out.I32LE(path.pathFields);
    out.I32LE(path.pointFields);
    if (path.pathFields > 0) out.I32LE(path.type);
    if (path.pathFields > 1) out.I32LE(path.latch);
    if (path.pathFields > 2) out.F32LE(0.0f);
    if (path.pathFields > 3) out.String32LE(path.families);
    if (path.pathFields > 4) out.I32LE(path.animated);
    if (path.pathFields > 5) out.String32LE(path.links);
    // Counts beyond the known fields write zeros, as a newer exporter's unknown fields would.
    for (int32_t extra = 6; extra < path.pathFields; ++extra) out.I32LE(0);
    out.I32LE(static_cast<int32_t>(path.points.size()));
    for (const VodDockPoint& point : path.points) {
      floats(out, point.position, 3);
      floats(out, point.rotation, 3);
      const int32_t ints[] = {point.useOrientation, 0, 0, 0, point.matchOrientation, point.forceBehaviour,
                              point.control, point.queueOrigin, point.marked, point.release};
      for (int32_t field = 0; field < path.pointFields; ++field) {
        if (field == 1) out.F32LE(point.tolerance);
        else if (field == 3) out.F32LE(point.speed);
        else out.I32LE(field < 10 ? ints[field] : 0);
      }
    }
  }
  return out;
}

bool writeDetail(IFF& iff, const VodModel& model) {
  bool ok = iff.push(IFF_FORM, IFFId("DTRM"));
  if (!model.joints.empty()) {
    ByteWriter out;
    out.U32LE(static_cast<uint32_t>(model.joints.size()));
    for (const VodJoint& joint : model.joints) {
      out.String32LE(joint.name);
      out.String32LE(joint.parent);
      floats(out, joint.position, 3);
      floats(out, joint.rotation, 3);
      const float unused[3] = {};
      floats(out, unused, 3);
      floats(out, joint.axis, 3);
      out.Bytes("\0\0\0", 3);
    }
    ok = ok && chunk(iff, IFF_DATA, IFFId("HIER"), 0, out);
  }
  for (const VodTrailShape& shape : model.trailShapes) {
    ByteWriter out;
    out.String32LE(shape.name);
    out.String32LE(shape.second);
    out.U32LE(static_cast<uint32_t>(shape.points.size()));
    for (const auto& point : shape.points) {
      const float xyz[3] = {point[0], point[1], 0.0f};
      floats(out, xyz, 3);
    }
    ok = ok && chunk(iff, IFF_DATA, IFFId("ETSH"), 0, out);
  }
  for (const VodBurn& burn : model.burns) {
    ByteWriter out;
    out.String32LE(burn.name);
    out.String32LE(burn.joint);
    out.U32LE(burn.paths.empty() ? 0u : static_cast<uint32_t>(burn.paths[0].size()));
    out.U32LE(static_cast<uint32_t>(burn.paths.size()));
    for (const auto& path : burn.paths) {
      for (const auto& point : path) floats(out, point.data(), 3);
    }
    ok = ok && chunk(iff, IFF_DATA, IFFId("BURN"), 0, out);
  }
  for (const VodGlow& glow : model.glows) {
    ByteWriter info;
    info.String32LE(glow.name);
    info.String32LE(glow.joint);
    info.U32LE(glow.lod);
    ByteWriter body;
    meshBody(body, 0, glow.mesh);
    ok = ok && iff.push(IFF_FORM, IFFId("GLOW")) && chunk(iff, IFF_DATA, IFFId("INFO"), 0, info) &&
         chunk(iff, IFF_NRML, IFFId("BMSH"), 1400, body) && iff.pop();
  }
  if (!model.navLights.empty()) {
    ByteWriter out;
    const uint32_t version = model.navLightVersion;
    out.U32LE(static_cast<uint32_t>(model.navLights.size()));
    for (const VodNavLight& light : model.navLights) {
      out.String32LE(light.joint);
      out.F32LE(light.firstValue);
      out.F32LE(light.size);
      out.F32LE(light.phase);
      out.F32LE(light.frequency);
      out.String32LE(light.style);
      floats(out, light.colour.data(), 4);
      if (version >= 1) out.F32LE(light.attenuation);
      if (version >= 2) out.Bytes(light.visible ? "\x01" : "\x00", 1);
      if (version >= 3) out.Bytes(light.extraLight ? "\x01" : "\x00", 1);
    }
    ok = ok && chunk(iff, version == 0 ? IFF_DATA : IFF_NRML, IFFId("NAVL"), version, out);
  }
  if (!model.bounds.empty()) {
    ByteWriter out;
    out.String32LE("bounds");
    out.String32LE("");
    out.I32LE(static_cast<int32_t>(model.bounds.size()));
    for (const auto& point : model.bounds) floats(out, point.data(), 3);
    out.I32LE(0);
    ok = ok && chunk(iff, IFF_DATA, IFFId("BNDV"), 0, out);
  }
  for (const VodCollision& collision : model.collisions) {
    ByteWriter name;
    name.String32LE(collision.joint);
    ok = ok && iff.push(IFF_FORM, IFFId("COLD")) && payload(iff, name);
    if (collision.hasBox) {
      ByteWriter out;
      floats(out, collision.boxA, 3);
      floats(out, collision.boxB, 3);
      ok = ok && chunk(iff, IFF_DATA, IFFId("BBOX"), 0, out);
    }
    if (collision.hasSphere) {
      ByteWriter out;
      floats(out, collision.centre, 3);
      out.F32LE(collision.radius);
      ok = ok && chunk(iff, IFF_DATA, IFFId("BSPH"), 0, out);
    }
    if (!collision.indices.empty()) {
      ByteWriter out;
      out.U32LE(static_cast<uint32_t>(collision.vertices.size() / 3));
      floats(out, collision.vertices.data(), static_cast<int>(collision.vertices.size() / 3 * 3));
      out.U32LE(static_cast<uint32_t>(collision.indices.size()));
      for (uint16_t index : collision.indices) out.U16LE(index);
      ok = ok && chunk(iff, IFF_DATA, IFFId("TRIS"), 0, out);
    }
    ok = ok && iff.pop();
  }
  for (const VodDecalRefMesh& mesh : model.decalRefMeshes) {
    ok = ok && iff.push(IFF_FORM, IFFId("BSRM"));
    ByteWriter desc;
    desc.String32LE(mesh.name);
    desc.String32LE(mesh.joint);
    desc.U32LE(mesh.description);
    ok = ok && chunk(iff, IFF_NRML, IFFId("DESC"), 0, desc);
    if (mesh.hasSphere) {
      ByteWriter out;
      floats(out, mesh.centre, 3);
      out.F32LE(mesh.radius);
      ok = ok && chunk(iff, IFF_NRML, IFFId("BSPH"), 0, out);
    }
    if (mesh.hasBox) {
      ByteWriter out;
      floats(out, mesh.boxMin, 3);
      floats(out, mesh.boxMax, 3);
      ok = ok && chunk(iff, IFF_NRML, IFFId("BBOX"), 0, out);
    }
    const auto pointsAndIndices = [&](const char (&id)[5], const std::vector<float>& points,
                                      const std::vector<uint16_t>& indices) {
      ByteWriter out;
      out.U32LE(static_cast<uint32_t>(points.size() / 3));
      floats(out, points.data(), static_cast<int>(points.size() / 3 * 3));
      out.U32LE(static_cast<uint32_t>(indices.size()));
      for (uint16_t index : indices) out.U16LE(index);
      ok = ok && chunk(iff, IFF_NRML, IFFId(id), 0, out);
    };
    pointsAndIndices("TRIS", mesh.vertices, mesh.indices);
    pointsAndIndices("VNRM", mesh.normals, mesh.normalIndices);
    if (mesh.cells[0] > 0 && mesh.cells[1] > 0 && mesh.cells[2] > 0) {
      ByteWriter out;
      for (uint32_t count : mesh.cells) out.U32LE(count);
      const std::size_t cells = static_cast<std::size_t>(mesh.cells[0]) * mesh.cells[1] * mesh.cells[2];
      for (std::size_t cell = 0; cell < cells; ++cell) {
        const std::vector<uint16_t> none;
        const std::vector<uint16_t>& list = cell < mesh.cellLists.size() ? mesh.cellLists[cell] : none;
        out.U32LE(static_cast<uint32_t>(list.size()));
        for (uint16_t triangle : list) out.U16LE(triangle);
      }
      ok = ok && chunk(iff, IFF_NRML, IFFId("SSUB"), 0, out);
    }
    ok = ok && iff.pop();
  }
  for (const VodMarker& marker : model.markers) {
    ok = ok && iff.push(IFF_FORM, IFFId("MRKR"));
    ByteWriter head;
    head.String32LE(marker.name);
    head.String32LE(marker.parent);
    head.U32LE(0);
    head.U32LE(0);
    for (float value : marker.position) head.F64LE(value);
    for (float value : marker.rotation) head.F64LE(value);
    ok = ok && chunk(iff, IFF_DATA, IFFId("HEAD"), 0, head);
    if (!marker.curves.empty()) {
      ok = ok && iff.push(IFF_FORM, IFFId("KEYF"));
      for (const VodMarkerCurve& curve : marker.curves) {
        ByteWriter out;
        out.String32LE(curve.channel);
        out.U32LE(static_cast<uint32_t>(curve.keys.size()));
        for (const auto& key : curve.keys) {
          out.F64LE(key[0]);
          out.F64LE(key[1]);
          floats(out, key.data() + 2, 4);
        }
        out.U32LE(curve.preInfinity);
        out.U32LE(curve.postInfinity);
        ok = ok && chunk(iff, IFF_DATA, IFFId("ANIM"), 0, out);
      }
      ok = ok && iff.pop();
    }
    ok = ok && iff.pop();
  }
  if (!model.dockPaths.empty()) ok = ok && chunk(iff, IFF_DATA, IFFId("DOCK"), 0, dockChunk(model.dockPaths));
  return ok && iff.pop();
}

// An NRML chunk outside any FORM, which a backdrop's file has and the chunk writer only opens
// inside one: its header written as the writer would, the size counting id and version.
bool outerNRML(IFF& iff, uint32_t id, uint32_t version, const ByteWriter& bytes) {
  const uint32_t size = static_cast<uint32_t>(8 + bytes.Buffer().size());
  return iff.write(&IFF_NRML, 1, 4, true) && iff.write(&size, 1, 4, true) && iff.write(&id, 1, 4, true) &&
         iff.write(&version, 1, 4, true) && payload(iff, bytes);
}

bool writeBackground(IFF& iff, const VodBackground& background) {
  bool ok = true;
  if (background.light) ok = outerNRML(iff, IFFId("BGLT"), 0, ByteWriter());
  if (!background.regions.empty()) {
    // The region's index stands where a model's BMSH keeps its level.
    ok = ok && iff.push(IFF_FORM, IFFId("BGMS")) && basicMeshes(iff, background.regions) && iff.pop();
  }
  for (const VodStarGroup& group : background.starGroups) {
    ByteWriter out;
    if (!group.texture.empty()) {
      out.String32LE(group.texture);
      out.U32LE(static_cast<uint32_t>(group.stars.size()));
      for (const VodStar& star : group.stars) {
        floats(out, star.position, 3);
        out.F32LE(star.size);
        floats(out, star.colour, 4);
      }
      ok = ok && iff.push(IFF_FORM, IFFId("BGSG")) && payload(iff, out) && iff.pop();
    } else {
      out.U32LE(static_cast<uint32_t>(group.stars.size()));
      for (const VodStar& star : group.stars) {
        floats(out, star.position, 3);
        floats(out, star.colour, 3);
        out.F32LE(star.size);
      }
      ok = ok && outerNRML(iff, IFFId("STRF"), 0, out);
    }
  }
  return ok;
}

bool writeSimple(IFF& iff, const VodSimpleMesh& mesh) {
  ByteWriter out;
  out.String32LE(mesh.name);
  out.U32LE(static_cast<uint32_t>(mesh.vertices.size()));
  for (const VodVertex& v : mesh.vertices) {
    floats(out, v.position, 4);
    floats(out, v.normal, 4);
    floats(out, v.uv, 2);
  }
  out.U32LE(static_cast<uint32_t>(mesh.indices.size()));
  for (uint32_t index : mesh.indices) out.U32LE(index);
  return iff.push(IFF_FORM, IFFId("VRMD")) && chunk(iff, IFF_DATA, IFFId("SIMP"), 0, out) && iff.pop();
}

}  // namespace

bool vodDecalRefMeshFromGroups(const std::vector<VodGroup>& groups, VodDecalRefMesh& mesh) {
  for (const VodGroup& group : groups) {
    const std::size_t base = mesh.vertices.size() / 3;
    for (const VodVertex& v : group.vertices) {
      mesh.vertices.insert(mesh.vertices.end(), v.position, v.position + 3);
      mesh.normals.insert(mesh.normals.end(), v.normal, v.normal + 3);
    }
    for (const VodPrimitive& primitive : group.primitives) {
      if (primitive.type != 0x202) continue;
      for (uint16_t index : primitive.indices) {
        mesh.indices.push_back(static_cast<uint16_t>(base + index));
        mesh.normalIndices.push_back(static_cast<uint16_t>(base + index));
      }
    }
  }
  return mesh.vertices.size() / 3 <= 65536 && mesh.indices.size() <= 65535;
}

void vodFinishDecalRefMesh(VodDecalRefMesh& mesh, const uint32_t cells[3]) {
  const std::size_t count = mesh.vertices.size() / 3;
  const auto at = [&](std::size_t i) {
    return vector3(mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]);
  };
  vector3 low = count > 0 ? at(0) : vector3::zero;
  vector3 high = low;
  for (std::size_t i = 1; i < count; ++i) {
    low.minimum(at(i));
    high.maximum(at(i));
  }
  mesh.hasBox = true;
  const float lowXYZ[3] = {low.x, low.y, low.z};
  const float highXYZ[3] = {high.x, high.y, high.z};
  for (int a = 0; a < 3; ++a) {
    mesh.boxMin[a] = lowXYZ[a];
    mesh.boxMax[a] = highXYZ[a];
  }
  const vector3 centre = (low + high) * 0.5f;
  float farthest = 0.0f;
  for (std::size_t i = 0; i < count; ++i) farthest = std::max(farthest, (at(i) - centre).lengthSquared());
  mesh.hasSphere = true;
  mesh.centre[0] = centre.x;
  mesh.centre[1] = centre.y;
  mesh.centre[2] = centre.z;
  // A little over the farthest vertex, so that rounding never rejects a touching query.
  mesh.radius = std::sqrt(farthest) * 1.0001f;
  const std::size_t triangles = mesh.indices.size() / 3;
  if (mesh.normals.empty()) {
    mesh.normalIndices.clear();
    for (std::size_t t = 0; t < triangles; ++t) {
      const vector3 p0 = at(mesh.indices[3 * t]);
      const vector3 n = cross(at(mesh.indices[3 * t + 1]) - p0, at(mesh.indices[3 * t + 2]) - p0);
      vector3 unit = n;
      unit.Normalize();
      mesh.normals.insert(mesh.normals.end(), {unit.x, unit.y, unit.z});
      for (int c = 0; c < 3; ++c) mesh.normalIndices.push_back(static_cast<uint16_t>(t));
    }
  }
  if (cells == nullptr || cells[0] == 0 || cells[1] == 0 || cells[2] == 0) return;
  // The cells are found as the grid finds them, so that a query's cells always meet a
  // touched triangle's.
  AABBGrid<uint16_t> grid;
  grid.setAABB(low, high);
  grid.setGrid(cells[0], cells[1], cells[2]);
  for (int a = 0; a < 3; ++a) mesh.cells[a] = cells[a];
  mesh.cellLists.assign(static_cast<std::size_t>(cells[0]) * cells[1] * cells[2], {});
  for (std::size_t t = 0; t < triangles; ++t) {
    vector3 tLow = at(mesh.indices[3 * t]);
    vector3 tHigh = tLow;
    for (int c = 1; c < 3; ++c) {
      tLow.minimum(at(mesh.indices[3 * t + c]));
      tHigh.maximum(at(mesh.indices[3 * t + c]));
    }
    uint32_t i0, j0, k0, i1, j1, k1;
    grid.getCell(tLow, i0, j0, k0);
    grid.getCell(tHigh, i1, j1, k1);
    for (uint32_t k = k0; k <= k1; ++k)
      for (uint32_t j = j0; j <= j1; ++j)
        for (uint32_t i = i0; i <= i1; ++i) mesh.cellLists[grid.getIndex(i, j, k)].push_back(static_cast<uint16_t>(t));
  }
}

void vodVaryMeshFromGroups(const std::vector<VodGroup>& groups, VodVaryMesh& mesh) {
  for (const VodGroup& group : groups) {
    const int32_t first = static_cast<int32_t>(mesh.wedges.size());
    for (const VodVertex& v : group.vertices) {
      VodVaryWedge wedge;
      wedge.position = static_cast<int32_t>(mesh.positions.size());
      mesh.positions.push_back({v.position[0], v.position[1], v.position[2]});
      std::copy_n(v.normal, 3, wedge.normal);
      for (auto& set : wedge.uv) set[0] = v.uv[0], set[1] = v.uv[1];
      wedge.colour = v.colour;
      mesh.wedges.push_back(wedge);
    }
    for (const VodPrimitive& primitive : group.primitives) {
      if (primitive.type != 0x202) continue;
      for (std::size_t i = 0; i + 2 < primitive.indices.size(); i += 3) {
        VodVaryFace face;
        face.shader = static_cast<int32_t>(group.material);
        for (int c = 0; c < 3; ++c) face.wedge[c] = first + primitive.indices[i + static_cast<std::size_t>(c)];
        mesh.faces.push_back(face);
      }
    }
  }
}

std::vector<uint8_t> vodVaryBody(const VodVaryMesh& mesh) {
  ByteWriter out;
  out.String32LE(mesh.name);
  out.String32LE(mesh.joint);
  out.I32LE(static_cast<int32_t>(mesh.positions.size()));
  out.I32LE(static_cast<int32_t>(mesh.wedges.size()));
  out.I32LE(static_cast<int32_t>(mesh.faces.size()));
  out.I32LE(static_cast<int32_t>(mesh.collapses.size()));
  out.I32LE(mesh.textureSets);
  for (const auto& p : mesh.positions) floats(out, p.data(), 3);
  const int32_t sets = std::clamp(mesh.textureSets, 0, 4);
  for (const VodVaryWedge& w : mesh.wedges) {
    out.I32LE(w.position);
    floats(out, w.normal, 3);
    for (int32_t s = 0; s < sets; ++s) floats(out, w.uv[s], 2);
    out.U32LE(w.colour);
  }
  for (const VodVaryFace& f : mesh.faces) {
    out.I32LE(f.shader);
    for (int32_t w : f.wedge) out.I32LE(w);
    for (int32_t v : f.further) out.I32LE(v);
  }
  for (const auto& collapse : mesh.collapses) {
    out.I32LE(static_cast<int32_t>(collapse.size()));
    for (const VodVaryFixup& fixup : collapse) {
      out.I32LE(fixup.type);
      out.U32LE((fixup.face & 0x0FFFFFFFu) | (fixup.corner << 28));
      out.U16LE(static_cast<uint16_t>(fixup.add));
      out.U16LE(static_cast<uint16_t>(fixup.remove));
    }
  }
  return out.Buffer();
}

bool vodWrite(const VodModel& model, ByteStream& stream) {
  IFF iff;
  iff.attach(&stream);
  if (model.isSimple) return writeSimple(iff, model.simple);
  bool ok = true;
  if (model.hasVersion) {
    ByteWriter out;
    out.U32LE(model.version);
    ok = iff.push(IFF_FORM, IFFId("VERS")) && payload(iff, out) && iff.pop();
  }
  if (model.isBackground) ok = ok && writeBackground(iff, model.background);
  if (model.isBackground && model.subMeshes.empty()) {
    if (!model.joints.empty() || !model.bounds.empty() || !model.collisions.empty() || !model.markers.empty() ||
        !model.dockPaths.empty() || !model.trailShapes.empty() || !model.decalRefMeshes.empty() || !model.burns.empty() ||
        !model.glows.empty() || !model.navLights.empty())
      ok = ok && writeDetail(iff, model);
    return ok;
  }
  ok = ok && iff.push(IFF_FORM, IFFId("VRMD"));
  {
    ByteWriter out;
    out.F32LE(model.scale);
    ok = ok && chunk(iff, IFF_DATA, IFFId("SCAL"), 0, out);
  }
  for (const VodTexture& texture : model.textures) {
    ByteWriter out;
    out.String32LE(texture.name);
    out.Bytes("8888", 4);
    out.U32LE(1);
    out.U32LE(texture.width);
    out.U32LE(texture.height);
    out.Bytes(texture.rgba.data(), texture.rgba.size());
    ok = ok && chunk(iff, IFF_DATA, IFFId("LMIP"), 0, out);
  }
  if (!model.lights.empty()) {
    ByteWriter out;
    out.U32LE(static_cast<uint32_t>(model.lights.size()));
    for (const VodLight& light : model.lights) {
      out.String32LE(light.name);
      out.U32LE(light.type);
      floats(out, light.position, 3);
      floats(out, light.colour, 3);
      floats(out, light.second, 3);
      out.U32LE(light.attenuation);
      out.F32LE(light.range);
    }
    ok = ok && chunk(iff, IFF_DATA, IFFId("LITE"), 0, out);
  }
  for (const VodMaterial& material : model.materials) {
    ByteWriter out;
    out.String32LE(material.name);
    out.String32LE(material.shader);
    out.U32LE(static_cast<uint32_t>(material.parameters.size()));
    for (const VodParameter& p : material.parameters) {
      out.U32LE(0);
      out.U32LE(static_cast<uint32_t>(p.value.size()));
      out.Bytes(p.value.data(), p.value.size());
      if (material.named) out.String32LE(p.name);
    }
    ok = ok && (material.named ? chunk(iff, IFF_NRML, IFFId("STAT"), 1001, out) : chunk(iff, IFF_DATA, IFFId("STAT"), 0, out));
  }
  for (const VodSubMesh& subMesh : model.subMeshes) {
    ByteWriter out;
    out.String32LE(subMesh.name);
    out.String32LE(subMesh.joint);
    out.U32LE(static_cast<uint32_t>(subMesh.levels.size()));
    ok = ok && iff.push(IFF_NRML, IFFId("MULT"), 1400) && payload(iff, out) && basicMeshes(iff, subMesh.levels) &&
         iff.pop();
  }
  for (const VodVaryMesh& vary : model.varyMeshes) {
    const std::vector<uint8_t> body = vodVaryBody(vary);
    ByteWriter out;
    out.Bytes(body.data(), body.size());
    ok = ok && chunk(iff, IFF_DATA, IFFId("VARY"), 0, out);
  }
  for (const VodGoblin& goblin : model.goblins) {
    ByteWriter out;
    out.String32LE(goblin.name);
    out.String32LE(goblin.joint);
    ByteWriter body;
    meshBody(body, 0, goblin.mesh);
    ok = ok && iff.push(IFF_NRML, IFFId("GOBG"), 1400) && payload(iff, out) &&
         chunk(iff, IFF_NRML, IFFId("BMSH"), 1400, body) && iff.pop();
  }
  ok = ok && iff.pop();
  if (!model.joints.empty() || !model.bounds.empty() || !model.collisions.empty() || !model.markers.empty() ||
        !model.dockPaths.empty() || !model.trailShapes.empty() || !model.decalRefMeshes.empty() || !model.burns.empty() ||
        !model.glows.empty() || !model.navLights.empty())
    ok = ok && writeDetail(iff, model);
  return ok;
}

std::vector<uint8_t> vodBytes(const VodModel& model) {
  RamStream stream;
  stream.Open(0);
  if (!vodWrite(model, stream)) return {};
  const uint8_t* data = stream.GetBuffer();
  return std::vector<uint8_t>(data, data + stream.GetLen());
}

bool vodWriteFile(const VodModel& model, const char* realPath, std::string& error) {
  ReplacementFile file(realPath);
  if (!file.IsOpen()) {
    error = std::string("cannot write '") + realPath + "'";
    return false;
  }
  if (!vodWrite(model, file) || !file.Commit()) {
    error = std::string("cannot write '") + realPath + "'";
    return false;
  }
  return true;
}

VodGroup vodBox(const float c[3], const float h[3], uint32_t material) {
  VodGroup group = emptyGroup(material);
  const float x0 = c[0] - h[0], x1 = c[0] + h[0], y0 = c[1] - h[1], y1 = c[1] + h[1], z0 = c[2] - h[2], z1 = c[2] + h[2];
  const float faces[6][4][3] = {
      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}},
      {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, {{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}},
      {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}},
  };
  for (const auto& face : faces) addFlatQuad(group, face);
  return group;
}

VodGroup vodWedge(const float c[3], const float h[3], uint32_t material) {
  VodGroup group = emptyGroup(material);
  const float x0 = c[0] - h[0], x1 = c[0] + h[0], y0 = c[1] - h[1], y1 = c[1] + h[1], z0 = c[2] - h[2], z1 = c[2] + h[2];
  const float zm = c[2];
  // The top is drawn to a ridge along x at the centre's z.
  const float quads[3][4][3] = {
      {{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}},
      {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, zm}, {x0, y1, zm}},
      {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, zm}, {x1, y1, zm}},
  };
  for (const auto& quad : quads) addFlatQuad(group, quad);
  const float ends[2][3][3] = {{{x1, y0, z0}, {x1, y1, zm}, {x1, y0, z1}}, {{x0, y0, z1}, {x0, y1, zm}, {x0, y0, z0}}};
  for (const auto& end : ends) addTriangle(group, end);
  return group;
}

VodGroup vodCylinder(const float c[3], float radius, float halfLength, int sides, uint32_t material) {
  VodGroup group = emptyGroup(material);
  sides = sides < 3 ? 3 : (sides > 256 ? 256 : sides);
  const float pi2 = 6.28318530718f;
  for (int s = 0; s < sides; ++s) {
    const float a0 = pi2 * static_cast<float>(s) / static_cast<float>(sides);
    const float a1 = pi2 * static_cast<float>(s + 1) / static_cast<float>(sides);
    const float p0[2] = {std::cos(a0) * radius, std::sin(a0) * radius};
    const float p1[2] = {std::cos(a1) * radius, std::sin(a1) * radius};
    const float side[4][3] = {{c[0] + p0[0], c[1] + p0[1], c[2] - halfLength},
                              {c[0] + p1[0], c[1] + p1[1], c[2] - halfLength},
                              {c[0] + p1[0], c[1] + p1[1], c[2] + halfLength},
                              {c[0] + p0[0], c[1] + p0[1], c[2] + halfLength}};
    addFlatQuad(group, side);
    const float top[3][3] = {{c[0], c[1], c[2] + halfLength}, {side[3][0], side[3][1], side[3][2]}, {side[2][0], side[2][1], side[2][2]}};
    addTriangle(group, top);
    const float bottom[3][3] = {{c[0], c[1], c[2] - halfLength}, {side[1][0], side[1][1], side[1][2]}, {side[0][0], side[0][1], side[0][2]}};
    addTriangle(group, bottom);
  }
  return group;
}

namespace {

struct Listing {
  std::string* text;
  int depth = 0;
};

int listChunk(IFF* iff, IFFChunk* chunk, void* context, void*) {
  auto& listing = *static_cast<Listing*>(context);
  char id[5] = {};
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(chunk->id >> (24 - 8 * i));
    id[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  const char* kind = chunk->kind == IFF_FORM ? "FORM" : chunk->kind == IFF_NRML ? "NRML" : "DATA";
  char line[160];
  std::snprintf(line, sizeof line, "%*s%s %s version %u size %u\n", listing.depth * 2, "", kind, id, chunk->version, chunk->size);
  listing.text->append(line);
  if (chunk->id == IFFId("HEAD") || chunk->id == IFFId("ANIM")) {
    // A marker's head names it; a keyframed channel gives its name and key count.
    std::string name;
    uint32_t keys = 0;
    if (!chunk->read(name) || (chunk->id == IFFId("ANIM") && !chunk->read(&keys, 1, 4))) return IFF_PARSE_ERROR;
    const std::string detail = chunk->id == IFFId("HEAD") ? "marker '" + name + "'"
                                                          : "channel '" + name + "' keys " + std::to_string(keys);
    listing.text->append(static_cast<size_t>(listing.depth * 2 + 2), ' ').append(detail).append("\n");
    return 0;
  }
  // Forms and NRML chunks of the model hold child chunks after their payload.
  // The version form holds its number only, a textured star group its stars; a collision form
  // begins with its joint's name.
  const bool leafForm = chunk->id == IFFId("VERS") || chunk->id == IFFId("BGSG");
  const bool parent = (chunk->kind == IFF_FORM && !leafForm) || chunk->id == IFFId("MULT") || chunk->id == IFFId("GOBG");
  if (!parent) return 0;
  if (chunk->kind == IFF_FORM && chunk->id == IFFId("COLD")) {
    std::string joint;
    if (!chunk->read(joint)) return IFF_PARSE_ERROR;
  }
  if (chunk->kind == IFF_NRML) {
    std::string skipped;
    if (!chunk->read(skipped) || !chunk->read(skipped)) return IFF_PARSE_ERROR;
    if (chunk->id == IFFId("MULT")) {
      uint32_t levels;
      if (!chunk->read(&levels, 1, 4)) return IFF_PARSE_ERROR;
    }
  }
  ++listing.depth;
  iff->setDefaultHandler(listChunk, context, nullptr);
  const int result = iff->parse();
  --listing.depth;
  return result;
}

}  // namespace

bool vodListChunks(ByteStream& stream, std::string& text, std::string& error) {
  IFF iff;
  iff.attach(&stream);
  Listing listing{&text};
  iff.setDefaultHandler(listChunk, &listing, nullptr);
  const int result = iff.parse();
  if (result != 0 || iff.hasFailed()) {
    error = std::string("'") + stream.GetStreamName() + "' is damaged";
    return false;
  }
  return true;
}
