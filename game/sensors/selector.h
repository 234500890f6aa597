#pragma once
// The selector: the local player's selections (selected, band-boxed, moused over, selected
// but not commanded, and the hot-key groups 1 to 20), what is under the mouse, and what a
// band box takes. The command interface owns one and drives it each frame: it rebuilds the
// group targets, asks for the mouse-over candidates, lets the selector choose the best with
// the priorities of the command mode, runs the band box while the left button drags, and
// moves objects between the lists on clicks and hot keys.
//
// Every list change keeps the objects' local selection flags and the per-list category
// counters in step. Lists are tracked (a dying object leaves them) and unordered.
//
// Main thread only, on the render clock; never part of the simulation. Bad priority data
// (indices outside the tables, odd pair lists) is ignored with a trace; nothing is fatal.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/sensors/seltarg.h"
#include "game/world/sob/selection.h"

class Camera;
class LuaConfig;
class SensorsBlobArray;
class Sob;

/// The selector's lists; hot-key group n (1 to 20) is list n + 3.
enum SelectionLists : int32_t {
  SL_Selected = 0,
  SL_Selecting = 1,
  SL_MouseOver = 2,
  SL_SelectedUncontrollable = 3,
  SL_HotKeyGroup1 = 4,
  SL_NumLists = 24,
};

/// The category an object is counted in when it enters or leaves a list.
enum StatsCategories : int32_t {
  SC_OwnShip = 0,
  SC_OwnSubSystem = 1,
  SC_Waypoint = 2,
  SC_Enemy = 3,
  SC_Other = 4,
  SC_NumCategories = 5,
};

/// The owner statuses of the priority multipliers.
enum SobOwnerStatus : int32_t { SOS_Friendly = 0, SOS_Allied = 1, SOS_Enemy = 2, SOS_Neutral = 3, SOS_Count = 4 };

inline constexpr int kNumHotKeyGroups = 20;

/// Registers "selectorTwkMinSelectionCircleRadius" and "selectorTwkSelectionAreaNeeded" as
/// real32 globals of the object-script state; true.
bool selectorRegisterTweaks();

class Selector {
 public:
  /// Multipliers of an object's selection priority: by kind, by owner status and by each
  /// ability its squadron's active command uses; all 1 at first.
  struct PriorityModifiers {
    float byType[15];
    float byOwner[SOS_Count];
    float byAbility[30];

    PriorityModifiers();
    /// The product for sob: its kind's, the first matching owner status's (multipliers of
    /// exactly 1 are not tested), and for a ship those of the abilities in use.
    float Apply(Sob* sob) const;
    /// Reads "byType", "byOwner" and "byAbility" (flat lists of index, multiplier pairs) of
    /// the table name of config's current table; a missing table or key keeps the values,
    /// an index outside its table is ignored and an odd list drops its last number, each with
    /// a trace naming the table.
    void Parse(LuaConfig& config, const char* name);
  };
  /// How screen distance and camera distance weigh in the scores.
  struct MixModifiers {
    float dist2DModifier = 1.0f;
    float depthModifier = 1.0f;
    float depthLogMax = 6.0f;
    float priorityMin = 0.9f;

    /// Reads "dist2DModifier", "depthModifier", "depthLogMax" and "priorityMin" of the table
    /// name of config's current table; a missing table or key keeps the value.
    void Parse(LuaConfig& config, const char* name);
  };
  struct SobWithPriority {
    Sob* sob;
    float score;
  };

  Selector();
  ~Selector();
  Selector(const Selector&) = delete;
  Selector& operator=(const Selector&) = delete;

  // ---- the lists ----------------------------------------------------------------------------
  Selection& getList(int32_t list) { return m_lists[list]; }
  Selection& getSelected() { return m_lists[SL_Selected]; }
  Selection& getSelecting() { return m_lists[SL_Selecting]; }
  Selection& getMouseOver() { return m_lists[SL_MouseOver]; }
  Selection& getSelectedUncontrollable() { return m_lists[SL_SelectedUncontrollable]; }
  /// Group n from 1 to 20; group 1 for any other n.
  Selection& getHotKeyGroup(int32_t n) { return m_lists[groupList(n)]; }
  void addObserverToSelected(Selection::Observer* observer) { m_lists[SL_Selected].Register_Observer(observer); }
  void removeObserverFromSelected(Selection::Observer* observer) { m_lists[SL_Selected].Remove_Observer(observer); }
  int32_t getStat(int32_t list, int32_t category) const { return m_stats[list][category]; }
  /// The squadron count of the first four lists (the others have none: 0).
  int32_t getNumSquadrons(int32_t list) const { return list >= 0 && list < 4 ? m_numSquadrons[list] : 0; }
  /// The category sob is counted in now.
  static int32_t categoryOf(Sob* sob);

  /// Appends sob unless present and counts it; removeFromList uncounts it (by its category
  /// now) and says whether it was present.
  void addToList(int32_t list, Sob* sob);
  bool removeFromList(int32_t list, Sob* sob);
  void addToSelected(Sob* sob);
  void addToSelected(const Selection& selection);
  void addToSelectedUncontrollable(Sob* sob);
  void addToSelectedUncontrollable(const Selection& selection);
  void removeFromSelected(Sob* sob);
  void removeFromSelected(const Selection& selection);
  /// Makes sob the only selected object (nothing for null).
  void moveToSelected(Sob* sob);
  /// Empties both selected lists, then selects first (when given) and the others in order.
  void moveToSelected(const Selection& selection, Sob* first);
  void moveToSelectedUncontrollable(const Selection& selection);
  /// Makes the selection the mouse-over unless an interface element took the mouse this
  /// frame; with first, first leads and unselectable ships and subsystems stay out.
  void moveToMouseOver(const Selection& selection, Sob* first);
  /// A band-boxed object: a ship in a squadron brings its squadron.
  void addToSelecting(Sob* sob);
  void clearSelected() { clearList(SL_Selected); }
  void clearSelectedUncontrollable() { clearList(SL_SelectedUncontrollable); }
  void clearSelecting() { clearList(SL_Selecting); }
  void clearMouseOver() { clearList(SL_MouseOver); }
  /// The selected, uncontrollable, selecting and mouse-over lists; the groups stay.
  void clearAll();
  void clearStats(int32_t list);
  /// Drops the members the local player cannot see now.
  void removeNonVisibleSob(int32_t list);

  // ---- categories ---------------------------------------------------------------------------
  bool isListOnly(int32_t list, int32_t category) const;
  bool isListEither(int32_t list, int32_t c1, int32_t c2) const;
  bool isSelectedOnly(int32_t category) const { return isListOnly(SL_Selected, category); }
  bool isSelectedEither(int32_t c1, int32_t c2) const { return isListEither(SL_Selected, c1, c2); }
  bool isMouseOverOnly(int32_t category) const { return isListOnly(SL_MouseOver, category); }

  // ---- hot-key groups (1 to 20; other numbers do nothing) ------------------------------------
  void addToHotKeyGroup(int32_t n, Sob* sob);
  void addToHotKeyGroup(int32_t n, const Selection& selection);
  void removeFromHotKeyGroup(int32_t n, Sob* sob);
  void removeFromAllHotKeyGroups(Sob* sob);
  void removeFromAllHotKeyGroups(const Selection& selection);
  void clearHotKeyGroup(int32_t n);
  /// Adds the group's members to the selected list (the caller empties it first to replace it).
  void selectHotKeyGroup(int32_t n);
  bool hasHotKeyGroupChanged(int32_t n) const;
  void clearHotKeyGroupChangedFlag(int32_t n);
  /// What the order path calls when a group is assigned: the selection, unchanged.
  const Selection& groupHandleHotkeyAssignment(const Selection& selection, int32_t n) { return selection; }

  // ---- group targets ------------------------------------------------------------------------
  /// Rebuilds the group targets for camera: the blobs' (when given), the pings' (by the view
  /// they are drawn in), then the squadrons' and resource groups'. visible is not used.
  void updateSelTargs(const Camera* camera, const Selection& visible, SensorsBlobArray* blobs, bool sensorsMode);
  void addMetaSelTarg(const Selection& members, float x, float y, float radius, float depth, uint32_t kind,
                      uint32_t priority);
  MetaSelTarg* getMetaSelTarg(uint32_t i) const { return i < m_metaSelTargs.size() ? m_metaSelTargs[i].get() : nullptr; }
  uint32_t getNumMetaSelTarg() const { return static_cast<uint32_t>(m_metaSelTargs.size()); }

  // ---- the mouse-over and the band box ------------------------------------------------------
  /// The visible objects under (x, y), then the members of the group target under it.
  const Selection& findMouseOverCandidates(const Selection& visible, float x, float y);
  /// Makes the best-scoring candidate (or its group) the mouse-over.
  void chooseBestMouseOver(const PriorityModifiers& priorities, const MixModifiers& mix);
  const Selection& getCandidates() const { return m_candidates; }
  /// Adds what the band box rect takes of candidates (and of the group targets) to the
  /// selecting list, by the kinds asked for.
  void rectDrag(const Selection& candidates, const PrimRectangle& rect, uint32_t kinds,
                const PriorityModifiers& priorities, const MixModifiers& mix);
  /// Scores the band-boxable members of the group targets rect covers into out; the best.
  float rectDragMeta(const PrimRectangle& rect, uint32_t kinds, const PriorityModifiers& priorities,
                     const MixModifiers& mix, std::vector<SobWithPriority>& out) const;
  bool isBandBoxable(Sob* sob, uint32_t kinds) const;
  /// Selects every selectable ship of ships (the view's ship list) of the local player and of
  /// the first mouse-over ship's type that covers enough of the screen.
  void selectAllShipsOnScreenOfType(const Selection& ships);

  void setMilitarySelection(bool on) { m_militarySelection = on; }
  bool getMilitarySelection() const { return m_militarySelection; }

 private:
  static int32_t groupList(int32_t n) { return n >= 1 && n <= kNumHotKeyGroups ? n + 3 : SL_HotKeyGroup1; }
  static bool validGroup(int32_t n) { return n >= 1 && n <= kNumHotKeyGroups; }
  void clearList(int32_t list);
  void computeNumSquadrons(int32_t list);
  void buildMetaSelTargs(const Selection& members, const Camera* camera);
  void flagAdd(int32_t list, Sob* sob);
  bool isOwnMilitary(Sob* sob) const;

  Selection m_lists[SL_NumLists];
  int32_t m_stats[SL_NumLists][SC_NumCategories] = {};
  int32_t m_numSquadrons[4] = {};
  std::vector<std::unique_ptr<MetaSelTarg>> m_metaSelTargs;
  bool m_militarySelection = false;
  bool m_hotKeyGroupChanged[kNumHotKeyGroups] = {};
  float m_mouseX = 0.0f;
  float m_mouseY = 0.0f;
  uint32_t m_metaStart = 0;
  Selection m_candidates{UntrackedMask};
  std::vector<SobWithPriority> m_rectDragArray;
};
