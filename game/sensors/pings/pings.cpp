/*
 * Runs the timed, pulsing markers of the player's view, from Lua templates to drawing and saved
 * games. One manager holds the pings in a map by id: its task calls update on each and deletes
 * those that answer false, and its render settles which ping the mouse is on before drawing. The
 * kinds differ in where their position comes from and share the base's pulse, drawing, sound and
 * base chunk. Pings point into the manager's template list, so the manager has to exist before
 * pings are made or restored. During a load, new pings wait in a second list until the manager's
 * chunk claims them.
 */
#include "game/sensors/pings/pings.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/sensors/selector.h"
#include "game/sensors/seltarg.h"
#include "game/sensors/upcalls.h"
#include "game/view/camera.h"
#include "game/view/upcalls.h"
#include "game/world/interpolator.h"
#include "game/world/sob/sob.h"
#include "lua/luaconfig.h"
#include "core/math/rect.h"

namespace {

constexpr const char* kPingFile = "data:UI\\Pings\\Pings.lua";
constexpr const char* kNoTemplate = "Can't find ping template '%s'";

// Created by Startup and deleted by Shutdown; the destructor clears it too, so deleting the
// instance directly leaves no dangling pointer here.
PingManager* s_pingManager = nullptr;
float (*s_clock)() = nullptr;
// The move disc's origin height of the frame being drawn, in move mode.
float s_moveOriginY = 0.0f;

// A missing or empty path gives -1, the value the callers test with ">= 0" before they play a
// patch or make an emitter.
int loadPatch(LuaConfig& config, const char* key) {
  std::string path;
  return config.GetString(key, path) && !path.empty() ? viewUpCalls().loadPatch(path.c_str()) : -1;
}

}  // namespace

const ATIVisFlag pingVisibilityFlags[] = {
    {"PVF_Pinging", PVF_Pinging},           {"PVF_Release", PVF_Release},
    {"PVF_SensorsManager", PVF_SensorsManager}, {"PVF_MainGameView", PVF_MainGameView},
    {"PVF_Label", PVF_Label},               {"PVF_MouseOver", PVF_MouseOver},
    {"PVF_MouseOverFoot", PVF_MouseOverFoot}, {"PVF_MovementMode", PVF_MovementMode},
    {"PVF_BattleGood", PVF_BattleGood},     {"PVF_BattleBad", PVF_BattleBad},
    {"PVF_PingSize", PVF_PingSize},         {"PVF_RadiusSize", PVF_RadiusSize},
    {"PVF_Description0", PVF_Description0}, {"PVF_Description1", PVF_Description0 << 1},
    {"PVF_Description2", PVF_Description0 << 2}, {"PVF_Description3", PVF_Description0 << 3},
    {"", 0}};

// ---- templates ------------------------------------------------------------------------------------

ATITemplatePing::ATITemplatePing(LuaConfig& config, const char* name_) : ATITemplate(config, name_), name(name_) {
  // Each read below leaves the member's default in place when its key is absent, so a template
  // only needs the keys it changes. The pop at the end has to balance this push, or the caller's
  // walk over the templates would go on inside this table.
  config.PushTable(name_);
  config.GetFloat("minGrowSize", minGrowSize);
  config.GetFloat("maxGrowSize", maxGrowSize);
  config.GetFloat("minWorldSize", minWorldSize);
  config.GetFloat("growTime", growTime);
  config.GetFloat("pauseTime", pauseTime);
  config.GetFloat("lifespan", lifespan);
  atiReadColour(config, "footColour", footColour);
  atiReadColour(config, "mouseOverFootColour", mouseOverFootColour);
  config.GetFloat("metaSelPriority", metaSelPriority);
  config.GetFloat("metaSelPrioritySM", metaSelPrioritySM);
  config.GetFloat("battleStatusGood", battleStatusGood);
  config.GetFloat("battleStatusBad", battleStatusBad);
  config.GetFloat("minWidth", minWidth);
  config.GetFloat("minHeight", minHeight);
  config.GetFloat("maxWidth", maxWidth);
  config.GetFloat("maxHeight", maxHeight);
  pingSfxPatch = loadPatch(config, "pingSfxPatch");
  battleGoodPatch = loadPatch(config, "battleGoodPatch");
  battleBadPatch = loadPatch(config, "battleBadPatch");
  emitterSfxPatch = loadPatch(config, "emitterSfxPatch");
  config.PopTable();
}

// The age is folded into one cycle of growing and pausing, and the result is a fraction of the
// expand radius. With growTime 2, pauseTime 1, minGrowSize 100 and an expand radius of 500, age 4
// gives phase 1, so (100 + 0.5 * 400) / 500 = 0.6; age 5.5 gives phase 2.5, which lies in the
// pause and returns 0.
float pingPulseSize(const ATITemplatePing& t, float expandRadius, float age) {
  const float cycle = t.growTime + t.pauseTime;
  // Written as negated comparisons so that a NaN is turned away along with zero and negative
  // values; this also keeps both divisions and the fmod from a zero divisor.
  if (!(cycle > 0.0f) || !(t.growTime > 0.0f) || !(expandRadius > 0.0f)) return 0.0f;
  const float phase = std::fmod(std::max(age, 0.0f), cycle);
  if (phase >= t.growTime) return 0.0f;
  return (t.minGrowSize + phase / t.growTime * (expandRadius - t.minGrowSize)) / expandRadius;
}

// ---- the base ---------------------------------------------------------------------------------------

PingBase::PingBase(const std::wstring& label, const ATITemplatePing* t, const vector3& position, float now)
    : SaveObject(true), m_name(label), m_position(position), m_creationTime(now), m_template(t) {
  m_radius = t->minWorldSize;
  m_expandRadius = t->maxGrowSize;
  // A lifespan of 0 or less means no expiry: no render time passes FLT_MAX, so expired() stays
  // false.
  m_expireTime = t->lifespan > 0.0f ? now + t->lifespan : FLT_MAX;
  makeEmitter();
}

// Leaves the members at their defaults, with no template and no emitter; restore fills in the
// saved fields and postRestore makes the emitter.
PingBase::PingBase(SaveGameData*) : SaveObject(true) {}

PingBase::~PingBase() {
  if (m_emitter >= 0) viewUpCalls().removeEmitter(m_emitter, false);
}

// The emitter starts at the current m_position. Kinds that work out their position in their own
// constructor therefore call moveEmitter afterwards, as this has already run in the base
// constructor.
void PingBase::makeEmitter() {
  if (m_template != nullptr && m_template->emitterSfxPatch >= 0)
    m_emitter = viewUpCalls().addEmitter(m_template->emitterSfxPatch, m_position);
}

void PingBase::moveEmitter() {
  if (m_emitter >= 0) viewUpCalls().emitterSetPosition(m_emitter, m_position);
}

// The emitter handle has no row in the save table, so a loaded ping needs a new one. It can only
// be made here, once the template and the position have been read; without a template makeEmitter
// does nothing.
void PingBase::postRestore() {
  if (m_emitter < 0) makeEmitter();
}

// The template is saved by name, since its address means nothing in another run; a null template
// is written as an empty name.
bool PingBase::saveTemplate(void* field, SaveGameData* data, SaveType) {
  const auto* t = *static_cast<const ATITemplatePing* const*>(field);
  data->stream()->Write(t != nullptr ? t->name.c_str() : "");
  return true;
}

// Only a failed read counts as an error. An unknown name leaves a null template and still answers
// true, so the load goes on; the ping is then not drawn, and update answers false so that the
// manager's task deletes it.
bool PingBase::restoreTemplate(void* field, SaveGameData* data) {
  std::string name;
  if (!data->stream()->Read(&name)) return false;
  auto* t = static_cast<const ATITemplatePing**>(field);
  // Pings are no part of the synchronised state: one whose template is gone is dropped.
  *t = PingManager::Instance() != nullptr ? PingManager::Instance()->findTemplate(name.c_str()) : nullptr;
  return true;
}

namespace {
// Saving and restoring walk this same table, so the order and sizes here are the layout of the
// chunk.
const SaveData kBaseRows[] = {
    VR2_SAVE_ROW(PingBase, m_name, 1, 0, SK_WStrings, 0),
    VR2_SAVE_ROW(PingBase, m_position, 1, sizeof(vector3), SK_Records, 0),
    VR2_SAVE_ROW(PingBase, m_radius, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(PingBase, m_expandRadius, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(PingBase, m_creationTime, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(PingBase, m_expireTime, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(PingBase, m_description, 4, 0, SK_WStrings, 0),
    VR2_SAVE_ROW(PingBase, m_bLabel, 1, 1, SK_Records, 0),
    // The expiry is written a second time, as saved games have always held it.
    VR2_SAVE_ROW(PingBase, m_expireTime, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(PingBase, m_template, 1, 0, SK_Callback, 0, &PingBase::saveTemplate, &PingBase::restoreTemplate),
};
}  // namespace

bool PingBase::save(SaveGameData* data, SaveType type) {
  return data->saveChunks("PingBase", this, kBaseRows, std::size(kBaseRows), type);
}

bool PingBase::restore(SaveGameData* data) {
  if (!data->readChunks("PingBase", this, kBaseRows, std::size(kBaseRows))) return false;
  // The bool was filled from a raw byte of the file, which could hold something other than 0 or 1;
  // it is normalised before anything reads it as a bool.
  SaveNormaliseBool(m_bLabel);
  return true;
}

// Deterministic saves succeed without writing anything, and restoreKind skips them in the same
// way, so neither side expects a chunk the other left out. The order, the kind's chunk before the
// base chunk, has to stay the same in both.
bool PingBase::saveKind(SaveGameData* data, SaveType type, const char* chunk, const SaveData* rows, unsigned count) {
  if (type == ST_Deterministic) return true;
  return data->saveChunks(chunk, this, rows, count, type) && PingBase::save(data, type);
}

bool PingBase::restoreKind(SaveGameData* data, const char* chunk, const SaveData* rows, unsigned count) {
  if (SaveGameData::isDeterministic(data)) return true;
  return data->readChunks(chunk, this, rows, count) && PingBase::restore(data);
}

// Builds one set of eight parameters and flags and draws it three times: a 2D overlay at the
// marked radius, a 2D overlay at the expand radius, and the 3D part. With a null camera nothing is
// drawn, but the pulse is still followed and its sound still played.
bool PingBase::render(const Camera* camera, float now, float, uint32_t flags) {
  if (m_template == nullptr) return false;
  const ATITemplatePing& t = *m_template;
  SelTarg circle;
  if (camera != nullptr) {
    circle.compute(m_position, m_radius, matrix3(), 1.0f, camera);
    // An off-screen ping leaves before the pulse is looked at, so m_previousSize keeps the value
    // of the last render that got past this point.
    if (!circle.isOnScreen()) return false;
  }
  const float size = pingPulseSize(t, m_expandRadius, now - m_creationTime);
  bool soundDue = false;
  if (size > 0.0f) {
    flags |= PVF_Pinging;
    // The sound is due on the step from no ring to a ring, not in each frame of the pulse, and
    // only in the sensors view. m_previousSize is stored in either view, so switching to the
    // sensors view in the middle of a pulse that was being drawn does not start a sound.
    soundDue = m_previousSize <= 0.0f && (flags & PVF_SensorsManager) != 0;
  }
  m_previousSize = size;

  PrimRectangle rect{};
  if (camera != nullptr) circle.getRectangle(rect, false, FLT_MAX);
  // Grows a rectangle to the minimum size about its centre: with a width of 10 and a minimum of
  // 30, x moves left by 10 and the width becomes 30, leaving 10 more on each side.
  auto widen = [](PrimRectangle& r, float minWidth, float minHeight) {
    if (r.width < minWidth) r.x -= (minWidth - r.width) * 0.5f, r.width = minWidth;
    if (r.height < minHeight) r.y -= (minHeight - r.height) * 0.5f, r.height = minHeight;
  };
  widen(rect, t.minWidth, t.minHeight);

  // The slots are fixed: 0 pulse size, 1 label, 2 foot, 3 foot colour, 4 to 7 description lines.
  // Slots 1 and 4 to 7 are filled only when there is text to show, and the matching flag is set
  // along with them.
  ATIParameter parameters[8];
  const vector3 pulse(size, 0.0f, size);
  parameters[0].setVector(&pulse);
  if (m_bLabel) {
    parameters[1].setText(m_name.c_str());
    flags |= PVF_Label;
  }
  // The foot's length is the ping's height above the world plane, or above the move disc's origin
  // in move mode: at y = 300 with the origin at 100 it is 200. The manager's render sets
  // s_moveOriginY before it draws the pings.
  const vector3 foot(1.0f, m_position.y - ((flags & PVF_MovementMode) != 0 ? s_moveOriginY : 0.0f), 1.0f);
  parameters[2].setVector(&foot);
  parameters[3].setColour((flags & PVF_MouseOverFoot) != 0 ? &t.mouseOverFootColour : &t.footColour);
  for (int line = 0; line < 4; ++line) {
    if (m_description[line].empty()) continue;
    parameters[4 + line].setText(m_description[line].c_str());
    flags |= PVF_Description0 << line;
  }
  // A value from battleStatusBad up to battleStatusGood, both ends included, sets neither flag.
  // With the default thresholds of 0 and an untouched parameter of 0, the ping is therefore
  // neutral.
  if (m_parameter > t.battleStatusGood)
    flags |= PVF_BattleGood;
  else if (m_parameter < t.battleStatusBad)
    flags |= PVF_BattleBad;

  if (camera != nullptr) {
    // The size flag is added for this call alone, so that the template can tell the overlay at the
    // marked radius from the one at the expand radius; the 3D call below gets neither of the two.
    t.display2D(rect, parameters, 8, flags | PVF_RadiusSize, now);
    SelTarg outer;
    outer.compute(m_position, m_expandRadius, matrix3(), 1.0f, camera);
    PrimRectangle outerRect{};
    outer.getRectangle(outerRect, false, FLT_MAX);
    t.display2D(outerRect, parameters, 8, flags | PVF_PingSize, now);
    // The screen area of the expanded ring, in the units of the rectangle, goes to the 3D drawing
    // along with the world size.
    const float area = outerRect.width * outerRect.height;
    t.display3D(camera, m_position, vector3(m_expandRadius, m_expandRadius, m_expandRadius), area, parameters, 8,
                flags, now);
  }
  if (soundDue) {
    // The battle state set above picks the sound. There is no fallback: when the chosen patch is
    // -1 nothing plays, even if pingSfxPatch is set, yet the answer still says that a sound was
    // due.
    const int patch = (flags & PVF_BattleGood) != 0 ? t.battleGoodPatch
                      : (flags & PVF_BattleBad) != 0 ? t.battleBadPatch
                                                     : t.pingSfxPatch;
    if (patch >= 0) viewUpCalls().playPatch(patch, m_position, false);
  }
  return soundDue;
}

// ---- the kinds --------------------------------------------------------------------------------------

namespace {
const SaveData kPointRows[] = {
    VR2_SAVE_ROW(PingPoint, m_bUseOrientation, 1, 1, SK_Records, 0),
    VR2_SAVE_ROW(PingPoint, m_orientation, 1, sizeof(matrix3), SK_Records, 0),
};
const SaveData kOwnerRows[] = {
    VR2_SAVE_ROW(PingOwner, m_bUseOrientation, 1, 1, SK_Records, 0),
    VR2_SAVE_ROW(PingOwner, m_sobID, 1, 4, SK_SobID, 0),
};
const SaveData kSelectionRows[] = {
    VR2_SAVE_ROW(PingSelection, m_selection, 1, sizeof(Selection), SK_Saveables, 0),
};
const SaveData kSelectionListRows[] = {
    VR2_SAVE_ROW(PingSelectionList, m_sobID, 1, 4, SK_SobID, 0),
    VR2_SAVE_ROW(PingSelectionList, m_selection, 1, sizeof(Selection), SK_Saveables, 0),
};
}  // namespace

bool PingPoint::save(SaveGameData* data, SaveType type) {
  return saveKind(data, type, "PingPoint", kPointRows, std::size(kPointRows));
}
bool PingPoint::restore(SaveGameData* data) {
  const bool ok = restoreKind(data, "PingPoint", kPointRows, std::size(kPointRows));
  SaveNormaliseBool(m_bUseOrientation);
  return ok;
}

// The owner is dereferenced while the base is being built, so it must not be null; addOwnerPing
// checks that. Only its id is kept, so the object may die before the ping does.
PingOwner::PingOwner(const std::wstring& label, const ATITemplatePing* t, Sob* owner, float now)
    : PingBase(label, t, owner->getInterpolatedGeometricCenter(), now), m_sobID(owner->getSobID()) {}

bool PingOwner::save(SaveGameData* data, SaveType type) {
  return saveKind(data, type, "PingOwner", kOwnerRows, std::size(kOwnerRows));
}
bool PingOwner::restore(SaveGameData* data) {
  const bool ok = restoreKind(data, "PingOwner", kOwnerRows, std::size(kOwnerRows));
  SaveNormaliseBool(m_bUseOrientation);
  return ok;
}

// The object is looked up by id each time, and a failed lookup ends the ping. The tests come
// before the position is read because the owner pointer may be null.
bool PingOwner::update(float now) {
  Sob* owner = m_sobID.getSobPtr();
  if (m_template == nullptr || owner == nullptr || expired(now)) return false;
  m_position = owner->getInterpolatedGeometricCenter();
  moveEmitter();
  return true;
}

bool PingOwner::render(const Camera* camera, float now, float sensorsAmount, uint32_t flags) {
  return m_sobID.getSobPtr() != nullptr && PingBase::render(camera, now, sensorsAmount, flags);
}

bool PingOwner::marks(const Sob* sob) const { return sob != nullptr && m_sobID.getSobPtr() == sob; }

// The base starts at the origin, as the centre is not known until the selection has been measured;
// the emitter made there is moved once fitSelection has set the position.
PingSelection::PingSelection(const std::wstring& label, const ATITemplatePing* t, const Selection& selection, float now)
    : PingBase(label, t, vector3(0.0f, 0.0f, 0.0f), now), m_selection(selection) {
  fitSelection();
  moveEmitter();
}

// Takes the centre and size of the selection at its interpolated positions. The radius never falls
// below the template's minimum: an extent of 300 with minWorldSize 500 gives 500. An empty
// selection keeps the last position and radius.
void PingSelection::fitSelection() {
  if (m_selection.empty() || m_template == nullptr) return;
  vector3 centre;
  const float extent = m_selection.getInterpolatedExtents(nullptr, nullptr, &centre);
  m_position = centre;
  m_radius = std::max(extent, m_template->minWorldSize);
}

bool PingSelection::save(SaveGameData* data, SaveType type) {
  return saveKind(data, type, "PingSelection", kSelectionRows, std::size(kSelectionRows));
}
bool PingSelection::restore(SaveGameData* data) {
  return restoreKind(data, "PingSelection", kSelectionRows, std::size(kSelectionRows));
}

// Does not measure the selection again: render does that, and this moves the emitter to the
// position the last fit left.
bool PingSelection::update(float now) {
  if (m_template == nullptr || m_selection.empty() || expired(now)) return false;
  moveEmitter();
  return true;
}

bool PingSelection::render(const Camera* camera, float now, float sensorsAmount, uint32_t flags) {
  if (m_selection.empty()) return false;
  // Fitted on each render so that the marker keeps up with moving ships between two runs of the
  // manager's task.
  fitSelection();
  return PingBase::render(camera, now, sensorsAmount, flags);
}

PingSelectionList::PingSelectionList(const std::wstring& label, const ATITemplatePing* t, const Selection& selection,
                                     float now)
    : PingBase(label, t, vector3(0.0f, 0.0f, 0.0f), now), m_selection(selection) {
  track();
  moveEmitter();
}

// Stays with the current object for as long as its id resolves, and only then takes the first of
// the selection. False means that there is nothing left to follow. Both update and render call
// this, so either can make the switch, and m_position is fresh after each call that answers true.
bool PingSelectionList::track() {
  Sob* tracked = m_sobID.getSobPtr();
  if (tracked == nullptr) {
    if (m_selection.empty()) return false;
    tracked = m_selection[0];
    m_sobID = tracked->getSobID();
  }
  m_position = tracked->getInterpolatedGeometricCenter();
  return true;
}

bool PingSelectionList::save(SaveGameData* data, SaveType type) {
  return saveKind(data, type, "PingSelectionList", kSelectionListRows, std::size(kSelectionListRows));
}
bool PingSelectionList::restore(SaveGameData* data) {
  return restoreKind(data, "PingSelectionList", kSelectionListRows, std::size(kSelectionListRows));
}

bool PingSelectionList::update(float now) {
  // track() comes last because it changes the tracked object and the position; a ping that has
  // expired or has no template is left as it was.
  if (m_template == nullptr || expired(now) || !track()) return false;
  moveEmitter();
  return true;
}

bool PingSelectionList::render(const Camera* camera, float now, float sensorsAmount, uint32_t flags) {
  return track() && PingBase::render(camera, now, sensorsAmount, flags);
}

// ---- the manager ------------------------------------------------------------------------------------

PingManager::PingManager(const char* file) {
  ATIPossibleVisFlagsAdd(pingVisibilityFlags);
  m_flagsRegistered = true;
  LuaConfig config("Pings");
  if (!config.LoadFile(file)) {
    dbTracef("%s did not load; there are no ping templates", file);
    return;
  }
  float rate = 0.5f;
  config.GetFloat("PingManagerUpdateRate", rate);
  // The file gives a rate in runs per second and the task wants a period: the default of 0.5
  // becomes 2 seconds and a rate of 4 becomes 0.25. A rate of 0 or less falls back to 2 seconds
  // instead of dividing by it.
  m_updatePeriod = rate > 0.0f ? 1.0f / rate : 2.0f;
  if (config.GetType("templates") != LuaConfig::LT_TABLE) return;
  config.PushTable("templates");
  LuaConfig::Iterator entry;
  while (config.NextEntry(entry)) {
    if (entry.type != LuaConfig::LT_TABLE) continue;
    // Templates are held through unique_ptr so that their addresses stay put when the vector
    // grows; each ping keeps a raw pointer to its template.
    m_templates.push_back(std::make_unique<ATITemplatePing>(config, entry.key.c_str()));
  }
  config.PopTable();
}

PingManager::~PingManager() {
  // Has to come before the pings are deleted and the map cleared: the restored list may still hold
  // adopted pings, which are told apart only by being found in the map. In the other order they
  // would be deleted twice.
  dropUnadopted();
  for (auto& [id, ping] : m_pings) delete ping;
  m_pings.clear();
  if (m_flagsRegistered) ATIPossibleVisFlagsRemove(pingVisibilityFlags);
  if (s_pingManager == this) s_pingManager = nullptr;
}

PingManager* PingManager::Instance() { return s_pingManager; }

// A second call changes nothing, even with another file name. The task is started only if
// taskStarted() answers true at this moment; otherwise the instance exists without its periodic
// clean-up.
bool PingManager::Startup(const char* file) {
  if (s_pingManager != nullptr) return true;
  s_pingManager = new PingManager(file);
  // Expired pings go in a task of their own, off the simulation's schedule.
  if (taskStarted()) s_pingManager->startTask("PingManager", s_pingManager->m_updatePeriod, TaskType_NonDeterministic);
  return true;
}

bool PingManager::Startup() { return Startup(kPingFile); }

bool PingManager::Shutdown() {
  delete s_pingManager;
  s_pingManager = nullptr;
  return true;
}

void PingManager::setClock(float (*clock)()) { s_clock = clock; }

// Creation times, expiry and pulse phases are compared on this one clock, so replacing it while
// pings exist shifts their ages.
float PingManager::now() {
  return s_clock != nullptr ? s_clock() : Interpolator::m_oldTime + Interpolator::m_realRenderTime;
}

// The first match in load order wins when two names differ only by case. A miss is traced and
// gives null, which the add calls turn into the id 0.
const ATITemplatePing* PingManager::findTemplate(const char* name) const {
  if (name != nullptr) {
    for (const auto& t : m_templates)
      if (strcasecmp(t->name.c_str(), name) == 0) return t.get();
  }
  dbTracef(kNoTemplate, name != nullptr ? name : "(null)");
  return nullptr;
}

// Takes ownership of the ping. The counter is raised before it is used, so the first id is 1 and 0
// stays free to mean failure.
uint32_t PingManager::store(PingBase* ping) {
  m_pings[++m_pingID] = ping;
  return m_pingID;
}

uint32_t PingManager::addSelectionPing(const std::wstring& label, const char* templateName, const Selection& selection) {
  return addSelectionPing(label, findTemplate(templateName), selection);
}

// An empty selection is not refused: the ping gets an id but render skips it, and the next run of
// the task deletes it.
uint32_t PingManager::addSelectionPing(const std::wstring& label, const ATITemplatePing* t, const Selection& selection) {
  if (t == nullptr) return 0;
  return store(new PingSelection(label, t, selection, now()));
}

uint32_t PingManager::addSelectionPingList(const std::wstring& label, const char* templateName,
                                           const Selection& selection) {
  const ATITemplatePing* t = findTemplate(templateName);
  if (t == nullptr) return 0;
  return store(new PingSelectionList(label, t, selection, now()));
}

uint32_t PingManager::addOwnerPing(const std::wstring& label, const char* templateName, Sob* owner) {
  if (owner == nullptr) return 0;
  const ATITemplatePing* t = findTemplate(templateName);
  if (t == nullptr) return 0;
  return store(new PingOwner(label, t, owner, now()));
}

bool PingManager::removePing(uint32_t id) {
  auto it = m_pings.find(id);
  if (it == m_pings.end()) return false;
  delete it->second;
  m_pings.erase(it);
  return true;
}

// The line is checked here because setDescription indexes its array of four without a check of its
// own.
bool PingManager::setPingDescription(uint32_t id, int line, const std::wstring& text) {
  auto it = m_pings.find(id);
  if (it == m_pings.end() || line < 0 || line > 3) return false;
  it->second->setDescription(line, text);
  return true;
}

// Parameter 0, the value render compares with the battle thresholds, is the only one there is;
// other numbers are refused.
bool PingManager::setPingParameter(uint32_t id, int parameter, float value) {
  auto it = m_pings.find(id);
  if (it == m_pings.end() || parameter != 0) return false;
  it->second->setParameter(value);
  return true;
}

bool PingManager::setPingLabel(uint32_t id, bool on) {
  auto it = m_pings.find(id);
  if (it == m_pings.end()) return false;
  it->second->showLabel(on);
  return true;
}

// Deletes the pings a load created that no entry of the manager's chunk claimed, as nothing else
// owns them. The list is emptied afterwards, leaving the adopted ones to the map alone.
void PingManager::dropUnadopted() {
  for (PingBase* ping : m_restored) {
    bool adopted = false;
    for (const auto& [id, held] : m_pings) adopted = adopted || held == ping;
    if (!adopted) delete ping;
  }
  m_restored.clear();
}

int32_t PingManager::taskFunction(float) {
  // Settles the restored list before any ping is deleted below. An adopted ping that ended while
  // still listed would be missing from the map at the next pass and be deleted again.
  dropUnadopted();
  if (m_pings.empty()) return 0;
  const float time = now();
  for (auto it = m_pings.begin(); it != m_pings.end();) {
    if (it->second->update(time)) {
      ++it;
      continue;
    }
    delete it->second;
    // erase hands back the following entry, so the loop advances here or at the ++it above, but
    // not at both.
    it = m_pings.erase(it);
  }
  return 0;
}

// Works in two passes: the first finds the ping under the mouse, the second draws. They cannot be
// merged, since a later ping may still take the mouse-over from an earlier one.
void PingManager::render(const Camera* camera, float sensorsAmount) {
  dropUnadopted();
  if (m_pings.empty()) return;
  SensorsInterfaceState ui;
  sensorsUpCalls().interfaceState(&ui);
  uint32_t flags = sensorsAmount > 0.0f ? PVF_SensorsManager : PVF_MainGameView;
  if (ui.moveMode) flags |= PVF_MovementMode;
  s_moveOriginY = ui.moveOriginY;
  const float time = now();

  // The ping under the mouse: one marking a moused-over object, else (while the camera stands
  // still) the nearest to the camera of those whose ring holds the cursor.
  bool moving = false;
  if (camera != nullptr) {
    const vector3 eye = camera->getPosition();
    // The first render with a camera has no earlier position to compare with and counts as
    // standing still. Any difference in a coordinate counts as movement, with no tolerance.
    moving = m_eyeKnown && !(eye.x == m_lastEye.x && eye.y == m_lastEye.y && eye.z == m_lastEye.z);
    m_lastEye = eye, m_eyeKnown = true;
  }
  m_mouseOverID = 0;
  uint32_t nearest = 0;
  float nearestDistance = FLT_MAX;
  for (auto& [id, ping] : m_pings) {
    if (ui.mouseOver != nullptr) {
      for (uint32_t i = 0; i < ui.mouseOver->size(); ++i)
        if (ping->marks((*ui.mouseOver)[i])) m_mouseOverID = id;
    }
    // A negative mouseX skips the ring test, as do a moving camera and a null one; the object test
    // above still applies in those cases.
    if (moving || camera == nullptr || ui.mouseX < 0.0f) continue;
    SelTarg ring;
    ring.compute(ping->position(), ping->expandRadius(), matrix3(), 1.0f, camera);
    if (!ring.isOnScreen() || !ring.intersectPoint(ui.mouseX, ui.mouseY)) continue;
    const vector3 d = ping->position() - camera->getPosition();
    // The distance stays squared, which is enough for comparing. Because the comparison is strict,
    // the lower id wins between two pings equally far away.
    const float distance = dot(d, d);
    if (distance < nearestDistance) nearestDistance = distance, nearest = id;
  }
  if (m_mouseOverID == 0) m_mouseOverID = nearest;
  for (auto& [id, ping] : m_pings) ping->render(camera, time, sensorsAmount, id == m_mouseOverID ? flags | PVF_MouseOver : flags);
}

void PingManager::addMetaSelTargs(const Camera* camera, bool sensorsMode, Selector& selector) {
  if (camera == nullptr) return;
  for (auto& [id, ping] : m_pings) {
    // This test also makes the static_cast further down valid: only PingSelection answers with
    // this type.
    if (ping->getType() != PingBase::SelectionPing || ping->pingTemplate() == nullptr) continue;
    const ATITemplatePing& t = *ping->pingTemplate();
    const float priority = sensorsMode ? t.metaSelPrioritySM : t.metaSelPriority;
    // A priority of 0 turns the click target off. That is the default for the sensors view, so a
    // template has to set metaSelPrioritySM to be clickable there, while the main view starts at
    // 10.
    if (!(priority > 0.0f)) continue;
    SelTarg circle;
    // The larger of the two radii is used, so the click area covers the marked objects as well as
    // the full ring.
    circle.compute(ping->position(), std::max(ping->radius(), ping->expandRadius()), matrix3(), 1.0f, camera);
    if (!circle.isOnScreen()) continue;
    // The cast drops the fraction of the priority: 10.7 is registered as 10.
    selector.addMetaSelTarg(static_cast<const PingSelection&>(*ping).selection(), circle.x, circle.y, circle.radius,
                            circle.depth, 8u, static_cast<uint32_t>(priority));
  }
}

// ---- saving -----------------------------------------------------------------------------------------

bool PingManager::savePings(void* field, SaveGameData* data, SaveType) {
  auto& pings = *static_cast<std::map<uint32_t, PingBase*>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned int>(pings.size()));
  for (auto& [id, ping] : pings) {
    s.Write(static_cast<unsigned int>(id));
    PingBase* p = ping;
    if (!data->writeSaveObjPtr("ping", &p)) return false;
  }
  return true;
}

bool PingManager::restorePings(void* field, SaveGameData* data) {
  auto& pings = *static_cast<std::map<uint32_t, PingBase*>*>(field);
  SaveStream& s = *data->stream();
  unsigned int count = 0;
  if (!s.Read(count)) return false;
  // Each entry holds at least an id and a reference.
  if (!s.canHold(count, 8)) return data->fail("the chunk PingManager counts %u pings, more than its bytes hold", count);
  for (unsigned int i = 0; i < count; ++i) {
    unsigned int id = 0;
    void* ref = nullptr;
    if (!s.Read(id) || !data->readSaveObjPtr("ping", &ref)) return false;
    PingBase* ping = SaveObjectAs<PingBase>(ref);
    // An entry whose reference does not yield a ping is skipped and the load goes on; its id stays
    // unused in the map.
    if (ping == nullptr) continue;
    // The manager owns each ping once, under one id: a ping listed twice would be deleted twice.
    if (pings.count(id) != 0)
      return data->failValue("PingManager", "m_pings", "the ping id %u is listed twice", id);
    for (const auto& [other, held] : pings) {
      if (held == ping) return data->failValue("PingManager", "m_pings", "one ping is listed as %u and %u", other, id);
    }
    pings[id] = ping;
  }
  return true;
}

bool PingManager::SaveModule(SaveGameData* data, SaveType type) {
  if (type == ST_Deterministic) return true;
  std::map<uint32_t, PingBase*> none;
  std::map<uint32_t, PingBase*>& pings = s_pingManager != nullptr ? s_pingManager->m_pings : none;
  uint32_t lastID = s_pingManager != nullptr ? s_pingManager->m_pingID : 0;
  struct Image {
    std::map<uint32_t, PingBase*>* pings;
    uint32_t pingID;
  } image{&pings, lastID};
  const SaveData rows[] = {
      {"m_pings", 1, 0, offsetof(Image, pings), SK_Callback, 0,
       [](void* field, SaveGameData* d, SaveType t) { return savePings(*static_cast<std::map<uint32_t, PingBase*>**>(field), d, t); },
       nullptr},
      {"m_pingID", 1, 4, offsetof(Image, pingID), SK_Records, 0},
  };
  return data->saveChunks("PingManager", &image, rows, std::size(rows), type);
}

bool PingManager::RestoreModule(SaveGameData* data) {
  if (SaveGameData::isDeterministic(data)) return true;
  // Makes sure there is an instance, since the image below points into its map.
  Startup();
  struct Image {
    std::map<uint32_t, PingBase*>* pings;
    uint32_t pingID;
  } image{&s_pingManager->m_pings, 0};
  const SaveData rows[] = {
      {"m_pings", 1, 0, offsetof(Image, pings), SK_Callback, 0, nullptr,
       [](void* field, SaveGameData* d) { return restorePings(*static_cast<std::map<uint32_t, PingBase*>**>(field), d); }},
      {"m_pingID", 1, 4, offsetof(Image, pingID), SK_Records, 0},
  };
  // The pings of the game being left are deleted before the chunk is read; otherwise their ids
  // would clash with the saved ones and restorePings would report them as listed twice.
  for (auto& [id, ping] : s_pingManager->m_pings) delete ping;
  s_pingManager->m_pings.clear();
  if (!data->readChunks("PingManager", &image, rows, std::size(rows))) return false;
  // Ids are never reused: the counter stays at least at the highest id restored.
  uint32_t highest = image.pingID;
  // With a saved counter of 5 and restored ids 3 and 9 the counter becomes 9, and the next ping
  // gets 10.
  for (const auto& [id, ping] : s_pingManager->m_pings) highest = std::max(highest, id);
  s_pingManager->m_pingID = highest;
  return true;
}

namespace {
template <class Kind>
SaveObject* restorePing(SaveGameData* data) {
  // Objects can be created before the manager's own chunk is read, so the instance is made here if
  // need be. keepRestored gives the new ping an owner until that chunk adopts it.
  PingManager::Startup();
  auto* ping = new Kind(data);
  PingManager::Instance()->keepRestored(ping);
  return ping;
}
}  // namespace

void PingManager::install() {
  // The names are the same strings the kinds answer from saveToken; renaming one means changing
  // both, and saved games that hold the old name would no longer find their factory.
  SaveObjectRegistryInstall("PingPoint", &restorePing<PingPoint>);
  SaveObjectRegistryInstall("PingOwner", &restorePing<PingOwner>);
  SaveObjectRegistryInstall("PingSelection", &restorePing<PingSelection>);
  SaveObjectRegistryInstall("PingSelectionList", &restorePing<PingSelectionList>);
  // Startup is wrapped in a lambda because it has two overloads, and the bare name would not say
  // which one is meant.
  AppSystemInstall<bool()>(CallName::PingManager_Startup, [] { return PingManager::Startup(); });
  AppSystemInstall<bool()>(CallName::PingManager_Shutdown, PingManager::Shutdown);
  AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::PingManager_SaveModule, PingManager::SaveModule);
  AppSystemInstall<bool(SaveGameData*)>(CallName::PingManager_RestoreModule, PingManager::RestoreModule);
}
