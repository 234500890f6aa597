#pragma once
// Pings: timed, pulsing markers over a selection of space objects, over one object or at a
// point, with an optional label, four description lines, a foot to the world plane, a positional
// sound emitter and a sound when a pulse starts in the sensors view. PingManager owns them by
// number (ids count up from 1 and are never reused), removes expired ones in its task, draws
// them and saves them with the game. Templates come from "data:UI\Pings\Pings.lua" at the game
// module row "Ping"; the row "PingSaveRestore" saves and restores the manager's chunk.
//
// Pings are local to the player's copy of the game: they answer that they are not
// deterministic, so deterministic saves and the simulation's checksum leave them out. Times are
// on the render clock. Main thread only.

#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "app/task.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/sensors/overlay/ati.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class Camera;
class LuaConfig;
class Selector;
class Sob;

/// The overlay flags of pings.
enum PingVisibilityFlag : uint32_t {
  PVF_Pinging = 1,
  PVF_Release = 2,
  PVF_SensorsManager = 4,
  PVF_MainGameView = 8,
  PVF_Label = 16,
  PVF_MouseOver = 32,
  PVF_MouseOverFoot = 64,
  PVF_MovementMode = 128,
  PVF_BattleGood = 256,
  PVF_BattleBad = 512,
  PVF_PingSize = 1024,
  PVF_RadiusSize = 2048,
  PVF_Description0 = 4096,
};
extern const ATIVisFlag pingVisibilityFlags[];

/// A ping's look and timing: an overlay template and the keys of its table.
class ATITemplatePing : public ATITemplate {
 public:
  ATITemplatePing() = default;
  /// The template of the table name of the current table.
  ATITemplatePing(LuaConfig& config, const char* name);

  std::string name;
  float minGrowSize = 0.0f, maxGrowSize = 0.0f, minWorldSize = 0.0f;
  float growTime = 0.0f, pauseTime = 0.0f, lifespan = 0.0f;
  vector4 footColour{0.0f, 0.0f, 0.0f, 0.0f}, mouseOverFootColour{0.0f, 0.0f, 0.0f, 0.0f};
  float metaSelPriority = 10.0f, metaSelPrioritySM = 0.0f;
  float battleStatusGood = 0.0f, battleStatusBad = 0.0f;
  float minWidth = 0.0f, minHeight = 0.0f, maxWidth = FLT_MAX, maxHeight = FLT_MAX;
  int pingSfxPatch = -1, battleGoodPatch = -1, battleBadPatch = -1, emitterSfxPatch = -1;
};

/// The ring's size at age seconds of a ping (a fraction of the expand radius): it grows from
/// "minGrowSize" to the expand radius over "growTime", then is absent for "pauseTime". No pulse
/// (0) when both times are 0 or the expand radius is 0.
float pingPulseSize(const ATITemplatePing& t, float expandRadius, float age);

class PingBase : public SaveObject {
 public:
  enum Type : int32_t { Point = 0, Owner = 1, SelectionPing = 2, SelectionList = 3 };

  PingBase(const std::wstring& label, const ATITemplatePing* t, const vector3& position, float now);
  /// The restore constructor.
  explicit PingBase(SaveGameData*);
  ~PingBase() override;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  void postRestore() override;
  const char* saveToken() override { return "PingBase"; }
  bool isDeterministic() override { return false; }

  virtual Type getType() const = 0;
  /// Follows what the ping marks; false ends the ping (so does a time past the expiry).
  virtual bool update(float now) = 0;
  /// Draws the ping; the answer is whether a pulse sound was due.
  virtual bool render(const Camera* camera, float now, float sensorsAmount, uint32_t flags);
  /// The objects the ping marks (the mouse-over and click targets).
  virtual bool marks(const Sob*) const { return false; }

  const std::wstring& label() const { return m_name; }
  const vector3& position() const { return m_position; }
  float radius() const { return m_radius; }
  float expandRadius() const { return m_expandRadius; }
  float creationTime() const { return m_creationTime; }
  float expireTime() const { return m_expireTime; }
  float parameter() const { return m_parameter; }
  void setParameter(float value) { m_parameter = value; }
  const std::wstring& description(int line) const { return m_description[line]; }
  void setDescription(int line, const std::wstring& text) { m_description[line] = text; }
  bool labelShown() const { return m_bLabel; }
  void showLabel(bool on) { m_bLabel = on; }
  const ATITemplatePing* pingTemplate() const { return m_template; }

 protected:
  bool expired(float now) const { return now > m_expireTime; }
  void moveEmitter();
  void makeEmitter();
  // The kind's own chunk, then the base chunk.
  bool saveKind(SaveGameData* data, SaveType type, const char* chunk, const SaveData* rows, unsigned count);
  bool restoreKind(SaveGameData* data, const char* chunk, const SaveData* rows, unsigned count);

 public:
  // Saved fields, in their chunk's order.
  std::wstring m_name;
  vector3 m_position;
  float m_radius = 0.0f;
  float m_expandRadius = 0.0f;
  float m_creationTime = 0.0f;
  float m_expireTime = FLT_MAX;
  float m_parameter = 0.0f;
  std::wstring m_description[4];
  bool m_bLabel = false;
  const ATITemplatePing* m_template = nullptr;
  int m_emitter = -1;
  float m_previousSize = 0.0f;

  static bool saveTemplate(void* field, SaveGameData* data, SaveType type);
  static bool restoreTemplate(void* field, SaveGameData* data);
};

/// A fixed point; made only by restoring a saved game.
class PingPoint : public PingBase {
 public:
  explicit PingPoint(SaveGameData* data) : PingBase(data) {}
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "PingPoint"; }
  Type getType() const override { return Point; }
  bool update(float now) override { return m_template != nullptr && !expired(now); }

  bool m_bUseOrientation = false;
  matrix3 m_orientation;
};

/// One object.
class PingOwner : public PingBase {
 public:
  PingOwner(const std::wstring& label, const ATITemplatePing* t, Sob* owner, float now);
  explicit PingOwner(SaveGameData* data) : PingBase(data) {}
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "PingOwner"; }
  Type getType() const override { return Owner; }
  bool update(float now) override;
  bool render(const Camera* camera, float now, float sensorsAmount, uint32_t flags) override;
  bool marks(const Sob* sob) const override;

  bool m_bUseOrientation = false;
  SobID m_sobID;
};

/// The centre of a selection.
class PingSelection : public PingBase {
 public:
  PingSelection(const std::wstring& label, const ATITemplatePing* t, const Selection& selection, float now);
  explicit PingSelection(SaveGameData* data) : PingBase(data) {}
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "PingSelection"; }
  Type getType() const override { return SelectionPing; }
  bool update(float now) override;
  bool render(const Camera* camera, float now, float sensorsAmount, uint32_t flags) override;
  bool marks(const Sob* sob) const override { return m_selection.contains(sob); }
  const Selection& selection() const { return m_selection; }

  Selection m_selection;

 private:
  void fitSelection();
};

/// One object of a selection at a time: the next one when it dies.
class PingSelectionList : public PingBase {
 public:
  PingSelectionList(const std::wstring& label, const ATITemplatePing* t, const Selection& selection, float now);
  explicit PingSelectionList(SaveGameData* data) : PingBase(data) {}
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "PingSelectionList"; }
  Type getType() const override { return SelectionList; }
  bool update(float now) override;
  bool render(const Camera* camera, float now, float sensorsAmount, uint32_t flags) override;
  bool marks(const Sob* sob) const override { return m_sobID.getID() != 0 && m_sobID.getSobPtr() == sob; }

  SobID m_sobID;
  Selection m_selection;

 private:
  bool track();
};

class PingManager : public Task {
 public:
  /// Reads the templates of file and registers the flags.
  explicit PingManager(const char* file);
  ~PingManager() override;

  /// The instance, null before Startup and after Shutdown.
  static PingManager* Instance();
  /// The entries of the game module row "Ping": create the instance from the game's file (or
  /// the one given) when absent; delete it. Both true.
  static bool Startup();
  static bool Startup(const char* file);
  static bool Shutdown();
  /// The entries of the row "PingSaveRestore": the chunk "PingManager", nothing for a
  /// deterministic save; restoring creates the instance when absent.
  static bool SaveModule(SaveGameData* data, SaveType type);
  static bool RestoreModule(SaveGameData* data);
  /// Installs the row entries and the ping kinds' restore factories.
  static void install();
  /// The render clock the pings run on (tests set their own; null: the interpolator's).
  static void setClock(float (*clock)());
  static float now();

  /// The template of that name, compared without regard to case; null with a script error
  /// ("Can't find ping template '%s'") when there is none.
  const ATITemplatePing* findTemplate(const char* name) const;
  uint32_t addSelectionPing(const std::wstring& label, const char* templateName, const Selection& selection);
  uint32_t addSelectionPing(const std::wstring& label, const ATITemplatePing* t, const Selection& selection);
  uint32_t addSelectionPingList(const std::wstring& label, const char* templateName, const Selection& selection);
  uint32_t addOwnerPing(const std::wstring& label, const char* templateName, Sob* owner);
  bool removePing(uint32_t id);
  bool setPingDescription(uint32_t id, int line, const std::wstring& text);
  bool setPingParameter(uint32_t id, int parameter, float value);
  bool setPingLabel(uint32_t id, bool on);

  /// Removes the pings that ended; always asks for its next run.
  int32_t taskFunction(float elapsed) override;
  /// Draws every ping; sensorsAmount above 0 draws them for the sensors view. The ping under
  /// the mouse (through the selector's mouse-over, else the nearest whose ring holds the
  /// cursor while the camera stands still) is drawn with "PVF_MouseOver".
  void render(const Camera* camera, float sensorsAmount);
  /// Registers each selection ping on screen as a click target with the selector, at the
  /// sensors view's or the main view's priority of its template, when that is above 0.
  void addMetaSelTargs(const Camera* camera, bool sensorsMode, Selector& selector);
  /// The ping drawn under the mouse in the last render (0: none).
  uint32_t mouseOverID() const { return m_mouseOverID; }

  const std::map<uint32_t, PingBase*>& pings() const { return m_pings; }
  uint32_t lastID() const { return m_pingID; }
  float updatePeriod() const { return m_updatePeriod; }
  const std::vector<std::unique_ptr<ATITemplatePing>>& templates() const { return m_templates; }

  // For the restore factories: pings a load made, until the manager's chunk adopts them.
  void keepRestored(PingBase* ping) { m_restored.push_back(ping); }

 private:
  uint32_t store(PingBase* ping);
  void dropUnadopted();
  static bool savePings(void* field, SaveGameData* data, SaveType type);
  static bool restorePings(void* field, SaveGameData* data);

  std::map<uint32_t, PingBase*> m_pings;
  uint32_t m_pingID = 0;
  std::vector<std::unique_ptr<ATITemplatePing>> m_templates;
  std::vector<PingBase*> m_restored;
  float m_updatePeriod = 2.0f;
  bool m_flagsRegistered = false;
  uint32_t m_mouseOverID = 0;
  vector3 m_lastEye;
  bool m_eyeKnown = false;
};
