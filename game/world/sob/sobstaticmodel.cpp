// Model loading of the static data: the model file of a type read once, its VERS and DTRM
// forms (joint tree, bounds, collision data, battle-scar meshes) read here and its mesh by
// the model loader; the result is shared through the StaticModelRegistry.
//
// A model file is outside input: a missing required chunk, a bad joint tree or mesh, a box of
// fewer than seven points, triangles indexing past their vertices, a model without
// sub-meshes, an oversized sphere outside the world and a battle-scar mesh of an unknown
// joint fail that model's load with a trace naming the file; the program goes on.
#include <algorithm>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/iff.h"
#include "core/math/scalar.h"
#include "core/streams/ramstream.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/sob/staticmodelregistry.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "model/hierarchy/decalrefmesh.h"
#include "model/hierarchy/hierarchystatic.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"
#include "base/cmdline.h"
#include "model/mesh/memtracker.h"

// Lives from LoadModelBegin until dropLoadingEnv. The chunk handlers receive its raw address as
// their env argument, so it has to stay at one place on the heap for the whole parse. Members are
// destroyed in reverse order, which puts iff before the stream it is attached to.
class SobStatic::LoadingEnv {
 public:
  RamStream stream;
  IFF iff;
  std::string messages;  ///< the mesh loader's warnings
  SobType type = SobType::Ship;
  std::string name;
  std::string path;
  // Copied from the owner before parsing, so the type's collision family must be set before
  // LoadModel for Handle_CollisionTRIS to see it.
  int32_t collisionFamily = -1;
  SobStatic* owner = nullptr;
  // Owned here until LoadModelEnd releases it to the registry; when a load fails, the half-built
  // model is destroyed with this environment.
  std::unique_ptr<SobStatic::Model> model;
  std::string error;  ///< the first reason the load fails

  // Keeps the earliest reason, since a failure inside a nested form can be followed by others
  // while the parse unwinds. It returns the parse error code so that a handler can record and
  // return in one statement.
  int fail(const std::string& why) {
    if (error.empty()) error = why;
    return IFF_PARSE_ERROR;
  }
};

namespace {

constexpr uint32_t kVERS = IFFId("VERS");
constexpr uint32_t kDTRM = IFFId("DTRM");
constexpr uint32_t kHIER = IFFId("HIER");
constexpr uint32_t kBNDV = IFFId("BNDV");
constexpr uint32_t kCOLD = IFFId("COLD");
constexpr uint32_t kBBOX = IFFId("BBOX");
constexpr uint32_t kBSPH = IFFId("BSPH");
constexpr uint32_t kTRIS = IFFId("TRIS");
constexpr uint32_t kBSRM = IFFId("BSRM");
constexpr uint32_t kETSH = IFFId("ETSH");
constexpr uint32_t kBURN = IFFId("BURN");
constexpr uint32_t kGLOW = IFFId("GLOW");
constexpr uint32_t kNAVL = IFFId("NAVL");

// The box behind a sphere of this radius would reach outside any world.
constexpr float kLargestSphere = 20000.0f;

// Leaves out unchanged when fewer than three 4-byte floats can be read.
bool ReadVector(IFFChunk* chunk, vector3& out) {
  float v[3];
  if (!chunk->read(v, 3, 4)) return false;
  out = vector3(v[0], v[1], v[2]);
  return true;
}

bool Finite(const vector3& v) {
  const float values[3] = {v.x, v.y, v.z};
  return allFinite(values, 3);
}

// The cast holds only because each handler below is registered with a LoadingEnv pointer as its
// env.
SobStatic::LoadingEnv* Env(void* p) { return static_cast<SobStatic::LoadingEnv*>(p); }

// Builds the prefix of a failure message, for example "Model 'data:Ship\ABC\ABC.vod': HIER: ".
std::string Chunk(const SobStatic::LoadingEnv* env, const char* id) {
  return std::string("Model '") + env->path + "': " + id + ": ";
}

// Requires the version to be present but accepts any number.
int Handle_VERS(IFF*, IFFChunk* chunk, void* env, void*) {
  uint32_t version = 0;
  if (!chunk->read(&version, 1, 4)) return Env(env)->fail(Chunk(Env(env), "VERS") + "the version is cut short");
  return 0;
}

// The nested handlers have to be registered before iff->parse() walks the form. OnHandlingDTRM is
// virtual and reached through the owner, so a derived static can add chunks of its own. A positive
// parse result becomes 0 and a negative one passes through, but a recorded error overrides both.
int Handle_DTRM(IFF* iff, IFFChunk* chunk, void* env, void* renderModel) {
  Env(env)->owner->OnHandlingDTRM(iff, chunk, env, renderModel);
  const int result = iff->parse();
  // A handler that ends the form early (a chunk version it does not know) is not an error.
  return Env(env)->error.empty() ? std::min(result, 0) : IFF_PARSE_ERROR;
}

// import reports a short read by its return value and a bad joint tree through importError, so
// both are tested before the hierarchy is used further.
int Handle_HIER(IFF*, IFFChunk* chunk, void* env, void*) {
  SobStatic::LoadingEnv* e = Env(env);
  HierarchyStatic& hierarchy = *e->model->hierarchy;
  if (!hierarchy.import(chunk)) return e->fail(Chunk(e, "HIER") + "the joint list is cut short");
  if (!hierarchy.importError().empty()) return e->fail(Chunk(e, "HIER") + hierarchy.importError());
  hierarchy.setParentMesh(e->model->mesh);
  return 0;
}

// Takes the root joint's box from a list of points, using the first and the seventh as its two
// corners. That is why at least seven are required. The two leading strings and the records behind
// the points are read only to prove that the chunk is whole.
int Handle_BNDV(IFF*, IFFChunk* chunk, void* env, void*) {
  SobStatic::LoadingEnv* e = Env(env);
  const std::string where = Chunk(e, "BNDV");
  std::string unused;
  int32_t count = 0;
  if (!chunk->read(unused) || !chunk->read(unused) || !chunk->read(&count, 1, 4)) return e->fail(where + "cut short");
  if (count < 7) return e->fail(where + std::to_string(count) + " points, fewer than the box's seven");
  // Holds only the two corners, so a huge count allocates nothing extra; the loop stops at the
  // first point that cannot be read.
  std::vector<vector3> points;
  for (int32_t i = 0; i < count; ++i) {
    vector3 p;
    if (!ReadVector(chunk, p)) return e->fail(where + "the points are cut short");
    if (!Finite(p)) return e->fail(where + "point " + std::to_string(i) + " is not a finite number");
    // The other points are still read and checked, which also moves the reader on to the record
    // count. With 8 points, numbers 0 and 6 end up as points[0] and points[1].
    if (i == 0 || i == 6) points.push_back(p);
  }
  int32_t records = 0;
  if (!chunk->read(&records, 1, 4) || records < 0) return e->fail(where + "the record count is cut short or negative");
  for (int32_t i = 0; i < records; ++i) {
    float v[3];
    uint32_t value = 0;
    int32_t k = 0;
    if (!chunk->read(v, 3, 4) || !chunk->read(&value, 1, 4) || !chunk->read(&k, 1, 4) || k < 0)
      return e->fail(where + "a record is cut short");
    // Each record ends in k further 4-byte values; they are skipped one by one so that a false k
    // runs into the end of the chunk and fails.
    for (int32_t j = 0; j < k; ++j) {
      if (!chunk->read(&value, 1, 4)) return e->fail(where + "a record is cut short");
    }
  }
  // This is the box that GetLocalOBB later reports for the whole model; without a root joint it is
  // dropped.
  if (HierarchyJoint* root = e->model->hierarchy->getRoot()) root->setCollisionBox(Collision::OBB(points[0], points[1]));
  return 0;
}

// Sets the box of the joint named by the enclosing COLD form. An unknown joint is only traced and
// the load goes on, unlike in Handle_BSRM, where it is fatal.
int Handle_CollisionBBOX(IFF*, IFFChunk* chunk, void* env, void* jointName) {
  SobStatic::LoadingEnv* e = Env(env);
  vector3 a, b;
  if (!ReadVector(chunk, a) || !ReadVector(chunk, b)) return e->fail(Chunk(e, "BBOX") + "cut short");
  if (!Finite(a) || !Finite(b)) return e->fail(Chunk(e, "BBOX") + "a corner is not a finite number");
  const char* name = static_cast<const char*>(jointName);
  HierarchyJoint* joint = e->model->hierarchy->getJoint(name);
  if (joint == nullptr) {
    dbTracef("%sno joint '%s': the box is skipped", Chunk(e, "BBOX").c_str(), name);
    return 0;
  }
  joint->setCollisionBox(Collision::OBB(a, b));
  return 0;
}

// The sphere belongs to the whole model, so the joint name is not used. For types that carry a
// mesh, LoadModelExecute later replaces it with the mesh's own sphere.
int Handle_CollisionBSPH(IFF*, IFFChunk* chunk, void* env, void*) {
  SobStatic::LoadingEnv* e = Env(env);
  vector3 centre;
  float radius = 0.0f;
  if (!ReadVector(chunk, centre) || !chunk->read(&radius, 1, 4)) return e->fail(Chunk(e, "BSPH") + "cut short");
  if (!Finite(centre) || !allFinite(&radius, 1)) return e->fail(Chunk(e, "BSPH") + "the centre or radius is not a finite number");
  e->model->bounds = Collision::Sphere(centre, radius);
  return 0;
}

// Builds a joint's collision mesh from a vertex list and 16-bit triangle indices. All of the data
// is checked before the collision family or the joint is looked at, so a damaged chunk fails the
// load even when its triangles would not be used.
int Handle_CollisionTRIS(IFF*, IFFChunk* chunk, void* env, void* jointName) {
  SobStatic::LoadingEnv* e = Env(env);
  const std::string where = Chunk(e, "TRIS");
  uint32_t vertexCount = 0;
  if (!chunk->read(&vertexCount, 1, 4)) return e->fail(where + "cut short");
  // Each vertex takes 12 bytes: a count the chunk cannot hold is refused before allocating.
  if (vertexCount > static_cast<uint32_t>(std::max(0, e->iff.chunkRemain())) / 12) return e->fail(where + "more vertices than the chunk holds");
  std::vector<vector3> vertices(vertexCount);
  for (vector3& v : vertices) {
    if (!ReadVector(chunk, v)) return e->fail(where + "the vertices are cut short");
    if (!Finite(v)) return e->fail(where + "a vertex is not a finite number");
  }
  uint32_t indexCount = 0;
  if (!chunk->read(&indexCount, 1, 4)) return e->fail(where + "cut short");
  // Two bytes per index: with 60 bytes left, 30 indices pass and 31 are refused. The max keeps a
  // negative remainder from turning into a huge unsigned number.
  if (indexCount > static_cast<uint32_t>(std::max(0, e->iff.chunkRemain())) / 2) return e->fail(where + "more indices than the chunk holds");
  if (indexCount % 3 != 0) return e->fail(where + std::to_string(indexCount) + " indices are not whole triangles");
  std::vector<uint16_t> indices(indexCount);
  if (indexCount > 0 && !chunk->read(indices.data(), indexCount, 2)) return e->fail(where + "the indices are cut short");
  // Indices count from zero, so with 4 vertices index 3 is the last one accepted.
  for (uint16_t index : indices) {
    if (index >= vertexCount) return e->fail(where + "index " + std::to_string(index) + " past the " + std::to_string(vertexCount) + " vertices");
  }
  // Types of the "Small" collision family get no collision mesh. The small >= 0 test matters
  // because a type without a family holds -1, which could otherwise match the index of a missing
  // family.
  const int32_t small = worldUpCalls().familyIndex("Small");
  if (small >= 0 && e->collisionFamily == small) return 0;
  const char* name = static_cast<const char*>(jointName);
  HierarchyJoint* joint = e->model->hierarchy->getJoint(name);
  if (joint == nullptr) {
    dbTracef("%sno joint '%s': the triangles are skipped", where.c_str(), name);
    return 0;
  }
  // The box passed along is the root joint's as it stands at this point of the file, or the zero
  // box without a root.
  joint->SetCollisionMesh(new Collision::Mesh(vertices, indices, e->model->GetLocalOBB()));
  return 0;
}

// The nested handlers get a pointer into the local jointName. It is valid because the form is
// parsed before this function returns, so they must not keep it.
int Handle_COLD(IFF* iff, IFFChunk* chunk, void* env, void*) {
  SobStatic::LoadingEnv* e = Env(env);
  std::string jointName;
  if (!chunk->read(jointName)) return e->fail(Chunk(e, "COLD") + "the joint name is cut short");
  iff->addHandler(kBBOX, Handle_CollisionBBOX, env, jointName.data(), 0);
  iff->addHandler(kBSPH, Handle_CollisionBSPH, env, jointName.data(), 0);
  iff->addHandler(kTRIS, Handle_CollisionTRIS, env, jointName.data(), 0);
  const int result = iff->parse();
  return e->error.empty() ? result : IFF_PARSE_ERROR;
}

// The mesh belongs to this handler until addDecalRefMesh takes it, so the path without a joint has
// to delete it.
int Handle_BSRM(IFF* iff, IFFChunk* chunk, void* env, void*) {
  SobStatic::LoadingEnv* e = Env(env);
  std::string why;
  DecalRefMesh* mesh = worldUpCalls().loadDecalRefMesh(iff, chunk, e->name.c_str(), &why);
  if (mesh == nullptr) return e->fail(Chunk(e, "BSRM") + (why.empty() ? "the form cannot be read" : why));
  HierarchyJoint* joint = e->model->hierarchy->getJoint(mesh->getParentName());
  if (joint == nullptr) {
    // The message is put together before the delete because the parent name is read from the mesh.
    why = "Unable to find joint (" + std::string(mesh->getParentName()) + ") in sob (" + e->name +
          ") to attach battle scar ref mesh to";
    delete mesh;
    return e->fail(Chunk(e, "BSRM") + why);
  }
  joint->addDecalRefMesh(mesh);
  return 0;
}

int Handle_ETSH(IFF*, IFFChunk* chunk, void* env, void*) {
  SobStatic::LoadingEnv* e = Env(env);
  std::string why;
  if (!worldUpCalls().engineTrailShape(chunk, *e->model, &why)) return e->fail(Chunk(e, "ETSH") + why);
  return 0;
}

int Handle_BURN(IFF*, IFFChunk* chunk, void* env, void*) {
  SobStatic::LoadingEnv* e = Env(env);
  std::string why;
  if (!worldUpCalls().engineBurn(chunk, *e->model, &why)) return e->fail(Chunk(e, "BURN") + why);
  return 0;
}

// The up-call's result goes straight to the parser; this handler records no reason itself, and
// passes the path instead of a place for one.
int Handle_GLOW(IFF* iff, IFFChunk* chunk, void* env, void*) {
  SobStatic::LoadingEnv* e = Env(env);
  return worldUpCalls().engineGlow(iff, chunk, *e->model, e->path);
}

// Only IFF_PARSE_ERROR is recorded as a failure. Any other result goes to the parser unchanged,
// and Handle_DTRM turns a positive outcome of the form into success.
int Handle_NAVL(IFF*, IFFChunk* chunk, void* env, void*) {
  auto* e = Env(env);
  std::string why;
  const int result = worldUpCalls().navLightChunk(chunk, *e->model, &why);
  return result == IFF_PARSE_ERROR ? e->fail(Chunk(e, "NAVL") + why) : result;
}

}  // namespace

// The hierarchy exists from the start because the chunk handlers dereference it without a null
// test and the render model is created from it.
SobStatic::Model::Model() : bounds(vector3::zero, 0.0f), hierarchy(std::make_unique<HierarchyStatic>()) {}

// Order matters: the render model was made from the hierarchy and both were given the mesh, so the
// users go first and the mesh is released last.
SobStatic::Model::~Model() {
  renderModel.reset();
  hierarchy.reset();
  if (mesh != nullptr) mesh->release();
}

// Returns a reference into the root joint, valid only while the hierarchy lives; LoadModelEnd and
// LoadModelFromCache therefore copy the box into the static.
const Collision::OBB& SobStatic::Model::GetLocalOBB() const {
  static const Collision::OBB kNone(vector3::zero, vector3::zero);
  const HierarchyJoint* root = hierarchy != nullptr ? hierarchy->getRoot() : nullptr;
  return root != nullptr ? root->getCollisionBox() : kNone;
}

// Here, where the loading environment is a complete type.
SobStatic::SobStatic(const std::string& name, SobType type) : m_type(type), m_name(name) {}
SobStatic::~SobStatic() = default;


// Picks the name, forms the registry key and then either shares a model or runs Begin, Execute and
// End in that order. For a Ship, modelName "abc" gives the key "Ship\ABC".
bool SobStatic::LoadModel(const char* modelName) {
  std::string name = m_name;
  if (modelName != nullptr && modelName[0] != '\0') {
    name = modelName;
    // Only ASCII letters change, independent of the locale; the static's own name is used as it
    // stands.
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  // The folder is part of the key, so equal names under different folders stay separate models.
  const std::string key = std::string(SobTypePath[static_cast<int>(m_type)]) + "\\" + name;
  StaticModelRegistry* registry = StaticModelRegistry::Instance();
  if (registry == nullptr) {
    dbTracef("Model '%s' of %s: the model registry is not running", name.c_str(), m_name.c_str());
    return false;
  }
  if (registry->IsRegistered(key.c_str())) return LoadModelFromCache(key.c_str());
  if (!LoadModelBegin(m_type, name.c_str())) return false;
  // LoadModelBegin cleans up after itself, but a failed LoadModelExecute leaves the environment in
  // place, so it is dropped here.
  if (!LoadModelExecute()) {
    dropLoadingEnv();
    return false;
  }
  LoadModelEnd(key.c_str());
  registry->Register(key.c_str());
  return true;
}

// Copies the whole file into a memory stream, attaches the reader and creates the empty model.
// Nothing is parsed until LoadModelExecute.
bool SobStatic::LoadModelBegin(SobType type, const char* name) {
  std::string path;
  if (!staticGetMeshFilename(type, name, path, GetMeshExt())) return false;
  m_loadingEnv = std::make_unique<LoadingEnv>();
  LoadingEnv& env = *m_loadingEnv;
  env.path = path;
  ByteStreamProxy file = FilePath::OpenStream(path.c_str(), SM_Read);
  const unsigned long length = file ? file->GetLen() : 0;
  std::vector<uint8_t> bytes(length);
  // The null test comes first so that a file that did not open is never read; a short read or
  // write counts as unreadable too.
  if (!file || file->Read(bytes.data(), length) != length || !env.stream.Open(length) ||
      env.stream.Write(bytes.data(), length) != length) {
    dbTracef("Model '%s': cannot be read", path.c_str());
    m_loadingEnv.reset();
    return false;
  }
  env.stream.SetStreamName(path.c_str());
  // Writing left the position at the end of the data; the parse has to start at the first byte.
  env.stream.SetPos(0);
  env.iff.attach(&env.stream);
  env.owner = this;
  env.type = type;
  env.name = name;
  env.model = std::make_unique<Model>();
  env.collisionFamily = m_collisionFamily;
  env.iff.addHandler(kVERS, IFF_FORM, Handle_VERS, &env, nullptr, 1);
  // Other types get just the VERS handler here, and LoadModelExecute skips the mesh steps for
  // them. The mesh loader is given the address of the model's mesh pointer, which it fills during
  // the parse.
  if (SobTypeCarriesMesh(type)) {
    env.model->renderModel.reset(worldUpCalls().createRenderModel(env.model->hierarchy.get()));
    env.iff.addHandler(kDTRM, IFF_FORM, Handle_DTRM, &env, env.model->renderModel.get(), 1);
    MeshLoader::addIFFParseHandlers(&env.iff, &env.model->mesh, &env.messages);
  }
  return true;
}

void SobStatic::OnHandlingDTRM(IFF* iff, IFFChunk*, void* env, void* renderModel) {
  iff->addHandler(kHIER, Handle_HIER, env, renderModel, SobTypeCarriesMesh(Env(env)->type) ? 1 : 0);
  iff->addHandler(kBNDV, Handle_BNDV, env, renderModel, 0);
  iff->addHandler(kCOLD, IFF_FORM, Handle_COLD, env, renderModel, 0);
  // Without a reader the forms are skipped rather than failing the model.
  if (worldUpCalls().loadDecalRefMesh.filled()) iff->addHandler(kBSRM, IFF_FORM, Handle_BSRM, env, renderModel, 0);
  if (worldUpCalls().engineTrailShape.filled()) iff->addHandler(kETSH, Handle_ETSH, env, renderModel, 0);
  if (worldUpCalls().engineBurn.filled()) iff->addHandler(kBURN, Handle_BURN, env, renderModel, 0);
  if (worldUpCalls().engineGlow.filled()) iff->addHandler(kGLOW, IFF_FORM, Handle_GLOW, env, renderModel, 0);
  // Registered both as a plain chunk and as IFF_NRML, so either kind reaches the same handler.
  if (worldUpCalls().navLightChunk.filled()) {
    iff->addHandler(kNAVL, Handle_NAVL, env, renderModel, 0);
    iff->addHandler(kNAVL, IFF_NRML, Handle_NAVL, env, renderModel, 0);
  }
  // The untyped pointer must be the StaticRenderModel that LoadModelBegin passed in; it may be
  // null.
  if (renderModel != nullptr) static_cast<StaticRenderModel*>(renderModel)->addParseHandlers(*iff);
}

// Needs a successful LoadModelBegin, since the environment is used without a test. It leaves that
// environment alive on success and on failure; LoadModel or LoadModelEnd drops it.
bool SobStatic::LoadModelExecute() {
  LoadingEnv& env = *m_loadingEnv;
  const int result = env.iff.parse();
  if (!env.error.empty() || result != 0 || env.iff.hasFailed()) {
    // The most specific reason wins: a chunk handler's, then the render model's, then the mesh
    // loader's if no mesh came out, and last a general text.
    const std::string why = !env.error.empty() ? env.error
                            : env.model->renderModel && !env.model->renderModel->loadError().empty()
                                ? env.model->renderModel->loadError()
                            : !MeshLoader::lastError().empty() && env.model->mesh == nullptr
                                ? MeshLoader::lastError()
                                : "Model '" + env.path + "': the file is damaged or lacks a required chunk";
    dbTracef("Load(%s): %s", env.name.c_str(), why.c_str());
    return false;
  }
  // Warnings of the mesh loader are reported but do not fail the load.
  if (!env.messages.empty())
    dbWarningf(0x534F4253, "Load(%s):\nVod:%s\n %s", env.name.c_str(), env.path.c_str(), env.messages.c_str());
  if (!SobTypeCarriesMesh(env.type)) return true;
  ParentMesh* mesh = env.model->mesh;
  if (mesh == nullptr || mesh->numSubMesh() == 0) {
    dbTracef("Error in %s\r\nThere were 0 sub meshes.\r\nMaybe you have an old version of the exporter?\r\n\r\n"
             "Contact your nearest Ostra support technician.",
             env.path.c_str());
    return false;
  }
  if (env.model->renderModel) env.model->renderModel->setMesh(mesh);
  if (CmdLine::Exist("produceVODMemoryInfo")) memtracker::GameMemoryUsage::i().DumpMemoryUsage(mesh, env.path.c_str());
  float radius = 1.0f;
  vector3 centre = vector3::zero;
  mesh->getBoundingSphere(&radius, &centre);
  env.model->bounds = Collision::Sphere(centre, radius);
  // A large radius alone is accepted: 25000 fails only if the centre also had to be clipped, and
  // up to 20000 the centre is not tested. The clipping works on a copy, so the stored bounds keep
  // the real centre.
  if (radius > kLargestSphere && universe != nullptr) {
    vector3 clipped = centre;
    if (universe->clipToWorldBoundsOuter(clipped)) {
      dbTracef("Load(%s): Bad sphere radius for sob - %s", env.path.c_str(), env.name.c_str());
      return false;
    }
  }
  // These values come from the static that loads the file, so its definition must be read first; a
  // static that shares the model later leaves them as they are.
  mesh->setMinLOD(m_minLOD);
  mesh->setDetailLevel(m_detailLevel);
  worldUpCalls().engineTrailShapePrep(*env.model);
  LoadRenderModelEvents();
  return true;
}

// The model passes from the environment to the registry, which hands back the shared pointer. The
// environment's own pointer is empty from then on, so the bounds are read through m_model.
void SobStatic::LoadModelEnd(const char* key) {
  m_model = StaticModelRegistry::Instance()->SobStatic_Register(key, m_loadingEnv->model.release());
  m_bounds = m_model->bounds;
  m_localBox = m_model->GetLocalOBB();
  dropLoadingEnv();
}

// The model is shared, but each static keeps its own copy of the bounds and box.
bool SobStatic::LoadModelFromCache(const char* key) {
  m_model = StaticModelRegistry::Instance()->SobStatic_Find(key);
  if (!m_model) return false;
  m_bounds = m_model->bounds;
  m_localBox = m_model->GetLocalOBB();
  return true;
}

SobStatic::Model* SobStatic::loadingModel() const { return m_loadingEnv ? m_loadingEnv->model.get() : nullptr; }

// Lets a derived static's handlers record a reason; outside a load there is nowhere to keep it and
// only the error code is returned.
int SobStatic::failModelLoad(const std::string& why) {
  return m_loadingEnv ? m_loadingEnv->fail("Model '" + m_loadingEnv->path + "': " + why) : IFF_PARSE_ERROR;
}

void SobStatic::dropLoadingEnv() { m_loadingEnv.reset(); }

// Both numbers must be zero: a base of 0 with an increment of 5 keeps the meshes.
void SobStatic::postStaticLoad() {
  if (m_battleScarMaxTriBase == 0 && m_battleScarMaxTriInc == 0 && m_model && m_model->hierarchy)
    m_model->hierarchy->releaseDecalRefMeshes();
}

// During a load the environment's model and name take precedence, because m_model is not set to
// the new model until LoadModelEnd.
void SobStatic::LoadRenderModelEvents() {
  const Model* model = m_loadingEnv ? m_loadingEnv->model.get() : m_model.get();
  const std::string name = m_loadingEnv ? m_loadingEnv->name : m_name;
  if (model == nullptr || !model->renderModel) return;
  std::string path;
  // A missing events file is no error; the model simply gets none.
  if (staticGetMeshFilename(m_type, name, path, "events")) model->renderModel->loadEvents(path.c_str());
}
