/*
 * Builds a level's backdrop from chunk data and a flare script, then culls and draws it. A load
 * empties the shared Data, parses the model file through static chunk handlers that get the
 * background back as their context pointer, runs the script, and only then binds the state block
 * to whatever model was read. Each star or mesh chunk becomes a region whose visibility threshold
 * is fixed at that moment from the cull angle, so reset has to set the angle before parsing
 * starts. At draw time cull marks the regions, and render draws the model first and the marked
 * regions after it.
 */
#include "game/view/background/background.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_stream.h"
#include "core/iff.h"
#include "game/view/background/starlist.h"
#include "game/view/camera.h"
#include "game/view/drawstate.h"
#include "game/view/upcalls.h"
#include "game/view/meshproxy.h"
#include "lua/luaconfig.h"
#include "model/hierarchy/hierarchystatic.h"
#include "model/mesh/basicmesh.h"
#include "model/mesh/gfxoptions.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"
#include "model/mesh/shaderbinding.h"
#include "platform/platinterface.h"
#include "render/rndtable.h"
#include "render/stateblock.h"
#include "base/cmdline.h"
#include "model/mesh/memtracker.h"

namespace {

constexpr float kDefaultFieldOfView = 55.0f;
constexpr float kNearPlane = 10.0f;
constexpr float kFarPlane = 10000.0f;
constexpr float kBackgroundPi = 3.14159265358979f;
// A flare type name of this length or more is not taken.
constexpr std::size_t kMaxFlareName = 127;

template <class T>
struct ReleaseCore {
  // shared_ptr calls its deleter even when it was built from a null pointer, as happens in
  // HandleBMSH if create gives nothing, so the test is needed there; unique_ptr would skip the
  // call.
  void operator()(T* object) const {
    if (object != nullptr) object->release();
  }
};

float windowAspect() {
  WindowInterface* window = WindowInterface::i();
  return window != nullptr ? window->getAspect() : 1.0f;
}

// Whether the renderer keeps geometry in buffer objects, which then need no display lists.
bool vertexBufferObjects() {
  const rndTable* table = Core::getTable();
  return table != nullptr && table->canUse != nullptr && table->canUse(vertexBufferObjectCap, false);
}

// A negative remainder would turn into a huge unsigned number and defeat the count check in
// readStars, so it becomes 0.
uint32_t remaining(IFF* iff) { return iff->chunkRemain() > 0 ? static_cast<uint32_t>(iff->chunkRemain()) : 0u; }

// A star group's count and its records of Floats numbers each, the count checked against the
// chunk's bytes before anything is sized; "" or what is wrong.
template <int Floats, class Assign>
std::string readStars(IFF* iff, IFFChunk* chunk, const char* id, std::vector<StarList::Star>& stars, Assign assign) {
  uint32_t count = 0;
  // The count is read first, so remaining covers only the records after it. Dividing the bytes
  // left, instead of multiplying the count, cannot overflow: with 100 bytes left and Floats = 7 a
  // record takes 28 bytes, so 3 stars are accepted and 4 are an error.
  if (!chunk->read(&count, 1, 4) || count > remaining(iff) / (Floats * 4))
    return std::string(id) + " star count runs past the chunk";
  stars.resize(count);
  for (StarList::Star& star : stars) {
    float v[Floats];
    if (!chunk->read(v, Floats, 4)) return std::string(id) + " is cut short";
    assign(star, v);
  }
  return "";
}

}  // namespace

struct Background::Data {
  // The model slot the model loader fills (owned; the loader replaces it without releasing).
  ParentMesh* mesh = nullptr;
  std::unique_ptr<MeshInstance, ReleaseCore<MeshInstance>> instance;
  std::unique_ptr<HierarchyStatic> hierarchy;
  std::vector<StarRegion> starRegions;
  std::vector<MeshRegion> meshRegions;
  float fieldOfView = kDefaultFieldOfView;
  float colourMultiplier = 1.0f;
  vector4 lightColour{0.0f, 0.0f, 0.0f, 0.0f};
  // The "background" state block: owned here until a model without shaders takes it.
  ShaderBinding* stateBlock = nullptr;
  // False once a model has taken the block. stateBlock still points to it then and is still used
  // for the mesh regions, but reset must not delete it.
  bool ownsStateBlock = true;
  vector3 lastCull{0.0f, 0.0f, 0.0f};
  float cullAngle = 0.0f;
  matrix4 savedProjection;
  // The name being loaded (the light file's folder) and the file being read.
  std::string name;
  std::string file;
  bool readingLight = false;
  std::string error;
};

Background::Background() : m_data(std::make_unique<Data>()) {
  m_data->hierarchy = std::make_unique<HierarchyStatic>();
  reset();
}

Background::~Background() {
  reset();
  // A model handed the state block owns it; the mesh went with reset.
}

Background* Background::create() { return new Background(); }

bool Background::release() {
  delete this;
  return true;
}

// The instance goes before the mesh it is attached to, and the state block is deleted only while
// this object still owns it. The last error is left alone; load clears it itself.
void Background::reset() {
  Data& d = *m_data;
  d.colourMultiplier = 1.0f;
  d.fieldOfView = kDefaultFieldOfView;
  d.instance.reset();
  if (d.mesh != nullptr) d.mesh->release();
  d.mesh = nullptr;
  d.hierarchy = std::make_unique<HierarchyStatic>();
  d.starRegions.clear();
  d.meshRegions.clear();
  // Zero equals no unit view direction, so the first cull after a reset is not skipped as a
  // repeat.
  d.lastCull = vector3(0.0f, 0.0f, 0.0f);
  const float aspect = windowAspect();
  // The square root stretches half the field of view towards the corner of the window. At 55
  // degrees and an aspect of 4/3 the factor is 5/3, which gives 27.5 * 5/3 = 45.8 degrees, or
  // about 0.80 radians. A window that changes shape later has no effect until the next reset.
  d.cullAngle = std::sqrt(1.0f + aspect * aspect) * (0.5f * d.fieldOfView * kBackgroundPi / 180.0f);
  if (d.ownsStateBlock) delete d.stateBlock;
  d.stateBlock = nullptr;
  d.ownsStateBlock = true;
}

// Keeps only the first message, so the exact reason recorded by a handler survives the general "is
// damaged" message that loadVODFile adds afterwards. The result is always false so that callers
// can return it directly.
bool Background::fail(const std::string& message) {
  if (m_data->error.empty()) m_data->error = message;
  return false;
}

// A model file that fails does not end the load: the script and the state block are still handled,
// and the false result is returned at the end.
bool Background::load(const char* name) {
  Data& d = *m_data;
  reset();
  d.error.clear();
  d.name = name != nullptr ? name : "";
  // Has to come before the file is read, since the star groups are built while it is parsed.
  StarList::SetDisplaySettings(d.fieldOfView, kNearPlane);
  const bool read = loadVODFile(d.name.c_str(), nullptr);
  loadLUAFile(d.name.c_str());
  if (CompoundStateBlock* block = findShaderBlock("background")) {
    d.stateBlock = new ShaderBinding(block);
    d.ownsStateBlock = true;
    const MiscTextureManager* misc = MiscTextureManager::instance();
    const Texture* lookup = misc != nullptr ? misc->getGeneratedTexture(MiscTextureManager::White) : nullptr;
    if (StateVariableInstance* vars = d.stateBlock->getVariables()) vars->setVariableData(0, &lookup);
  }
  if (d.mesh) {
    // A model with normal shaders of its own keeps them, and the block stays owned here. Otherwise
    // the model takes the block, and clearing the flag keeps reset from deleting it a second time.
    if (d.stateBlock != nullptr && d.mesh->getShaders(SBT_Normal).empty()) {
      d.mesh->addShader(SBT_Normal, d.stateBlock);
      d.ownsStateBlock = false;
    }
    d.instance.reset(MeshInstance::create());
    if (d.instance) d.instance->attachMesh(d.mesh);
  }
  if (!read) dbTracef("%s", d.error.c_str());
  return read;
}

// Also runs nested, from HandleBGLT, while an outer call is still parsing, so it adds to what is
// there instead of resetting. The result follows the shared error text: a failure in the light
// file makes the outer call return false too, and so does an error left from an earlier call.
bool Background::loadVODFile(const char* name, const char* folder) {
  Data& d = *m_data;
  if (name == nullptr) return fail("Background file () not found");
  char path[FILEPATH_SIZE];
  std::snprintf(path, sizeof path, "data:Background/%s/%s.vod", folder != nullptr ? folder : name, name);
  FileStream stream;
  if (!stream.Open(path, SM_Read)) return fail(std::string("Background file (") + path + ") not found");
  // A nested light file overwrites the name used in messages, so the outer name is put back after
  // parsing.
  const std::string outer = d.file;
  d.file = path;
  IFF iff;
  iff.attach(&stream);
  iff.addHandler(IFFId("VERS"), IFF_FORM, HandleVERS, this, nullptr, 1);
  iff.addHandler(IFFId("DTRM"), IFF_FORM, HandleDTRM, this, nullptr, 0);
  iff.addHandler(IFFId("BGLT"), IFF_NRML, HandleBGLT, this, nullptr, 0);
  iff.addHandler(IFFId("BGMS"), IFF_FORM, HandleBGMS, this, nullptr, 0);
  iff.addHandler(IFFId("BGSG"), IFF_FORM, HandleBGSG, this, nullptr, 0);
  iff.addHandler(IFFId("STRF"), IFF_NRML, HandleSTRF, this, nullptr, 0);
  MeshLoader::addIFFParseHandlers(&iff, &d.mesh, nullptr);
  ParentMesh* before = d.mesh;
  iff.parse();
  // A model read here replaces the one read before.
  if (before != nullptr && d.mesh != before) before->release();
  d.file = outer;
  if (iff.hasFailed()) fail(std::string("Background file (") + path + ") is damaged (see the trace)");
  if (d.mesh) {
    d.mesh->setMinLOD(1.0f);
    d.mesh->setDetailLevel(1.0f);
    if (CmdLine::Exist("produceVODMemoryInfo")) memtracker::GameMemoryUsage::i().DumpMemoryUsage(d.mesh, path);
  }
  return d.error.empty();
}

void Background::loadLUAFile(const char* name) {
  if (name == nullptr) return;
  char path[FILEPATH_SIZE];
  std::snprintf(path, sizeof path, "data:background/%s/%s.lua", name, name);
  if (!FilePath::FileExists(path)) return;
  LuaConfig lua("background");
  if (!lua.LoadFile(path) || lua.GetType("lensflares") != LuaConfig::LT_TABLE) return;
  lua.PushTable("lensflares");
  LuaConfig::Iterator entry;
  while (lua.NextEntry(entry)) {
    // The first entry that is not a table ends the list; the outer table is still popped below.
    if (entry.type != LuaConfig::LT_TABLE) break;
    lua.PushTable(entry.key.c_str());
    std::string flare;
    if (lua.GetString("name", flare) && flare.size() >= kMaxFlareName) {
      dbTracef("%s: lens flare name '%.20s...' is longer than %d characters: not taken", path, flare.c_str(),
               static_cast<int>(kMaxFlareName) - 1);
      flare.clear();
    }
    float position[3] = {0.0f, 0.0f, 0.0f};
    // A short position leaves the missing numbers at 0, so {5} gives (5, 0, 0).
    const int count = lua.GetType("position") == LuaConfig::LT_TABLE ? lua.GetFloatArray("position", position, 3) : 0;
    float infinite = 1.0f;
    lua.GetFloat("infinite", infinite);
    // Popped before the test below, so that leaving the loop at an entry without a position keeps
    // the table stack balanced.
    lua.PopTable();
    if (count < 1) break;
    effectsUpCalls().lensFlareCreate(flare.c_str(), vector3(position[0], position[1], position[2]), infinite != 0.0f);
  }
  lua.PopTable();
}

// Turns a bounding sphere into a cone test around the view direction. A drawable without a sphere
// keeps the defaults and shows in every direction: its zero direction gives a dot product of 0,
// which is not below the threshold of 0.
template <class Drawable>
Background::Region<Drawable> Background::makeRegion(std::shared_ptr<Drawable> drawable, bool hasSphere,
                                                    const vector3& centre, float radius) const {
  Region<Drawable> region;
  region.drawable = std::move(drawable);
  if (!hasSphere) return region;
  const float distance = centre.length();
  // A sphere around the viewer has something in every direction: always visible. The angle
  // rule alone would hide it whenever the view turns away from the sphere's centre.
  if (distance <= radius) return region;
  // The region shows while the angle between the view direction and the sphere's centre is at most
  // atan2(radius, distance) plus the cull angle. For radius 1 at distance 2 in a 4/3 window that
  // is 26.6 + 45.8 = 72.4 degrees, so the threshold is about 0.30.
  region.threshold = std::cos(std::atan2(radius, distance) + m_data->cullAngle);
  region.direction = distance > 0.0f ? centre * (1.0f / distance) : vector3(0.0f, 0.0f, 0.0f);
  return region;
}

// The number is read and dropped, so no version is turned away here.
int Background::HandleVERS(IFF*, IFFChunk* chunk, void*, void*) {
  uint32_t version = 0;
  chunk->read(&version, 1, 4);
  return 0;
}

int Background::HandleDTRM(IFF* iff, IFFChunk*, void* background, void*) {
  iff->addHandler(IFFId("HIER"), IFF_DATA, HandleHIER, background, nullptr, 0);
  iff->addHandler(IFFId("STRF"), IFF_NRML, HandleSTRF, background, nullptr, 0);
  return iff->parse();
}

// The result of the nested load is not passed on; a missing or bad light file shows through the
// shared error, which makes the outer load return false. For a background named "nebula" the file
// is data:Background/nebula/nebula_light.vod.
int Background::HandleBGLT(IFF*, IFFChunk*, void* context, void*) {
  Background& self = *static_cast<Background*>(context);
  // Only the main file has a light file: one named in the light file would read itself
  // again and again.
  if (self.m_data->readingLight) {
    dbTracef("%s: a light file names no light file of its own; ignored", self.m_data->file.c_str());
    return 0;
  }
  const std::string folder = self.m_data->name;
  const std::string light = folder + "_light";
  self.m_data->readingLight = true;
  self.loadVODFile(light.c_str(), folder.c_str());
  self.m_data->readingLight = false;
  return 0;
}

int Background::HandleBGMS(IFF* iff, IFFChunk*, void* background, void*) {
  iff->addHandler(IFFId("BMSH"), IFF_NRML, HandleBMSH, background, nullptr, 0);
  return iff->parse();
}

int Background::HandleBMSH(IFF* iff, IFFChunk* chunk, void* context, void*) {
  Background& self = *static_cast<Background*>(context);
  uint32_t index = 0;
  // fail returns false, so the comma operator supplies the 1 that the handler returns instead.
  if (!chunk->read(&index, 1, 4)) return self.fail(self.m_data->file + ": BMSH is cut short"), 1;
  std::shared_ptr<BasicMesh> mesh(BasicMesh::create(), ReleaseCore<BasicMesh>());
  std::string error;
  if (!mesh || !mesh->load(iff, chunk, error)) {
    self.fail(self.m_data->file + ": BMSH: " + error);
    return 1;
  }
  mesh->setVertexCompMask(vcPosition3 | vcColour);
  mesh->optimize();
  if (!vertexBufferObjects()) mesh->createDisplayLists();
  // A radius still negative after the query means that there is no sphere, and the region is then
  // always visible.
  float radius = -1.0f;
  vector3 centre;
  mesh->getBoundingSphere(&radius, &centre);
  self.m_data->meshRegions.push_back(self.makeRegion(std::move(mesh), radius >= 0.0f, centre, radius));
  return 0;
}

// These groups are registered without a sphere, so they are never culled. A texture that is not
// found drops the whole group before its stars are read.
int Background::HandleBGSG(IFF* iff, IFFChunk* chunk, void* context, void*) {
  Background& self = *static_cast<Background*>(context);
  const std::string& file = self.m_data->file;
  auto list = std::make_shared<StarList>(StarList::Textured);
  char texture[256];
  if (!chunk->read(static_cast<int>(sizeof texture), texture)) return self.fail(file + ": BGSG texture name"), 1;
  const std::string name = std::string("Data:/Background/Stars/") + texture;
  if (!list->setTexture(name.c_str())) {
    dbTracef("%s: star texture '%s' not found", file.c_str(), name.c_str());
    return 1;
  }
  std::vector<StarList::Star> stars;
  // Eight numbers a star: position, size, then colour with alpha. STRF records hold seven in
  // another order, with the colour before the size and no alpha, which is set to 1.
  const std::string error = readStars<8>(iff, chunk, "BGSG", stars, [](StarList::Star& star, const float* v) {
    star.position = vector3(v[0], v[1], v[2]);
    star.size = v[3];
    star.colour = vector4(v[4], v[5], v[6], v[7]);
  });
  if (!error.empty()) return self.fail(file + ": " + error), 1;
  list->addStars(stars);
  list->build();
  self.m_data->starRegions.push_back(self.makeRegion(std::move(list), false, vector3(), 0.0f));
  return 0;
}

int Background::HandleSTRF(IFF* iff, IFFChunk* chunk, void* context, void*) {
  Background& self = *static_cast<Background*>(context);
  const std::string& file = self.m_data->file;
  std::vector<StarList::Star> stars;
  const std::string error = readStars<7>(iff, chunk, "STRF", stars, [](StarList::Star& star, const float* v) {
    star.position = vector3(v[0], v[1], v[2]);
    star.colour = vector4(v[3], v[4], v[5], 1.0f);
    star.size = v[6];
  });
  if (!error.empty()) return self.fail(file + ": " + error), 1;
  auto list = std::make_shared<StarList>(StarList::Point);
  list->addStars(stars);
  list->build();
  if (!vertexBufferObjects()) list->createDisplayList();
  vector3 centre;
  float radius = 0.0f;
  list->getBoundingSphere(centre, radius);
  // Read into a local because the list is moved in the call below, and the order in which a call's
  // arguments are evaluated is not fixed.
  const bool sphere = list->hasBoundingSphere();
  self.m_data->starRegions.push_back(self.makeRegion(std::move(list), sphere, centre, radius));
  return 0;
}

int Background::HandleHIER(IFF*, IFFChunk* chunk, void* context, void*) {
  Background& self = *static_cast<Background*>(context);
  // A joint tree that reads but is broken (a joint outside the tree, too deep, or placed by a
  // number that is not finite) fails the backdrop as one that does not read.
  HierarchyStatic& tree = *self.m_data->hierarchy;
  if (!tree.import(chunk) || !tree.importError().empty()) {
    self.fail(self.m_data->file + ": HIER: " + tree.importError());
    return 1;
  }
  self.m_data->hierarchy->setParentMesh(self.m_data->mesh);
  return 0;
}

void Background::cull(const vector3&, const vector3&, const vector3& normal) {
  Data& d = *m_data;
  if (normal.x == d.lastCull.x && normal.y == d.lastCull.y && normal.z == d.lastCull.z) return;
  d.lastCull = normal;
  // Written as a negated "greater than", so a comparison with something that is not a number
  // leaves the region visible.
  for (MeshRegion& region : d.meshRegions) region.visible = !(region.threshold > dot(region.direction, normal));
  for (StarRegion& region : d.starRegions) {
    region.visible = !(region.threshold > dot(region.direction, normal));
    // drawRegions asks the star list itself whether it is visible, so the mark is copied there;
    // mesh regions are tested by their own mark.
    region.drawable->setVisible(region.visible);
  }
}

void Background::render(const Camera* camera, const vector3& up, const vector3& right, const vector3& normal,
                        bool ownProjection) {
  Data& d = *m_data;
  if (ownProjection) {
    gl.setMatrixMode(projectionMatrix);
    // Kept in a member until the end of the call, so render must not be entered again before it
    // returns.
    gl.getMatrix(d.savedProjection);
    gl.setIdentity();
    vector4 window(0.0f, 0.0f, 1.0f, 1.0f);
    if (camera != nullptr) window = const_cast<Camera*>(camera)->getWindow();
    matrix4 perspective;
    gl.genPerspectiveWindow(perspective, d.fieldOfView, windowAspect(), kNearPlane, kFarPlane, window);
    gl.multMatrix(perspective);
    gl.setMatrixMode(modelviewMatrix);
  }
  const MatrixMode mode = gl.getMatrixMode();
  const vector4 colour = gl.getVertexColour();

  // Drawn before depth testing and depth writes are turned off below, so the model starts under
  // the depth state the caller left.
  if (d.mesh && d.instance) {
    DirectMeshRender proxy;
    d.hierarchy->render(camera, matrix4(), proxy, d.instance.get(), 0, 1.0f, 1.0f, vector4(0.0f, 0.0f, 0.0f, 0.0f), 3);
  }
  // Star regions are drawn whether or not there are mesh regions: a star-only backdrop shows.
  if (!d.meshRegions.empty() || (ownProjection && !d.starRegions.empty())) {
    static const BooleanCap kCaps[] = {cullCap, gouraudCap, colourMaterialCap, allCaps};
    CapRecord caps;
    caps.ensure(kCaps);
    // setCap gives back the earlier setting, which is handed in again after the regions are drawn.
    const bool depthTest = gl.setCap(depthbufferCap, false);
    const bool lighting = gl.setCap(lightingCap, false);
    const bool depthWrite = gl.getDepthWrite();
    const ComparisonFunc depthFunc = gl.getDepthFunc();
    gl.setCullMode(backCull);
    // With the depth test off and no depth written, the regions paint over one another in draw
    // order and cannot hide anything drawn later.
    gl.setDepthWrite(false);
    gl.setDepthFunc(alwaysFunc);
    drawRegions(up, right, normal, ownProjection);
    gl.setDepthWrite(depthWrite);
    gl.setDepthFunc(depthFunc);
    gl.setCap(depthbufferCap, depthTest);
    gl.setCap(lightingCap, lighting);
    caps.restore();
  }

  gl.setVertexColour(colour);
  gl.setMatrixMode(mode);
  if (ownProjection) {
    gl.setMatrixMode(projectionMatrix);
    gl.setMatrix(d.savedProjection);
    gl.setMatrixMode(modelviewMatrix);
  }
}

// Mesh regions come first, so the stars are drawn over them. The colour multiplier reaches the two
// kinds by different ways: as the fourth number of state block variable 1 for meshes, and as a
// draw argument for stars.
void Background::drawRegions(const vector3& up, const vector3& right, const vector3& normal, bool ownProjection) {
  Data& d = *m_data;
  // The state block decides the blending; what it changes is put back.
  const BlendFactors blend;
  // Set again on each call, because the setters can change the multiplier and the light colour
  // between frames.
  if (d.stateBlock != nullptr && !d.meshRegions.empty()) {
    if (StateVariableInstance* vars = d.stateBlock->getVariables()) {
      const vector4 fade(0.0f, 0.0f, 0.0f, d.colourMultiplier);
      vars->setVariableData(1, &fade);
      vars->setVariableData(2, &d.lightColour);
    }
  }
  for (const MeshRegion& region : d.meshRegions)
    if (region.visible) region.drawable->render(d.stateBlock, 1.0f, vector4(0.0f, 0.0f, 0.0f, 0.0f));
  if (ownProjection)
    for (const StarRegion& region : d.starRegions)
      if (region.drawable->isVisible()) region.drawable->draw(up, right, normal, d.colourMultiplier);
}

MeshInstance* Background::getMeshInstance() const { return m_data->instance.get(); }
ParentMesh* Background::getMesh() const { return m_data->mesh; }
float Background::getColourMultiplier() const { return m_data->colourMultiplier; }
void Background::setColourMultiplier(float multiplier) { m_data->colourMultiplier = multiplier; }
const vector4& Background::getLightColour() const { return m_data->lightColour; }
void Background::setLightColour(const vector4& colour) { m_data->lightColour = colour; }
float Background::getFieldOfView() const { return m_data->fieldOfView; }
float Background::getCullAngle() const { return m_data->cullAngle; }
// The caller gets the live list, which reset empties and the chunk handlers extend, so references
// to its elements do not outlast a load.
const std::vector<Background::StarRegion>& Background::getStarRegions() const { return m_data->starRegions; }
const std::vector<Background::MeshRegion>& Background::getMeshRegions() const { return m_data->meshRegions; }
const std::string& Background::lastError() const { return m_data->error; }
