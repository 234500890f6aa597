#pragma once
// DecalRefMeshRegistry: every loaded battle-scar reference mesh under its registry name
// "<model>_<joint>_<mesh>_crc<checksum>" (the checksum is 0 throughout, so every name ends in
// "crc0"), so that a saved decal finds its mesh again by name. Names are case-sensitive and
// composed at any length. The registry does not own the meshes; a registered mesh leaves it
// when destroyed. One instance lives from the start-up row "DecalRefMeshRegistry" to its
// shutdown. Main thread only.
//
// Failures: a second mesh under a name already present (two joints of one model with the same
// name carrying meshes of the same name) is refused with a message, which fails that model's
// load.

#include <map>
#include <string>

class DecalRefMesh;
class IFF;
class IFFChunk;

class DecalRefMeshRegistry {
 public:
  /// Creates the instance; false when it exists already.
  static bool Startup();
  /// Destroys the instance; false when there is none.
  static bool Shutdown();
  /// The instance, or null outside Startup … Shutdown.
  static DecalRefMeshRegistry* Instance();

  /// Enters the mesh under its registry name and marks it registered; false with why set when
  /// the name is taken.
  bool Register(DecalRefMesh* mesh, std::string* why);
  /// Removes the entry of the mesh's name when it holds this mesh.
  void Unregister(const DecalRefMesh* mesh);
  /// The mesh registered under name, or null.
  const DecalRefMesh* Find(const std::string& name) const;
  static void GetRegistryName(const DecalRefMesh* mesh, std::string& out);
  std::size_t Size() const { return m_meshes.size(); }

 private:
  DecalRefMeshRegistry() = default;
  std::map<std::string, const DecalRefMesh*> m_meshes;
};

/// The models' reader of a FORM "BSRM": loads a new mesh with modelName as its model name and
/// registers it (when the registry runs); null with why set, the mesh destroyed, when the form
/// is damaged or the name is taken.
DecalRefMesh* loadDecalRefMesh(IFF* iff, IFFChunk* chunk, const char* modelName, std::string* why);
