/*
 * Maps composed names to loaded reference meshes, so that a saved decal can find its mesh again.
 * loadDecalRefMesh reads a mesh and enters it; Register also gives the mesh a hook,
 * unregisterMesh, for leaving the map. Startup has to come before the loads, since a mesh loaded
 * without an instance is never entered.
 */
#include "game/shipfx/decalrefmeshregistry.h"

#include <memory>

#include "model/hierarchy/decalrefmesh.h"

namespace {

std::unique_ptr<DecalRefMeshRegistry>& instanceSlot() {
  static std::unique_ptr<DecalRefMeshRegistry> s_instance;
  return s_instance;
}

void unregisterMesh(const DecalRefMesh* mesh) {
  // The instance is looked up at the time of the call, so a mesh that outlives the registry finds
  // null and does nothing.
  if (DecalRefMeshRegistry* registry = DecalRefMeshRegistry::Instance()) registry->Unregister(mesh);
}

}  // namespace

bool DecalRefMeshRegistry::Startup() {
  if (instanceSlot()) return false;
  instanceSlot().reset(new DecalRefMeshRegistry());
  return true;
}

bool DecalRefMeshRegistry::Shutdown() {
  if (!instanceSlot()) return false;
  instanceSlot().reset();
  return true;
}

DecalRefMeshRegistry* DecalRefMeshRegistry::Instance() { return instanceSlot().get(); }

void DecalRefMeshRegistry::GetRegistryName(const DecalRefMesh* mesh, std::string& out) {
  // The name is composed anew on each call, so its parts must not change while the mesh is
  // registered, or Unregister would search under another key.
  out = std::string(mesh->getModelName()) + "_" + mesh->getParentName() + "_" + mesh->getName() + "_crc" +
        std::to_string(mesh->getCRC());
}

bool DecalRefMeshRegistry::Register(DecalRefMesh* mesh, std::string* why) {
  std::string name;
  GetRegistryName(mesh, name);
  // emplace leaves an existing entry untouched, so the first mesh keeps the name and the refused
  // one gets no hook.
  if (!m_meshes.emplace(name, mesh).second) {
    if (why != nullptr)
      *why = "Decal reference mesh (" + name +
             ") already registered.  Please make sure this model does not have joints with the same name.";
    return false;
  }
  mesh->setRegistered(&unregisterMesh);
  return true;
}

void DecalRefMeshRegistry::Unregister(const DecalRefMesh* mesh) {
  std::string name;
  GetRegistryName(mesh, name);
  auto found = m_meshes.find(name);
  // The pointer is compared too, so that a mesh with the same name as the registered one cannot
  // remove the other's entry.
  if (found != m_meshes.end() && found->second == mesh) m_meshes.erase(found);
}

const DecalRefMesh* DecalRefMeshRegistry::Find(const std::string& name) const {
  auto found = m_meshes.find(name);
  return found != m_meshes.end() ? found->second : nullptr;
}

DecalRefMesh* loadDecalRefMesh(IFF* iff, IFFChunk* chunk, const char* modelName, std::string* why) {
  auto mesh = std::make_unique<DecalRefMesh>();
  if (!mesh->load(iff, chunk, modelName, why)) return nullptr;
  if (DecalRefMeshRegistry* registry = DecalRefMeshRegistry::Instance())
    if (!registry->Register(mesh.get(), why)) return nullptr;
  // Until this point the unique_ptr destroys the mesh on each failing return; now the caller owns
  // it.
  return mesh.release();
}
