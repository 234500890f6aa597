#pragma once
// The render core: the hub of the render library above the rendering table. It keeps the
// table the library draws through, that table's texture-unit count and the default sampling
// every new texture takes, and starts and stops the library's modules in a fixed order.
// Beside it: `CoreInventory`, a list of objects released together at shut-down, and
// `Constructor`, the factory through which model code creates the library's drawables.
//
// The font system, 2-D drawing, materials and meshes live in the model layer above this one;
// the core and the constructor reach them only through the table of render/upcalls.h. Nothing
// here reports errors. Main thread only.

#include <list>

#include "render/rgltypes.h"
#include "render/upcalls.h"

struct rndTable;

/// The base of the library's objects; release destroys the object (reference-counted
/// objects override it).
class Core {
 public:
  virtual ~Core() = default;
  /// Destroys the object; true.
  virtual bool release();

  /// Sets the default filters (nearest-mipmap-nearest, nearest) and anisotropy (0), then starts
  /// the texture registry, the image module and the font system; the font system's answer
  /// (true when no font system is in the build).
  static bool startup();
  /// Stops 2-D drawing, the material and geometry modifiers, the image module, the font
  /// system, the texture registry and the constructor, in that order; true.
  static bool shutdown();

  /// Keeps table (not owned) and the number of texture units it reports.
  static void setTable(rndTable* table);
  static rndTable* getTable() { return m_gl; }
  static unsigned int getNumTextureUnits() { return m_numTextureUnits; }
  static void setNumTextureUnits(unsigned int count) { m_numTextureUnits = count; }

  /// Defaults read by each texture when it is made; existing textures keep theirs.
  static void setDefaultTextureFilter(TextureFilter minFilter, TextureFilter magFilter);
  static void setDefaultAnisotropy(unsigned int anisotropy);
  static TextureFilter getMinFilter() { return m_minFilter; }
  static TextureFilter getMagFilter() { return m_magFilter; }
  static unsigned int getAnisotropy() { return m_anisotropy; }

 private:
  static rndTable* m_gl;
  static unsigned int m_numTextureUnits;
  static TextureFilter m_minFilter;
  static TextureFilter m_magFilter;
  static unsigned int m_anisotropy;
};

/// Starts the render core for the game renderer with the program's table `gl`: the core,
/// the table, linear-mipmap-linear and linear filtering and anisotropy 4; the core's answer.
bool renderCoreStartup();
/// Stops the render core; true.
bool renderCoreShutdown();

/// Objects released together: added at the front, released newest first when the inventory
/// is destroyed (null entries are skipped). Owns its elements only from then.
class CoreInventory {
 public:
  CoreInventory() = default;
  ~CoreInventory();
  CoreInventory(const CoreInventory&) = delete;
  CoreInventory& operator=(const CoreInventory&) = delete;
  void add(Core* object);

 private:
  std::list<Core*> m_objects;
};

/// The factory of the model layer's drawables. Each create operation hands a new default
/// object to the caller, or null when the model layer has filled no maker for it in the
/// render up-calls (render/upcalls.h).
class Constructor {
 public:
  /// The singleton, made on first use (and after each release).
  static Constructor* getInstance();

  MeshInstance* createMeshInstance();
  BasicMesh* createBasicMesh();
  SimpleMesh* createSimpleMesh();
  FontSystem* createFontSystem();
  VertexArray* createVertexArray();
  MultiMesh* createMultiMesh();
  VaryMesh* createVaryMesh();
  ParentMesh* createParentMesh();
  Material* createMaterial();
};

/// Destroys the constructor singleton; true.
bool Constructor_releaseInstance();
