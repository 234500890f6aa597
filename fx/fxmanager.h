#pragma once
// FXManager: the one service through which the program uses effects. It keeps the registry of
// effect types (each loaded once from its definition file, "DATA:ART/FX/<name>.lua"), owns every
// live effect object in fixed blocks recycled through a free list, hands out value handles to
// them, keeps the links between parents and children, offers per-handle operations (move,
// scale, stop, hide, destroy), and advances and draws the objects once per frame (Update and
// Display, which the scene frame calls). Every effect style derives from the three base classes here:
// FXManager::Type, FXManager::Object and FXManager::Dynamics.
//
// Main thread only, no locks; nothing of it feeds the simulation or is saved.
//
// Failures:
// - A name without a definition file is no error: the type "badfx" stands in under that name.
//   A malformed definition file is data: it loads nothing, traces the file and the reason, and
//   "badfx" stands in as well. With "badfx" missing too, creation answers InvalidHandle and
//   TypeGet null. Names of more than 1023 characters are refused with a trace.
// - At most kMaxObjects objects live at once: creation beyond answers InvalidHandle, traced the
//   first time.
// - Operations on InvalidHandle, on a destroyed object's handle, on a handle of a reused block
//   or of an earlier manager do nothing; getters answer false or 0 and ObjectIsDead true.
// - Fatal: a handle the program made itself whose tag is not 222 or whose block does not exist
//   ("FX -- Memory corruption in handle"), releasing a block that is not in use ("FX -- Memory
//   corruption in freeing"), and a registered style whose maker builds no type ("Invalid fx
//   type '%s'"). Handles that come from outside (scripts) are checked with HandleIsWellFormed
//   first and refused by their caller.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/debug.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "fx/varmulti.h"

class Camera;
class Frustum;

/// The value handle of an effect object: its memory block, a check word of a 16-bit tag (222)
/// and a 16-bit serial, and the generation of the object memory that issued it, which no later
/// manager reuses. The all-zero handle names no object.
struct FXHandle {
  uint32_t block = 0;
  uint16_t tag = 0;
  uint16_t serial = 0;
  uint32_t generation = 0;

  bool operator==(const FXHandle&) const = default;
};

class FXManager {
 public:
  using Handle = FXHandle;
  /// Names no object: no parent, creation refused.
  static constexpr Handle InvalidHandle{};

  /// The effect styles, numbered as definition files and types know them.
  enum Style : int32_t {
    STYLE_SPRAY = 0,
    STYLE_RING = 1,
    STYLE_BEAM = 2,
    STYLE_TRAIL = 3,
    STYLE_COMBO = 4,
    STYLE_CONDITIONAL = 5,
    STYLE_LIGHT = 6,
    STYLE_HYPERSPACE = 7,
    STYLE_LENSFLARE = 8,
  };
  static constexpr int kStyleCount = 9;

  /// The manager's counters; peaks are kept by unsigned comparison and never reset.
  struct Stats {
    uint32_t typeCount = 0;        ///< registered types, taken by StatsGet
    uint32_t typeCountPeak = 0;
    uint32_t objectCount = 0;      ///< live objects, after every creation and destruction
    uint32_t objectCountPeak = 0;  ///< raised on creation
    uint32_t updateCount = 0;      ///< objects chosen by the last update pass
    uint32_t updateCountPeak = 0;
    uint32_t renderCount = 0;      ///< objects drawn by the last display
    uint32_t renderCountPeak = 0;
    uint32_t deadCount = 0;        ///< finished objects kept for their children in the last pass
    uint32_t deadCountPeak = 0;
    uint32_t distCull = 0;         ///< objects in view but too small in the last display
    uint32_t shaderApply = 0;      ///< effect shader applications in the last display
  };

  /// The most objects alive at once: an emitter of 10,000 particles a second over long steps
  /// would otherwise take memory without bound.
  static constexpr uint32_t kMaxObjects = 16384;
  /// The longest type name, in characters.
  static constexpr std::size_t kMaxNameLength = 1023;
  /// Room for a style's object in its block. The styles were sized for blocks of 260 bytes with
  /// 32-bit pointers and handles; with 64-bit pointers and wider handles a block is 512 bytes.
  static constexpr std::size_t kObjectSpace = 480;
  static constexpr std::size_t kObjectAlign = 16;

  class Object;

  /// The abstract base of an effect type: its name (lower case) and sort order, and the style's
  /// operations in this order.
  class Type {
   public:
    /// One published property: its name, its one-line description and its current value.
    struct Property {
      std::string name;
      std::string description;
      VarMulti value;
    };

    /// The blend settings of effect types ("0: None, 1: Alpha, 2: Additive, 3: Multiply,
    /// 4: AdditiveAlpha"); any other value blends as None (SetShaderBlend, fx/fxgl.h).
    enum BlendType : int32_t {
      BLEND_NONE = 0,
      BLEND_ALPHA = 1,
      BLEND_ADDITIVE = 2,
      BLEND_MULTIPLY = 3,
      BLEND_ADDITIVE_ALPHA = 4,
    };

    /// Sort order 0, the name as NameChange stores it.
    explicit Type(const char* name);
    virtual ~Type();
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    /// Stores name with its ASCII capitals turned to lower case (null stores ""); true.
    virtual bool NameChange(const char* name);
    virtual Style GetStyle() const = 0;
    /// Whether objects of the type are ever drawn.
    virtual bool IsVisible() const { return true; }
    /// Whether objects of the type are drawn however small they appear.
    virtual bool NeverDistanceCulled() const { return false; }
    /// The longest an object of the type lives, in seconds.
    virtual float GetMaximumDuration() const = 0;
    /// Builds the style's object in place (kObjectSpace bytes, aligned to kObjectAlign) with
    /// its own handle, its parent's (or InvalidHandle) and the creator's integer.
    virtual void CreateObject(void* place, Handle own, Handle parent, int argument) const = 0;
    /// Loads what the type draws with, ahead of its first object.
    virtual void Precache() = 0;
    /// Drops what Precache loaded.
    virtual void Flush() = 0;
    /// Around a run of the type's objects in one display.
    virtual void RenderBegin() const = 0;
    virtual void RenderEnd() const = 0;
    virtual void RenderStat() {}
    /// Replaces names by the effect types that objects of this type create.
    virtual void LinkedFx(std::vector<std::string>& names) const = 0;
    /// Replaces list by every published property, in publication order; true.
    virtual bool PropertyList(std::vector<Property>& list) const = 0;
    /// The property at index; false when there is none.
    virtual bool PropertyAt(unsigned index, Property& property) const = 0;
    /// The current value of the property named name (exact); false when there is none.
    virtual bool PropertyGet(const char* name, VarMulti& value) const = 0;
    /// Sets the property named name; false, the setting unchanged, when there is none, the tag
    /// differs or the value fails the property's check.
    virtual bool PropertySet(const char* name, const VarMulti& value) = 0;

    /// The type's name, lower case.
    const std::string& GetName() const { return m_name; }
    int32_t GetSortOrder() const { return m_sortOrder; }

    /// The folder of definition files: "DATA:ART/FX/".
    static const char* Folder();
    /// Loads the definition file of name and builds a type of its style under name; null, with
    /// a trace for a file that exists but is malformed, when the file does not load or no style
    /// of that kind is in this build.
    static std::unique_ptr<Type> LoadFromFile(const char* name);

   protected:
    /// Builds a style's object Obj in place; the object must fit its block.
    template <class Obj, class... Args>
    static Obj* Build(void* place, Args&&... args);

    int32_t m_sortOrder = 0;
    std::string m_name;

   private:
    friend class FXManager;
    uint32_t m_made = 0;  ///< objects made of the type
  };

  /// The abstract base of an effect object, built in its block by its type.
  class Object {
   public:
    /// The creating type (kept, not owned), its own handle and its parent's; the integer is
    /// not used.
    Object(const Type* type, Handle own, Handle parent, int argument);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual void SetTransform(const matrix4& transform);
    virtual void SetVelocity(const vector3& velocity);
    /// Negative scales store 0.
    virtual void SetScale(float scale);
    /// Negative lengths store 0.
    virtual void SetLength(float length);
    virtual void SetVisible(bool visible);
    /// Asks the object to wind down; its Update decides when it ends.
    virtual void SetStop();
    virtual float GetGravwellStrength() const { return 0.0f; }
    /// The style's offset; false, offset untouched, when it has none.
    virtual bool GetOffset(vector3& offset) const;
    /// The style's colour; false, colour untouched, when it has none.
    virtual bool GetColour(vector4& colour) const;
    virtual float GetHeight() const { return 0.0f; }
    virtual bool SetHeight(float height);
    virtual bool SetOffset(const vector3& offset);
    virtual bool SetFadeT(float fade);
    /// Advances the object by dt seconds; true when it has finished and may be destroyed.
    virtual bool Update(float dt) = 0;
    /// Draws the object with fade in (0, 1].
    virtual void Display(float fade) = 0;
    /// Negative radii store 0.
    virtual void SetCullingRadius(float radius);
    /// Stores at least 0.01.
    virtual void SetCollisionRadius(float radius);

    const Type* GetType() const { return m_type; }
    Handle GetHandle() const { return m_handle; }
    Handle GetParent() const { return m_parent; }
    const matrix4& GetTransform() const { return m_transform; }
    const vector3& GetVelocity() const { return m_velocity; }
    float GetScale() const { return m_scale; }
    float GetLength() const { return m_length; }
    float GetCullingRadius() const { return m_cullingRadius; }
    float GetCollisionRadius() const { return m_collisionRadius; }
    bool IsVisible() const { return m_visible; }
    bool IsStopped() const { return m_stopped; }

   protected:
    const Type* m_type;
    Handle m_handle;
    Handle m_parent;
    matrix4 m_transform;  ///< rows: the x, y and z axes, then the translation
    vector3 m_velocity;
    float m_scale = 1.0f;
    float m_length = 1.0f;
    float m_cullingRadius = 0.1f;
    float m_collisionRadius = 0.1f;
    bool m_visible = true;
    bool m_stopped = false;
  };

  /// The abstract base of a motion model. Prototypes are registered by id; each object that
  /// moves by one owns its own clone. Instances come from the small-block pool "FXDynamics".
  class Dynamics {
   public:
    Dynamics() = default;
    virtual ~Dynamics();
    virtual std::unique_ptr<Dynamics> Clone() const = 0;
    virtual void InitialPosition(const vector3& position) = 0;
    virtual void InitialVelocity(const vector3& velocity) = 0;
    virtual void InitialDrag(float drag) = 0;
    /// Moves the object by dt seconds; true asks the manager to stop it.
    virtual bool MoveObject(Object* object, float dt) = 0;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

   protected:
    Dynamics(const Dynamics&) = default;
    Dynamics& operator=(const Dynamics&) = default;
  };

  // ---- the service ---------------------------------------------------------------------------
  /// Creates the manager with its initial settings and the registered dynamics; true.
  static bool Initialize();
  /// Destroys every object (twice over, for objects whose end makes others), every type and the
  /// manager; Instance is null afterwards. True, also when there was no manager.
  static bool Shutdown();
  /// The manager, or null before Initialize and after Shutdown.
  static FXManager* Instance();

  // Settings, each the field of the same meaning, nothing clamped.
  /// Whether the display is in far mode (the sensors' distant view).
  void SetFarMode(bool on);
  /// The highest light priority that may light the scene; negative refuses light effects.
  int GetMaxLightPriority() const;
  void SetMaxLightPriority(int priority);
  /// The distance beyond which point-like effects are dropped.
  float GetMaxPointDistance() const;
  void SetMaxPointDistance(float distance);
  /// The distance at which point-like effects start to fade.
  float GetFadePointDistance() const;
  void SetFadePointDistance(float distance);
  /// The vertical field of view, in degrees, of the alternate projection.
  void SetAlternateFOV(float degrees);

  // ---- types -----------------------------------------------------------------------------------
  /// The type of that name (any letter case), loaded on first use, with "badfx" standing in under
  /// the name when it has no good file; null for a null, empty or too long name, or when
  /// "badfx" is missing too.
  Type* TypeGet(const char* name);
  /// Enters the type under its name; the registry owns it. A name already present keeps its
  /// first type, with the trace "FXManager::TypeAdd: FX-Type already in list!!", and the new
  /// one is destroyed. Answers the type registered under the name (null for a null type).
  Type* TypeAdd(std::unique_ptr<Type> type);
  /// Finds or loads the type as TypeGet does and calls its Precache; nothing for an empty name.
  void TypePrecache(const char* name);
  /// Calls Flush on every registered type.
  void TypeFlushAll();
  /// Destroys every object, then every type.
  void TypeDestroyAll();
  /// The registered dynamics prototype of id, or null; creation clones it.
  const Dynamics* DynamicsGet(int id) const;

  // ---- objects ---------------------------------------------------------------------------------
  /// A new effect of the named type with no parent, moving by a clone of dynamics (null: none);
  /// the integer goes to the type's CreateObject. InvalidHandle for an empty name, no type, or a
  /// light-style type while the maximum light priority is negative.
  Handle ObjectCreate(const char* name, const Dynamics* dynamics, int argument);
  /// The same, drawn in far mode as well.
  Handle ObjectCreateFarMode(const char* name, const Dynamics* dynamics, int argument);
  /// A new effect linked as the last child of parent, with parent's far mode and pendingTime
  /// seconds (at least 0) to catch up on; InvalidHandle when parent is not alive.
  Handle ObjectCreateLink(const char* name, const Dynamics* dynamics, Handle parent, float pendingTime);
  /// Destroys the object and, first, its whole subtree.
  void ObjectDestroy(Handle handle);
  /// Destroys every object; the integer is not used.
  void ObjectDestroyAll(int unused);

  // Subtree operations: the object and its descendants, children in list order.
  /// Asks each to wind down and to be updated at the next pass.
  void ObjectStop(Handle handle);
  /// True for InvalidHandle and every handle that names no live object.
  bool ObjectIsDead(Handle handle) const;
  /// Has each updated at the next pass.
  void ObjectForceUpdate(Handle handle);
  /// Moves each that has dynamics by a step of 0.
  void ObjectForceDynamicsUpdate(Handle handle);
  /// Draws each in far mode as well, or not.
  void ObjectSetFarMode(Handle handle, bool on);
  /// Shows or hides the object; a descendant already in the requested state keeps its own
  /// subtree as it is.
  void ObjectSetVisible(Handle handle, bool visible);

  // Forwarding setters: the object's operation of the same name, nothing for a dead handle.
  void ObjectSetFadeT(Handle handle, float fade);
  void ObjectSetOffset(Handle handle, const vector3& offset);
  void ObjectSetHeight(Handle handle, float height);
  void ObjectSetLength(Handle handle, float length);
  void ObjectSetScale(Handle handle, float scale);
  void ObjectSetVelocity(Handle handle, const vector3& velocity);
  /// Also moves the object's place in the manager's passes at once.
  void ObjectSetTransform(Handle handle, const matrix4& transform);

  // Getters: false (or 0) for a dead handle.
  bool ObjectGetColour(Handle handle, vector4& colour) const;
  /// The style's offset times the object's length.
  bool ObjectGetOffset(Handle handle, vector3& offset) const;
  float ObjectGetGravwellStrength(Handle handle) const;
  bool ObjectGetTransform(Handle handle, matrix4& transform) const;

  // ---- the frame -------------------------------------------------------------------------------
  /// Advances every object by dt seconds of game time; the integer is not used. A negative dt
  /// does nothing; a dt that is not a number or infinite counts as 0 (traced once). At most
  /// 1.0 s is taken, in passes of 0.1 s and one of the rest. Each pass updates every forced
  /// object and every visible one in view by its gathered time; of the others, those with at
  /// least 1.0 s gathered are updated, at most objectCount / 8 + 1 of them (objectCount as the
  /// pass starts). Objects created during a pass are advanced by their pending time within it.
  /// Finished objects are destroyed at the end of the pass, once they have no children left.
  void Update(int unused, float dt);
  /// Draws the visible objects inside frustum seen from camera, grouped by type (the types
  /// with a sort order first, in that order), each faded by its projected size unless its
  /// type is never distance-culled; in far mode only far-mode objects are drawn. The render
  /// state it changes is restored; with nothing to draw it changes none. The integer is not
  /// used; a null camera draws nothing.
  void Display(int unused, const Frustum& frustum, const Camera* camera);

  /// The names of the types of which objects were made, with how many, in name order.
  void TypeMadeCounts(std::vector<std::pair<std::string, uint32_t>>& counts) const;

  /// Takes the type count into the counters (raising its peak), then copies them all out.
  void StatsGet(Stats& stats) const;

  /// Whether a handle from outside the program (a script) may be passed to the operations above:
  /// all zero, or tag 222 and a block that exists or an earlier manager's generation. Never fatal.
  bool HandleIsWellFormed(Handle handle) const;
  /// The 32-bit word by which the game's effect handles name an object: the serial in bits 0
  /// to 15 (never 0 for an issued handle), the block in bits 16 to 29 and the low two bits of
  /// the generation above. 0 for InvalidHandle and for a handle whose block lies beyond what the
  /// word holds (traced once): such an object cannot be named from outside.
  static uint32_t HandleToWord(Handle handle);
  /// The handle of a word; a word of an earlier manager (other generation bits) or of a block
  /// this manager never took names no object, and 0 gives InvalidHandle. Never fatal.
  Handle HandleFromWord(uint32_t word) const;
  /// The number of blocks taken from the pool "FXObject" so far; they are recycled, never returned.
  uint32_t ObjectBlocksTaken() const;
  /// The live object of handle, or null; for tests, which drive objects the frame passes drive.
  Object* ObjectForTests(Handle handle) const;

  struct Data;

 private:
  FXManager();
  ~FXManager();
  FXManager(const FXManager&) = delete;
  FXManager& operator=(const FXManager&) = delete;

  Handle ObjectCreateInternal(const char* name, const Dynamics* dynamics, Handle parent, int argument,
                              float pendingTime, bool farMode);
  Object* Resolve(Handle handle) const;
  void UpdatePass(float dt);
  void UpdateList(float dt);
  void UpdateDynamics();
  void RenderBuildList(const Frustum& frustum, const Camera& camera);
  void RenderSortTypes();
  void RenderAll();
  template <class Visit>
  void ForSubtree(Handle handle, Visit&& visit);

  std::unique_ptr<Data> m_data;
};

template <class Obj, class... Args>
Obj* FXManager::Type::Build(void* place, Args&&... args) {
  static_assert(std::is_base_of_v<Object, Obj>, "a style's object derives from FXManager::Object");
  static_assert(sizeof(Obj) <= kObjectSpace, "a style's object must fit its block");
  static_assert(alignof(Obj) <= kObjectAlign, "a style's object must fit its block's alignment");
  Obj* object = new (place) Obj(std::forward<Args>(args)...);
  // The manager finds the object at the start of its place.
  dbAssert(static_cast<void*>(static_cast<Object*>(object)) == place);
  return object;
}
