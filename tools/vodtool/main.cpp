// vodtool: "vodtool build <description.lua> <out.vod>" writes a model file from a Lua
// description (a global table "model"); "vodtool info <file.vod>" lists its chunks and
// names its markers and their keyframed channels.
//
// model = {
//   scale = 1,
//   textures = { { name = "hull.tga", width = 4, height = 4, colour = { r, g, b, a } },
//                { name = "plates", file = "plates.tga" } },   -- a TGA beside the description
//   lights = { { name = "key", type = 2, position = { x, y, z }, colour = { r, g, b },
//                second = { r, g, b }, attenuation = 0, range = 0 } },
//   materials = { { name = "hull", shader = "ship", named = 1,
//                   parameters = { { name = "$diffuse", texture = 0 }, { name = "$fade", float = 1 },
//                                  { name = "$diffuseColour", colour = { r, g, b, a } } } } },
//   meshes = { { name = "Hull", joint = "", levels = { { parts = { part, ... } }, ... } } },
//   goblins = { { name = "Fin", joint = "Hull", parts = { part, ... } } },
//   joints = { { name = "Root" }, { name = "Gun_Position", parent = "Root", position = { x, y, z },
//               rotation = { x, y, z }, axis = { x, y, z } } },   -- parents first, one root
//   version = 1,   -- with joints 1 unless given; without joints written only when given
//   bounds = { min = { x, y, z }, max = { x, y, z } }   (or a list of corner points),
//   collision = { { joint = "Root", box = { a = { x, y, z }, b = { x, y, z } },
//                   sphere = { centre = { x, y, z }, radius = r },
//                   vertices = { { x, y, z }, ... }, triangles = { { i0, i1, i2 }, ... } } },
//   decals = { { name = "hull", joint = "Root", description = 0, parts = { part, ... },
//                grid = { nx, ny, nz } } },   -- BSRM: a battle-scar reference mesh of the
//              parts' triangles; with a grid, its cells list the triangles they overlap
//   trails = { { name = "Trail1", second = "", points = { { x, y }, ... } } },   -- ETSH:
//              an engine nozzle's cross-section, the name ending in the nozzle's digit
//   navlights = { version = 3,   -- NAVL: 0 the old plain chunk, 1 to 3 NRML versions
//                 lights = { { joint = "NavLightPort", style = "pulse", value = 0, size = s,
//                              phase = p, frequency = f, colour = { r, g, b, a },
//                              attenuation = 0, visible = 1, extra = 0 }, ... } },
//   markers = { { name = "Flag", parent = "Root", position = { x, y, z }, rotation = { x, y, z },
//                 curves = { { channel = "Flag_rotateZ", pre = 0, post = 0,
//                              keys = { { time, value, inX, inY, outX, outY }, ... } } } } },
//   dock = { { name = "Hangar", type = 0, latch = 0, families = "Fighter, Collector", animated = 0,
//              links = "Hangar2", fields = 6, pointFields = 10,   -- optional field counts
//              points = { { position = { x, y, z }, rotation = { x, y, z }, useOrientation = 0,
//                           tolerance = 100, speed = 0, matchOrientation = 0, forceBehaviour = 0,
//                           control = 0, queueOrigin = 0, marked = 0, release = 0 }, ... } } },
//   background = { light = 1,   -- a level's backdrop; light: read "<name>_light" beside it
//                  regions = { { parts = { part, ... } }, ... },   -- mesh regions
//                  stars = { { texture = "glow.tga",   -- none: point stars
//                              stars = { { position = { x, y, z }, colour = { r, g, b[, a] }, size = s }, ... },
//                              scatter = { count = n, seed = s, distance = d, size = { min, max },
//                                          colour = { r, g, b, a } } } } },
//   simple = { name = "Quad",   -- a simple mesh's file: nothing else is written
//              vertices = { { position = { x, y, z }, normal = { x, y, z }, uv = { u, v } }, ... },
//              indices = { i0, i1, i2, ... } },   -- whole triangles; none: line pairs
// }
// part = { kind = "box" | "wedge" | "cylinder", centre = { x, y, z }, size = { x, y, z } (box,
//          wedge), radius, length, sides (cylinder), material = shader index, colour = { r, g, b, a } }

#include <cstdio>
#include <cstring>
#include <string>

#include "core/streams/diskfilestream.h"
#include "model/mesh/vodwriter.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: vodtool build <description.lua> <out.vod>\n       vodtool info <file.vod>\n");
  return 2;
}

int build(const char* description, const char* out) {
  VodModel model;
  std::string error;
  if (!vodBuildFromLua(description, model, error) || !vodWriteFile(model, out, error)) {
    std::fprintf(stderr, "vodtool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int info(const char* path) {
  DiskFileStream in;
  if (!in.Open(path, SM_Read)) {
    std::fprintf(stderr, "vodtool: cannot open '%s'\n", path);
    return 1;
  }
  std::string listing, error;
  const bool ok = vodListChunks(in, listing, error);
  std::fputs(listing.c_str(), stdout);
  if (!ok) {
    std::fprintf(stderr, "vodtool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "build") == 0) return build(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "info") == 0) return info(argv[2]);
  return usage();
}
