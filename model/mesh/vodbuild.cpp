// Reads a model description from a Lua file: a global table "model" with the optional lists
// textures, lights, materials, meshes (each with levels of parts), progressive meshes (vary: parts
// and collapses of fixups), goblins (with parts) and
// joints, engine trails, burns (paths of points) and glows (parts at a joint), or a simple
// mesh.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "core/byteio.h"
#include "core/streams/diskfilestream.h"
#include "lua/luaconfig.h"
#include "model/mesh/vodwriter.h"
#include "render/image.h"

namespace {

// Typed access to the Lua table currently entered, with defaults for absent entries. The Lua table
// stack and m_path move together, so each enter that returns true needs exactly one leave. It
// keeps a reference to the LuaConfig, so code that queries that object directly sees the same
// current table.
class Reader {
 public:
  Reader(LuaConfig& lua, const char* file) : m_lua(lua), m_file(file) {}

  bool failed() const { return !m_error.empty(); }
  const std::string& error() const { return m_error; }

  void fail(const std::string& field, const std::string& what) {
    // The first error is kept and later ones are dropped, as they are often consequences of it. A
    // mesh without levels gives a message such as 'ship.lua': model.meshes.2.levels: a mesh needs
    // at least one level.
    if (m_error.empty()) m_error = "'" + m_file + "': " + path() + (field.empty() ? "" : "." + field) + ": " + what;
  }

  // Enters the entry name when it is a table; false (no push) when it is missing.
  bool enter(const std::string& name, bool required) {
    if (m_lua.GetType(name.c_str()) != LuaConfig::LT_TABLE) {
      if (required) fail(name, "a table is missing");
      return false;
    }
    // The push and the path entry belong together; one without the other would make later lookups
    // or error messages refer to the wrong table.
    m_lua.PushTable(name.c_str());
    m_path.push_back(name);
    return true;
  }
  void leave() {
    m_lua.PopTable();
    m_path.pop_back();
  }
  // Walks the elements 1, 2, ... that are tables.
  template <class F>
  void each(const std::string& list, F f) {
    // A missing list counts as an empty one and is no error.
    if (!enter(list, false)) return;
    // The walk ends at the first index that is not a table, so a gap hides the elements after it.
    // It also ends once an error is recorded.
    for (int i = 1; !failed() && enter(std::to_string(i), false); ++i) {
      // The callback gets a zero-based index while error paths show the Lua index, from 1. It may
      // return early, but must first leave any table it entered itself.
      f(i - 1);
      leave();
    }
    leave();
  }

  std::string text(const char* name, const char* fallback) {
    std::string value;
    return m_lua.GetString(name, value) ? value : std::string(fallback);
  }
  float number(const char* name, float fallback) {
    // Loading the fallback first lets it stand when GetFloat writes nothing.
    float value = fallback;
    m_lua.GetFloat(name, value);
    return value;
  }
  uint32_t integer(const char* name, uint32_t fallback) {
    int value = static_cast<int>(fallback);
    m_lua.GetInt(name, value);
    // Rejecting negatives here keeps a value such as -1 from turning into a huge unsigned number
    // in the caller.
    if (value < 0) {
      fail(name, "a negative number");
      return fallback;
    }
    return static_cast<uint32_t>(value);
  }
  // Exactly count numbers from the array name; false when it is missing (fills nothing).
  bool vector(const char* name, float* out, int count, bool required) {
    // Sixteen is the most numbers read, so count must not exceed it.
    float values[16];
    const int got = m_lua.GetType(name) == LuaConfig::LT_TABLE ? m_lua.GetFloatArray(name, values, 16) : -1;
    if (got < 0) {
      if (required) fail(name, "missing");
      return false;
    }
    // Both too few and too many numbers fail. Nothing is copied until the count matches, so the
    // caller's defaults survive a missing or malformed array.
    if (got != count) {
      fail(name, "needs " + std::to_string(count) + " numbers");
      return false;
    }
    std::memcpy(out, values, sizeof(float) * static_cast<std::size_t>(count));
    return true;
  }

 private:
  std::string path() const {
    std::string joined;
    for (const std::string& part : m_path) joined += (joined.empty() ? "" : ".") + part;
    return joined;
  }

  LuaConfig& m_lua;
  std::string m_file;
  std::string m_error;
  std::vector<std::string> m_path;
};

// Appends one group per part to the mesh, without clearing what it already holds. Shared by mesh
// levels, progressive meshes, goblins, decals, glows and background regions.
void readParts(Reader& in, VodMesh& mesh) {
  in.each("parts", [&](int) {
    const std::string kind = in.text("kind", "box");
    const uint32_t material = in.integer("material", 0);
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float size[3] = {1.0f, 1.0f, 1.0f};
    in.vector("centre", centre, 3, false);
    if (kind == "box" || kind == "wedge") {
      in.vector("size", size, 3, false);
      // The shape builders take half extents, so a size of 2 becomes 1 on either side of the
      // centre.
      const float half[3] = {size[0] * 0.5f, size[1] * 0.5f, size[2] * 0.5f};
      mesh.groups.push_back(kind == "box" ? vodBox(centre, half, material) : vodWedge(centre, half, material));
    } else if (kind == "cylinder") {
      const float radius = in.number("radius", 1.0f);
      const float length = in.number("length", 1.0f);
      mesh.groups.push_back(vodCylinder(centre, radius, length * 0.5f, static_cast<int>(in.integer("sides", 12)), material));
    } else {
      in.fail("kind", "unknown part '" + kind + "' (box, wedge or cylinder)");
      // Leaving here matters because no group was added: the colour code below would otherwise
      // recolour the previous part, or read the back of an empty list.
      return;
    }
    uint32_t colour = 0;
    float rgba[4];
    if (in.vector("colour", rgba, 4, false)) {
      // The first number ends up in the top byte and the fourth in the lowest. For example, 1,
      // 0.5, 0, 1 gives the bytes 255, 127, 0, 255, that is 0xFF7F00FF.
      for (float c : rgba) colour = (colour << 8) | static_cast<uint32_t>(c <= 0.0f ? 0 : c >= 1.0f ? 255 : c * 255.0f);
      VodGroup& group = mesh.groups.back();
      // The flag is set together with the colours of the group's vertices, and only for parts that
      // give a colour.
      group.flags |= 0x4;
      for (VodVertex& v : group.vertices) v.colour = colour;
    }
  });
}

// Stores the value as little-endian bytes: 4 for an int, texture or float, 16 for a colour or
// vector. If several keys are present, the first in the order tested below wins.
void readParameter(Reader& in, LuaConfig& lua, VodParameter& p) {
  p.name = in.text("name", "");
  ByteWriter out;
  float values[4];
  if (lua.GetType("int") != LuaConfig::LT_NIL) {
    // Read through number and truncated, because integer would reject negative values.
    out.I32LE(static_cast<int32_t>(in.number("int", 0.0f)));
  } else if (lua.GetType("texture") != LuaConfig::LT_NIL) {
    out.I32LE(static_cast<int32_t>(in.number("texture", -1.0f)));
  } else if (lua.GetType("float") != LuaConfig::LT_NIL) {
    out.F32LE(in.number("float", 0.0f));
  } else if (in.vector("colour", values, 4, false) || in.vector("vector", values, 4, false)) {
    for (float v : values) out.F32LE(v);
  } else if (!in.failed()) {
    // A colour or vector of the wrong length has already failed by now, so this message is for a
    // parameter with none of the five keys.
    in.fail("", "a parameter needs int, texture, float, colour or vector");
  }
  p.value = out.Buffer();
}

// The three numbers of the current table's entries 1 to 3.
void triple(Reader& in, float* out) {
  // A missing entry counts as 0 and is no error, unlike in Reader::vector, which insists on the
  // exact count.
  for (int c = 0; c < 3; ++c) out[c] = in.number(std::to_string(c + 1).c_str(), 0.0f);
}

// Reads the optional sections that hang on joints or stand beside the meshes. It expects the model
// table to be the current one and leaves it so; an absent section adds nothing to the model.
void readDetail(Reader& in, LuaConfig& lua, VodModel& model) {
  // A model with joints is versioned: 1 unless the description says otherwise.
  const bool versioned = lua.GetType("version") != LuaConfig::LT_NIL;
  // One tree: the first joint is the root, every other names a parent listed before it.
  std::set<std::string> names;
  in.each("joints", [&](int index) {
    VodJoint joint;
    joint.name = in.text("name", "");
    joint.parent = in.text("parent", "");
    in.vector("position", joint.position, 3, false);
    in.vector("rotation", joint.rotation, 3, false);
    in.vector("axis", joint.axis, 3, false);
    if (index == 0 && !joint.parent.empty()) in.fail("parent", "the first joint is the root and has none");
    // The joint's own name is added to the set only further down, so a joint naming itself as
    // parent fails too. With parents limited to earlier joints, no cycle can arise.
    if (index > 0 && names.count(joint.parent) == 0)
      in.fail("parent", "'" + joint.parent + "' is no joint listed before this one");
    if (joint.name.empty()) in.fail("name", "missing");
    else if (!names.insert(joint.name).second) in.fail("name", "'" + joint.name + "' is named twice");
    model.joints.push_back(joint);
  });
  if (versioned || !model.joints.empty()) {
    model.hasVersion = true;
    model.version = in.integer("version", 1);
  }
  if (in.enter("bounds", false)) {
    float low[3], high[3];
    // Bounds come either as a min and max pair or as a list of points. Once min is present, max is
    // required; without min this form is skipped.
    if (in.vector("min", low, 3, false) && in.vector("max", high, 3, true)) {
      // The corners in the box order: the minimum first, the maximum seventh.
      static const int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                        {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
      // A 1 takes the high value on that axis. With low 0, 0, 0 and high 2, 3, 4, the second
      // corner is 2, 0, 0.
      for (const auto& corner : kCorner)
        model.bounds.push_back({corner[0] ? high[0] : low[0], corner[1] ? high[1] : low[1], corner[2] ? high[2] : low[2]});
    }
    // The table has to be left first, because each enters it again by name.
    in.leave();
    in.each("bounds", [&](int) {
      std::array<float, 3> point;
      triple(in, point.data());
      model.bounds.push_back(point);
    });
  }
  in.each("collision", [&](int) {
    VodCollision collision;
    collision.joint = in.text("joint", "");
    if (in.enter("box", false)) {
      // The box counts only when both corners were read; if a fails, b is not looked at.
      collision.hasBox = in.vector("a", collision.boxA, 3, true) && in.vector("b", collision.boxB, 3, true);
      in.leave();
    }
    if (in.enter("sphere", false)) {
      collision.hasSphere = in.vector("centre", collision.centre, 3, true);
      collision.radius = in.number("radius", 0.0f);
      in.leave();
    }
    in.each("vertices", [&](int) {
      float v[3];
      triple(in, v);
      // Vertices are stored flat, three floats each.
      collision.vertices.insert(collision.vertices.end(), v, v + 3);
    });
    in.each("triangles", [&](int) {
      float t[3];
      triple(in, t);
      for (float index : t) {
        // An index out of range fails the description; converting it would be undefined.
        if (index < 0.0f || index > 65535.0f) {
          in.fail("triangles", "indices run from 0 to 65535");
          // The remaining indices are still looked at, but the recorded error already makes the
          // whole build return false.
          continue;
        }
        // The range test above matches what 16 bits can hold; a fraction is cut off.
        collision.indices.push_back(static_cast<uint16_t>(index));
      }
    });
    model.collisions.push_back(collision);
  });
  in.each("decals", [&](int) {
    VodDecalRefMesh mesh;
    mesh.name = in.text("name", "");
    mesh.joint = in.text("joint", "");
    mesh.description = in.integer("description", 0);
    // The parts are built in a temporary mesh and then merged into a single reference mesh. Its
    // limit of 21,845 triangles comes to 65,535 indices.
    VodMesh shape;
    readParts(in, shape);
    if (!vodDecalRefMeshFromGroups(shape.groups, mesh)) {
      in.fail("parts", "a reference mesh holds at most 65,536 vertices and 21,845 triangles");
      return;
    }
    float grid[3] = {0.0f, 0.0f, 0.0f};
    in.vector("grid", grid, 3, false);
    // The negated form of the test makes NaN fail as well, which has to happen before the
    // conversion to unsigned below.
    for (float count : grid)
      if (!(count >= 0.0f && count <= 64.0f)) {
        in.fail("grid", "cell counts run from 0 to 64");
        return;
      }
    // Fractions are cut off, so 2.5 becomes 2 cells. Without a grid entry all three counts are 0.
    const uint32_t cells[3] = {static_cast<uint32_t>(grid[0]), static_cast<uint32_t>(grid[1]), static_cast<uint32_t>(grid[2])};
    vodFinishDecalRefMesh(mesh, cells);
    model.decalRefMeshes.push_back(mesh);
  });
  in.each("trails", [&](int) {
    VodTrailShape shape;
    shape.name = in.text("name", "");
    shape.second = in.text("second", "");
    in.each("points", [&](int) {
      float p[3];
      triple(in, p);
      // Trail points are two-dimensional: triple reads a third number, which is dropped.
      shape.points.push_back({p[0], p[1]});
    });
    model.trailShapes.push_back(shape);
  });
  in.each("burns", [&](int) {
    VodBurn burn;
    burn.name = in.text("name", "burn");
    burn.joint = in.text("joint", "");
    if (burn.joint.empty()) in.fail("joint", "missing");
    in.each("paths", [&](int) {
      // The path is added before its points are read, so the inner callback can append to the last
      // one.
      burn.paths.emplace_back();
      in.each("points", [&](int) {
        std::array<float, 3> p;
        triple(in, p.data());
        burn.paths.back().push_back(p);
      });
      // Each path is compared with the first one, which passes trivially against itself.
      if (burn.paths.back().size() != burn.paths.front().size())
        in.fail("points", "every path of a burn has the same number of points");
    });
    model.burns.push_back(burn);
  });
  in.each("glows", [&](int) {
    VodGlow glow;
    glow.name = in.text("name", "glow");
    glow.joint = in.text("joint", "");
    if (glow.joint.empty()) in.fail("joint", "missing");
    glow.lod = in.integer("lod", 0);
    if (glow.lod > 3) in.fail("lod", "levels of detail run from 0 to 3");
    readParts(in, glow.mesh);
    if (glow.mesh.groups.empty()) in.fail("parts", "a glow needs at least one part");
    model.glows.push_back(glow);
  });
  // Unlike the plain lists, this is a table holding a version beside its own list of lights. The
  // model's version field is touched only when the table exists.
  if (in.enter("navlights", false)) {
    model.navLightVersion = static_cast<uint32_t>(in.integer("version", 3));
    in.each("lights", [&](int) {
      VodNavLight light;
      light.joint = in.text("joint", "");
      if (light.joint.empty()) in.fail("joint", "missing");
      light.style = in.text("style", "");
      light.firstValue = in.number("value", 0.0f);
      light.size = in.number("size", 1.0f);
      light.phase = in.number("phase", 0.0f);
      light.frequency = in.number("frequency", 1.0f);
      in.vector("colour", light.colour.data(), 4, false);
      light.attenuation = in.number("attenuation", 0.0f);
      // Switches are numbers here: 0 is off and any positive value is on. A light is visible
      // unless told otherwise.
      light.visible = in.integer("visible", 1) != 0;
      light.extraLight = in.integer("extra", 0) != 0;
      model.navLights.push_back(light);
    });
    in.leave();
  }
  in.each("markers", [&](int) {
    VodMarker marker;
    marker.name = in.text("name", "");
    marker.parent = in.text("parent", "");
    if (marker.name.empty()) in.fail("name", "missing");
    in.vector("position", marker.position, 3, false);
    in.vector("rotation", marker.rotation, 3, false);
    in.each("curves", [&](int) {
      VodMarkerCurve curve;
      curve.channel = in.text("channel", "");
      if (curve.channel.empty()) in.fail("channel", "missing");
      curve.preInfinity = in.integer("pre", 0);
      curve.postInfinity = in.integer("post", 0);
      if (curve.preInfinity > 4 || curve.postInfinity > 4) in.fail("pre", "infinity modes run from 0 to 4");
      in.each("keys", [&](int) {
        // Each key has six numbers, the first being its time. Missing ones stay 0.
        std::array<float, 6> key{};
        for (int c = 0; c < 6; ++c) key[static_cast<size_t>(c)] = in.number(std::to_string(c + 1).c_str(), 0.0f);
        // Only the previous key needs checking, since the earlier ones are already in order. Equal
        // times are allowed.
        if (!curve.keys.empty() && key[0] < curve.keys.back()[0]) in.fail("keys", "times must not decrease");
        curve.keys.push_back(key);
      });
      marker.curves.push_back(curve);
    });
    model.markers.push_back(marker);
  });
  in.each("dock", [&](int) {
    VodDockPath path;
    path.name = in.text("name", "");
    if (path.name.empty()) in.fail("name", "missing");
    // All whole numbers of a path and its points go through integer, so a negative one fails the
    // description although the fields are signed.
    path.pathFields = static_cast<int32_t>(in.integer("fields", 6));
    path.pointFields = static_cast<int32_t>(in.integer("pointFields", 10));
    path.type = static_cast<int32_t>(in.integer("type", 0));
    path.latch = static_cast<int32_t>(in.integer("latch", 0));
    path.families = in.text("families", "");
    path.animated = static_cast<int32_t>(in.integer("animated", 0));
    path.links = in.text("links", "");
    in.each("points", [&](int) {
      VodDockPoint point;
      // A point needs a position; its other entries have defaults.
      in.vector("position", point.position, 3, true);
      in.vector("rotation", point.rotation, 3, false);
      point.useOrientation = static_cast<int32_t>(in.integer("useOrientation", 0));
      point.tolerance = in.number("tolerance", 100.0f);
      point.speed = in.number("speed", 0.0f);
      point.matchOrientation = static_cast<int32_t>(in.integer("matchOrientation", 0));
      point.forceBehaviour = static_cast<int32_t>(in.integer("forceBehaviour", 0));
      point.control = static_cast<int32_t>(in.integer("control", 0));
      point.queueOrigin = static_cast<int32_t>(in.integer("queueOrigin", 0));
      point.marked = static_cast<int32_t>(in.integer("marked", 0));
      point.release = static_cast<int32_t>(in.integer("release", 0));
      path.points.push_back(point);
    });
    model.dockPaths.push_back(path);
  });
}

// A well-mixed 32-bit hash: scattered stars are the same on every machine.
uint32_t scatterHash(uint32_t i, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so results do not depend on the platform. The shifts
  // below carry high bits down into the low ones between the multiplications.
  uint32_t h = i * 0x9E3779B1u ^ seed * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
// The top 24 bits fit a float exactly, so the result runs from 0 up to, but never reaching, 1.
// Using all 32 bits could round up to 1.
float unit(uint32_t h) { return static_cast<float>(h >> 8) / 16777216.0f; }

// Stars spread evenly over a sphere of the given distance, sizes between the two given and
// colours between white and the colour given.
void scatterStars(Reader& in, VodStarGroup& group) {
  const uint32_t count = in.integer("count", 0);
  const uint32_t seed = in.integer("seed", 1);
  const float distance = in.number("distance", 5000.0f);
  float size[2] = {1.0f, 1.0f};
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  in.vector("size", size, 2, false);
  in.vector("colour", tint, 4, false);
  // The loop condition tests for failure, so an excessive count creates no stars at all.
  if (count > 100000) in.fail("count", "at most 100000 stars");
  for (uint32_t i = 0; !in.failed() && i < count; ++i) {
    // A uniform height combined with a uniform angle covers a sphere evenly, whereas two uniform
    // angles would crowd the poles. Each star uses three consecutive hash inputs, so its values
    // come from separate draws.
    const float z = 2.0f * unit(scatterHash(3 * i, seed)) - 1.0f;
    const float angle = 6.2831853f * unit(scatterHash(3 * i + 1, seed));
    // The radius of the circle at height z: for z 0 it is 1, the equator. As z stays within -1 and
    // 1, the root never gets a negative argument.
    const float r = std::sqrt(1.0f - z * z);
    // One value drives both size and colour, so stars near the second size are also nearest to the
    // given colour.
    const float mix = unit(scatterHash(3 * i + 2, seed));
    VodStar star;
    star.position[0] = distance * r * std::cos(angle);
    star.position[1] = distance * r * std::sin(angle);
    star.position[2] = distance * z;
    star.size = size[0] + (size[1] - size[0]) * mix;
    // With a colour component of 0.2 and a mix of 0.5 the result is 0.6.
    for (int c = 0; c < 4; ++c) star.colour[c] = 1.0f + (tint[c] - 1.0f) * mix;
    group.stars.push_back(star);
  }
}

// The presence of the table alone marks the model as a background, even when its lists are empty.
void readBackground(Reader& in, LuaConfig& lua, VodModel& model) {
  if (!in.enter("background", false)) return;
  model.isBackground = true;
  VodBackground& background = model.background;
  background.light = in.integer("light", 0) != 0;
  in.each("regions", [&](int) {
    background.regions.emplace_back();
    readParts(in, background.regions.back());
    if (background.regions.back().groups.empty()) in.fail("parts", "a region needs at least one part");
  });
  in.each("stars", [&](int) {
    VodStarGroup group;
    group.texture = in.text("texture", "");
    // This list lies inside the group and bears the same name as the list of groups around it.
    in.each("stars", [&](int) {
      VodStar star;
      in.vector("position", star.position, 3, true);
      // Point stars have no alpha: three numbers or four.
      if (lua.GetType("colour") == LuaConfig::LT_TABLE && lua.GetFloatArray("colour", star.colour, 4) < 3)
        in.fail("colour", "needs 3 or 4 numbers");
      star.size = in.number("size", 1.0f);
      group.stars.push_back(star);
    });
    // Scattered stars are appended to the group after the ones listed singly, so a group may have
    // both.
    if (in.enter("scatter", false)) {
      scatterStars(in, group);
      in.leave();
    }
    background.starGroups.push_back(group);
  });
  in.leave();
}

}  // namespace

// A simple mesh's vertices and indices; with it the file holds nothing else.
void readSimple(Reader& in, LuaConfig& lua, VodModel& model) {
  // Absence is no error and leaves the model an ordinary one.
  if (!in.enter("simple", false)) return;
  model.isSimple = true;
  VodSimpleMesh& mesh = model.simple;
  mesh.name = in.text("name", "");
  in.each("vertices", [&](int) {
    VodVertex v;
    in.vector("position", v.position, 3, true);
    in.vector("normal", v.normal, 3, false);
    in.vector("uv", v.uv, 2, false);
    mesh.vertices.push_back(v);
  });
  std::vector<int> indices;
  if (lua.GetType("indices") == LuaConfig::LT_TABLE) lua.GetIntArray("indices", indices);
  for (int index : indices) {
    // The vertices must be read before this, as their number is the limit. The sign is tested
    // first because the cast would turn a negative index into a very large one.
    if (index < 0 || static_cast<std::size_t>(index) >= mesh.vertices.size())
      in.fail("indices", "index " + std::to_string(index) + " is not one of the " + std::to_string(mesh.vertices.size()) +
                             " vertices");
    mesh.indices.push_back(static_cast<uint32_t>(index));
  }
  // Seven indices, for example, fail because one is left over after two triangles.
  if (mesh.indices.size() % 3 != 0) in.fail("indices", "not whole triangles");
  in.leave();
}

// Returns true with the model filled, or false with the reason in error. A failure after the model
// table was found leaves the model partly filled, so its contents count only on success.
bool vodBuildFromLua(const char* path, VodModel& model, std::string& error) {
  DiskFileStream file;
  if (path == nullptr || !file.Open(path, SM_Read)) {
    error = std::string("cannot read '") + (path ? path : "") + "'";
    return false;
  }
  LuaConfig lua("vodtool");
  if (!LuaConfigSave::LoadLua(lua, file)) {
    error = std::string("'") + path + "' does not run (see the trace)";
    return false;
  }
  Reader in(lua, path);
  if (!in.enter("model", true)) {
    error = in.error();
    return false;
  }
  // Resets whatever the caller's model held, since the sections below append to its lists.
  model = VodModel();
  model.scale = in.number("scale", 1.0f);
  in.each("textures", [&](int) {
    VodTexture texture;
    texture.name = in.text("name", "");
    if (texture.name.empty()) in.fail("name", "missing");
    // A picture file (a TGA beside the description) or one colour over width x height.
    const std::string file = in.text("file", "");
    if (!file.empty()) {
      // The picture is looked up relative to the description, not the working directory:
      // models/ship.lua with hull.tga gives models/hull.tga.
      const std::string picturePath = (std::filesystem::path(path).parent_path() / file).string();
      DiskFileStream picture;
      std::unique_ptr<ImageTGA> image;
      if (picture.Open(picturePath.c_str(), SM_Read)) image = imageReadTarga(picture);
      // The image is null both when the file does not open and when it cannot be decoded, so one
      // message covers both.
      if (!image) {
        in.fail("file", "'" + picturePath + "' is no readable TGA picture");
      } else {
        texture.width = static_cast<uint32_t>(image->width);
        texture.height = static_cast<uint32_t>(image->height);
        texture.rgba = std::move(image->pixels);
      }
    } else {
      texture.width = in.integer("width", 1);
      texture.height = in.integer("height", 1);
    }
    // Applies to pictures and plain colours alike. It also limits the fill below to 1024 x 1024
    // pixels, or 4,194,304 bytes, so the product of the sizes cannot overflow.
    if (texture.width == 0 || texture.height == 0 || texture.width > 1024 || texture.height > 1024)
      in.fail("width", "sizes run from 1 to 1024");
    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    in.vector("colour", rgba, 4, false);
    // The failure test in the condition keeps a rejected size from being filled. Pictures skip the
    // loop because they already have their pixels.
    for (uint32_t i = 0; !in.failed() && file.empty() && i < texture.width * texture.height; ++i)
      for (float c : rgba) texture.rgba.push_back(static_cast<uint8_t>(c <= 0.0f ? 0 : c >= 1.0f ? 255 : c * 255.0f));
    model.textures.push_back(texture);
  });
  in.each("lights", [&](int) {
    VodLight light;
    light.name = in.text("name", "");
    light.type = in.integer("type", 1);
    in.vector("position", light.position, 3, false);
    in.vector("colour", light.colour, 3, false);
    in.vector("second", light.second, 3, false);
    light.attenuation = in.integer("attenuation", 0);
    light.range = in.number("range", 0.0f);
    model.lights.push_back(light);
  });
  in.each("materials", [&](int) {
    VodMaterial material;
    material.name = in.text("name", "");
    material.shader = in.text("shader", "");
    // The shader is the one entry a material cannot do without; its name may stay empty.
    if (material.shader.empty()) in.fail("shader", "missing");
    material.named = in.integer("named", 1) != 0;
    in.each("parameters", [&](int) {
      VodParameter p;
      readParameter(in, lua, p);
      material.parameters.push_back(p);
    });
    model.materials.push_back(material);
  });
  in.each("meshes", [&](int) {
    VodSubMesh subMesh;
    subMesh.name = in.text("name", "");
    subMesh.joint = in.text("joint", "");
    in.each("levels", [&](int) {
      // The level is added before its parts are read and is kept even if it has none; only a mesh
      // without any level is refused.
      subMesh.levels.emplace_back();
      readParts(in, subMesh.levels.back());
    });
    if (subMesh.levels.empty()) in.fail("levels", "a mesh needs at least one level");
    model.subMeshes.push_back(subMesh);
  });
  in.each("vary", [&](int) {
    VodVaryMesh vary;
    vary.name = in.text("name", "");
    vary.joint = in.text("joint", "");
    vary.textureSets = static_cast<int32_t>(in.integer("sets", 1));
    if (vary.textureSets > 3) in.fail("sets", "texture sets run from 0 to 3");
    VodMesh parts;
    readParts(in, parts);
    // The faces must be built before the collapses are read, because each fixup's face index is
    // checked against their number.
    vodVaryMeshFromGroups(parts.groups, vary);
    in.each("collapses", [&](int) {
      vary.collapses.emplace_back();
      in.each("fixups", [&](int) {
        VodVaryFixup fixup;
        fixup.type = static_cast<int32_t>(in.integer("type", 0));
        fixup.face = in.integer("face", 0);
        fixup.corner = in.integer("corner", 0);
        const uint32_t add = in.integer("add", 0), remove = in.integer("remove", 0);
        if (fixup.type > 2) in.fail("type", "fixup types run from 0 to 2");
        if (fixup.face >= vary.faces.size()) in.fail("face", "past the mesh's " + std::to_string(vary.faces.size()) + " faces");
        if (fixup.corner > 2) in.fail("corner", "corners run from 0 to 2");
        // 32767 is the largest value the 16-bit signed fields below can hold.
        if (add > 32767 || remove > 32767) in.fail("add", "values run from 0 to 32767");
        fixup.add = static_cast<int16_t>(add);
        fixup.remove = static_cast<int16_t>(remove);
        // A fixup that failed a check is still appended, which does no harm because the build then
        // returns false.
        vary.collapses.back().push_back(fixup);
      });
    });
    model.varyMeshes.push_back(vary);
  });
  in.each("goblins", [&](int) {
    VodGoblin goblin;
    goblin.name = in.text("name", "");
    goblin.joint = in.text("joint", "");
    readParts(in, goblin.mesh);
    model.goblins.push_back(goblin);
  });
  // These three look up their sections in the current table, so they have to run before the model
  // table is left.
  readDetail(in, lua, model);
  readBackground(in, lua, model);
  readSimple(in, lua, model);
  in.leave();
  // Errors are looked at once, here at the end. The list walks stop by themselves after a failure,
  // and the reader has kept the first message.
  if (in.failed()) {
    error = in.error();
    return false;
  }
  return true;
}
