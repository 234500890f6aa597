#pragma once
// Memory-usage logs: with the command-line option "-produceVODMemoryInfo", every model loaded by
// the space-object statics and the background loader is recorded (its textures and the
// geometry of its sub-meshes and goblins), and at shut-down one comma-separated file per model
// and twelve files that sum all registered textures by category are written into the folder
// "logfiles" of the alias "bin". The tracker exists only once something was recorded, so
// without the option nothing is written.
//
// A model with a goblin or an unknown kind of mesh among its sub-meshes is left out with a
// trace; a log that cannot be opened is skipped with a trace. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ParentMesh;

namespace memtracker {

struct TextureMemory {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t format = 0;
  std::string name;
};

struct TrigroupMemory {
  uint32_t vertices = 0;
  uint32_t indices = 0;
  uint32_t triangles = 0;
  uint32_t passes = 0;
  std::vector<uint32_t> passCommands;     ///< per pass
  std::vector<uint32_t> inverseCommands;  ///< per pass, of its inverse
};

struct BasicMeshMemory {
  std::vector<TrigroupMemory> trigroups;
  uint32_t vertexSize = 0;  ///< in 32-bit values
};

struct MultiMeshMemory {
  std::vector<BasicMeshMemory> levels;
};

struct VaryMeshMemory {
  uint32_t vertices = 0;
  uint32_t indices = 0;
  uint32_t triangles = 0;
  uint32_t vertexSize = 0;
};

struct GoblinMeshMemory {
  uint32_t vertices = 0;
  uint32_t indices = 0;
  uint32_t triangles = 0;
};

struct MeshMemory {
  std::string name;
  std::vector<TextureMemory> textures;
  std::vector<MultiMeshMemory> multiMeshes;
  std::vector<VaryMeshMemory> varyMeshes;
  std::vector<GoblinMeshMemory> goblinMeshes;
};

/// The texture categories in the order of their files.
enum Category { Fx, Effect, Ui, Ship, Subsystem, Missile, Resource, Cloud, DustCloud, Pebble, Autogen, Misc, CategoryCount };

struct TextureRegistryMemory {
  struct Sum {
    uint64_t memory = 0;
    uint32_t count = 0;
  };
  Sum categories[CategoryCount];
};

/// The size of a vertex of a component mask, in 32-bit values.
uint32_t vertexSize(uint32_t mask);
/// The name of a texture format code (1024 "rgba32" to 1033 "luminanceAlpha"); null otherwise.
const char* formatName(uint32_t code);
/// The bits per pixel of a texture format code; 0 for a code outside 1024 to 1033.
uint32_t formatBits(uint32_t code);
/// The file name of a category ("fx" ...).
const char* categoryName(Category category);
/// The category of a texture name: the first of "ship", "subsystem", "missile", "ui", "fx",
/// "effect", "resource", "dustcloud", "cloud", "pebble", "autogen" found in it (any case), else misc.
Category categoryOf(const std::string& name);
/// The log file a model name is written to: its base name with the last three characters
/// replaced by "csv" (".csv" appended to a shorter one), in "bin:logfiles".
std::string modelLogPath(const std::string& name);
/// The lines of a model's file.
std::vector<std::string> modelLines(const MeshMemory& mesh);

class GameMemoryUsage {
 public:
  /// Fills the format-name table; true.
  static bool Startup();
  /// When the tracker exists: sums the texture registry, writes every log and destroys the
  /// tracker; true.
  static bool Shutdown();
  /// The tracker, made on first use.
  static GameMemoryUsage& i();
  static bool exists() { return s_instance != nullptr; }

  /// Records the model under name; nothing for a null model or one whose sub-meshes hold a
  /// goblin or an unknown kind of mesh (traced).
  void DumpMemoryUsage(const ParentMesh* model, const char* name);
  /// Sums the texture registry's textures by category.
  void SumTextureRegistry();
  /// Writes the model files in recording order, then the category files.
  void WriteStats() const;

  const std::vector<MeshMemory>& meshes() const { return m_meshes; }
  const TextureRegistryMemory& registry() const { return m_registry; }

 private:
  std::vector<MeshMemory> m_meshes;
  TextureRegistryMemory m_registry;
  static std::unique_ptr<GameMemoryUsage> s_instance;
};

}  // namespace memtracker
