#pragma once
// The model-file writer: a model described in memory (VodModel) written as a "VRMD" form in
// exactly the layout the model loader reads, through the chunk writer. vodtool, the tests'
// fixtures and the bundled models are made with it; vodBuildFromLua reads the description
// from a Lua table (tools/vodtool's input).
//
// Writers answer false with a message naming the file or the description's field; a file is
// written through the core's safe replacement, so a failed write leaves the old file.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ByteStream;

struct VodVertex {
  float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float normal[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  uint32_t colour = 0xFFFFFFFFu;  ///< red in bits 24-31, alpha in bits 0-7
  float uv[2] = {0.0f, 0.0f};
  float tangent[3] = {1.0f, 0.0f, 0.0f};
  float binormal[3] = {0.0f, 1.0f, 0.0f};
};

struct VodPrimitive {
  uint32_t type = 0x202;  ///< a renderer PrimitiveType (0x202 triangles)
  std::vector<uint16_t> indices;
};

/// One triangle group: its material (shader index), the components its vertices store
/// (0x1 position, 0x2 normal, 0x4 colour, 0x8 texture coordinates, 0x2000 tangent,
/// 0x4000 binormal), vertices and primitive groups.
struct VodGroup {
  uint32_t material = 0;
  uint32_t flags = 0x1 | 0x2 | 0x8;
  std::vector<VodVertex> vertices;
  std::vector<VodPrimitive> primitives;
};

/// The body of one basic mesh (a level of detail or a goblin).
struct VodMesh {
  std::vector<VodGroup> groups;
};

struct VodSubMesh {
  std::string name;
  std::string joint;
  std::vector<VodMesh> levels;  ///< level 0 first
};

/// One edit of a progressive mesh's collapse: type (0 hide or show the face, 1 a corner's
/// wedge index, 2 a corner's further value), the face and corner it edits, and the values
/// written when detail is added and removed (16-bit in the file).
struct VodVaryFixup {
  int32_t type = 0;
  uint32_t face = 0;
  uint32_t corner = 0;
  int16_t add = 0;
  int16_t remove = 0;
};

struct VodVaryWedge {
  int32_t position = 0;  ///< index into the positions
  float normal[3] = {0.0f, 0.0f, 1.0f};
  float uv[4][2] = {};   ///< the first `textureSets` pairs are written
  uint32_t colour = 0xFFFFFFFFu;
};

struct VodVaryFace {
  int32_t shader = 0;
  int32_t wedge[3] = {};
  int32_t further[3] = {};
};

/// A progressive mesh (a VARY chunk): positions, wedges, faces in removal order and the
/// collapses, the first applied first when detail is removed.
struct VodVaryMesh {
  std::string name;
  std::string joint;
  int32_t textureSets = 1;
  std::vector<std::array<float, 3>> positions;
  std::vector<VodVaryWedge> wedges;
  std::vector<VodVaryFace> faces;
  std::vector<std::vector<VodVaryFixup>> collapses;
};

/// Appends the triangles of the groups (their triangle-list primitives) to the progressive
/// mesh: one position and one wedge per vertex, one face per triangle with the group's material
/// as its shader, in group order.
void vodVaryMeshFromGroups(const std::vector<VodGroup>& groups, VodVaryMesh& mesh);
/// The body of the VARY chunk.
std::vector<uint8_t> vodVaryBody(const VodVaryMesh& mesh);

struct VodGoblin {
  std::string name;
  std::string joint;
  VodMesh mesh;
};

struct VodParameter {
  std::string name;
  std::vector<uint8_t> value;  ///< little-endian words
};

/// A shader binding (STAT): named parameters are written as NRML version 1001, positional
/// ones as a data chunk.
struct VodMaterial {
  std::string name;
  std::string shader;
  bool named = true;
  std::vector<VodParameter> parameters;
};

/// A light record (LITE); the fields as the loader reads them.
struct VodLight {
  std::string name;
  uint32_t type = 1;
  float position[3] = {};
  float colour[3] = {1.0f, 1.0f, 1.0f};
  float second[3] = {};
  uint32_t attenuation = 0;
  float range = 0.0f;
};

/// An embedded texture (LMIP) of one 32-bit RGBA level.
struct VodTexture {
  std::string name;
  uint32_t width = 1;
  uint32_t height = 1;
  std::vector<uint8_t> rgba;
};

/// A joint of the model's hierarchy (HIER): local position and the two angle triples
/// (radians) that make its rest rotation; an empty parent marks the root.
struct VodJoint {
  std::string name;
  std::string parent;
  float position[3] = {};
  float rotation[3] = {};
  float axis[3] = {};
};

/// Collision data of one joint (a COLD form): an optional box (BBOX, two corners), sphere
/// (BSPH) and triangles (TRIS: vertices x, y, z in a row, three indices per triangle).
struct VodCollision {
  std::string joint;
  bool hasBox = false;
  float boxA[3] = {};
  float boxB[3] = {};
  bool hasSphere = false;
  float centre[3] = {};
  float radius = 0.0f;
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
};

/// A battle-scar reference mesh of one joint (a FORM "BSRM"): its name, its joint and a
/// description value (DESC), an optional bounding sphere (BSPH) and box (BBOX), the triangles
/// (TRIS: vertices x, y, z in a row, three indices per triangle), the normals (VNRM: normals
/// x, y, z in a row, three indices per triangle) and, when cells are set, a grid (SSUB: the
/// cells along x, y and z, then each cell's triangle numbers, z outermost and x innermost).
struct VodDecalRefMesh {
  std::string name;
  std::string joint;
  uint32_t description = 0;
  bool hasSphere = false;
  float centre[3] = {};
  float radius = 0.0f;
  bool hasBox = false;
  float boxMin[3] = {};
  float boxMax[3] = {};
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  std::vector<float> normals;
  std::vector<uint16_t> normalIndices;
  uint32_t cells[3] = {0, 0, 0};
  std::vector<std::vector<uint16_t>> cellLists;
};

/// Appends the triangles of the groups (their triangle-list primitives) to the mesh, with the
/// vertices' normals as its normals; false when the mesh would pass 65,536 vertices or 65,535
/// indices.
bool vodDecalRefMeshFromGroups(const std::vector<VodGroup>& groups, VodDecalRefMesh& mesh);
/// Completes a reference mesh from its vertices and indices: the box around the vertices, a
/// sphere around the box's centre holding every vertex, one face normal per triangle when it
/// has no normals, and, when every count of cells is above 0, the grid, listing each triangle
/// in every cell its box overlaps.
void vodFinishDecalRefMesh(VodDecalRefMesh& mesh, const uint32_t cells[3]);

/// One record of a dock path (the docking chunk DOCK): a point of the path, or its queue origin.
/// The fields after the rotation are written as the path's point field count asks.
struct VodDockPoint {
  float position[3] = {};
  float rotation[3] = {};  ///< angles about x, y and z in radians
  int32_t useOrientation = 0;
  float tolerance = 100.0f;
  float speed = 0.0f;
  int32_t matchOrientation = 0;
  int32_t forceBehaviour = 0;
  int32_t control = 0;
  int32_t queueOrigin = 0;
  int32_t marked = 0;
  int32_t release = 0;
};

/// A dock or launch path of a carrier's model: pathFields of the optional path fields (type,
/// latch, an unused number, families, animated, links) and pointFields of the optional point
/// fields follow in the chunk, so that a description can write older, shorter records.
struct VodDockPath {
  std::string name;
  int32_t pathFields = 6;
  int32_t pointFields = 10;
  int32_t type = 0;
  int32_t latch = 0;
  std::string families;
  int32_t animated = 0;
  std::string links;
  std::vector<VodDockPoint> points;
};

/// One keyframed channel of a marker (an ANIM chunk): its name, which is the marker's name,
/// an underscore and the channel ("Flag_rotateZ"; the channels are translateX, Y, Z and
/// rotateX, Y, Z); its keys (time, value, in-tangent x and y, out-tangent x and y) and how it
/// continues before and after them (0 constant, 1 linear, 2 cycle, 3 cycle with offset,
/// 4 oscillate).
struct VodMarkerCurve {
  std::string channel;
  std::vector<std::array<float, 6>> keys;
  uint32_t preInfinity = 0;
  uint32_t postInfinity = 0;
};

/// A marker of the model (an MRKR form in the detailed model): an attachment point with its
/// rest position and rotation angles (radians) and optional keyframed channels (KEYF).
struct VodMarker {
  std::string name;
  std::string parent;
  float position[3] = {};
  float rotation[3] = {};
  std::vector<VodMarkerCurve> curves;
};

/// One star of a backdrop's star group: position, colour and size (a point star's in pixels
/// of a 1024-pixel-wide view, a textured star's quad edge).
struct VodStar {
  float position[3] = {};
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float size = 1.0f;
};

/// A star group of a backdrop: textured (BGSG, the texture's file name under the stars'
/// folder) or, with no texture, point stars (STRF).
struct VodStarGroup {
  std::string texture;
  std::vector<VodStar> stars;
};

/// What a backdrop file adds to a model: the light file beside it (BGLT), mesh regions
/// (BGMS with one BMSH each) and star groups.
struct VodBackground {
  bool light = false;
  std::vector<VodMesh> regions;
  std::vector<VodStarGroup> starGroups;
};

/// A simple mesh's file: a VRMD form with one SIMP chunk holding the name, the vertices
/// (position, normal, texture coordinates) and 32-bit triangle indices (none: the vertices are
/// drawn as line pairs).
struct VodSimpleMesh {
  std::string name;
  std::vector<VodVertex> vertices;
  std::vector<uint32_t> indices;
};

/// An engine nozzle's cross-section (an ETSH chunk): the shape's name ends in the nozzle's
/// digit; each point's z is written as 0.
struct VodTrailShape {
  std::string name;
  std::string second;
  std::vector<std::array<float, 2>> points;
};

/// An engine burn (a BURN chunk): the polylines, all of one point count, in the joint's frame.
struct VodBurn {
  std::string name;
  std::string joint;
  std::vector<std::vector<std::array<float, 3>>> paths;
};

/// An engine glow (a GLOW form of INFO and BMSH): a mesh at a joint for one level of detail.
struct VodGlow {
  std::string name;
  std::string joint;
  uint32_t lod = 0;
  VodMesh mesh;
};

/// A navigation light (NAVL chunks): the joint that carries it, a stored value, its sprite size,
/// blink phase and frequency, style, colour, point-light attenuation and two flags.
struct VodNavLight {
  std::string joint;
  float firstValue = 0.0f;
  float size = 1.0f;
  float phase = 0.0f;
  float frequency = 1.0f;
  std::string style;
  std::array<float, 4> colour = {1.0f, 1.0f, 1.0f, 1.0f};
  float attenuation = 0.0f;
  bool visible = true;
  bool extraLight = false;
};

struct VodModel {
  /// A simple mesh's file: only the SIMP chunk is written, nothing else of the model.
  bool isSimple = false;
  VodSimpleMesh simple;
  /// A backdrop's file: its chunks are written after the version, and the model form only
  /// when there are sub-meshes.
  bool isBackground = false;
  VodBackground background;
  /// Written as the VERS form before the mesh when set.
  bool hasVersion = false;
  uint32_t version = 0;
  /// The detailed model (DTRM) after the mesh, written when it has joints, bounds, collision
  /// data, markers or dock paths: the joints (HIER), the box's corners (BNDV, points 0 and 6
  /// opposite), the collision forms, the marker forms and the dock paths.
  std::vector<VodJoint> joints;
  std::vector<std::array<float, 3>> bounds;
  std::vector<VodCollision> collisions;
  /// The battle-scar reference meshes, written after the collision forms.
  std::vector<VodDecalRefMesh> decalRefMeshes;
  /// The markers, written after the collision forms.
  std::vector<VodMarker> markers;
  /// The dock and launch paths (one DOCK chunk after the markers).
  std::vector<VodDockPath> dockPaths;
  /// The engine-trail shapes, written after the joints (ETSH chunks).
  std::vector<VodTrailShape> trailShapes;
  /// The engine burns (BURN chunks) and glows (GLOW forms), written after the trail shapes.
  std::vector<VodBurn> burns;
  std::vector<VodGlow> glows;
  /// The navigation lights, one NAVL chunk after the trail shapes: a plain chunk of the old
  /// format for navLightVersion 0, else an NRML chunk of that version (1 to 3 carry the
  /// attenuation, 2 and 3 the visible flag, 3 the extra-light flag; other versions hold the
  /// version 3 fields).
  std::vector<VodNavLight> navLights;
  uint32_t navLightVersion = 3;
  float scale = 1.0f;
  std::vector<VodTexture> textures;
  std::vector<VodLight> lights;
  std::vector<VodMaterial> materials;
  std::vector<VodSubMesh> subMeshes;
  /// Progressive meshes, written as VARY chunks after the multi-level meshes.
  std::vector<VodVaryMesh> varyMeshes;
  std::vector<VodGoblin> goblins;
};

/// Writes the VRMD form to stream (open for writing); false when a write fails.
bool vodWrite(const VodModel& model, ByteStream& stream);
/// The file's bytes in memory.
std::vector<uint8_t> vodBytes(const VodModel& model);
/// Writes the model over the file at realPath (host or game notation) through a replacement;
/// false with error set when it cannot be written.
bool vodWriteFile(const VodModel& model, const char* realPath, std::string& error);

/// Reads a model description from the Lua file at path (a file of the host, not of the data
/// tree) into model; false with error naming the file and field.
bool vodBuildFromLua(const char* path, VodModel& model, std::string& error);

/// A box of the given half sizes around centre as one triangle group (24 vertices).
VodGroup vodBox(const float centre[3], const float halfSize[3], uint32_t material);
/// A wedge (a box whose top face is drawn to a ridge along x) as one triangle group.
VodGroup vodWedge(const float centre[3], const float halfSize[3], uint32_t material);
/// A cylinder along z of radius and half length with sides segments, as one triangle group.
VodGroup vodCylinder(const float centre[3], float radius, float halfLength, int sides, uint32_t material);

/// One line per chunk of a model file: its kind, id, version, size and nesting (a marker's
/// head adds the marker's name, a keyframed channel its name and key count); false with
/// error when the file is damaged.
bool vodListChunks(ByteStream& stream, std::string& listing, std::string& error);
