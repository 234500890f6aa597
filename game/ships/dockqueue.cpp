/*
 * Keeps lines of waiting squadrons by id and turns each line into offsets for the ships to wait
 * at. Every change to a DockQueue ends in recalcQueuePositions, which prunes the line, works out a
 * row per dock family from the script's table and refills the id-to-offset map that
 * getQueuePosition reads. The table is shared by all queues and is filled by dockQueueLoad, which
 * runs the script with file-level pointers aimed at a temporary list. Offsets are not saved:
 * postRestore derives them again from the restored ids.
 */
#include "game/ships/dockqueue.h"

#include <algorithm>
#include <set>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "game/defs/familylistmgr.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"

namespace {

constexpr unsigned long kDockWarning = 0x444F434B;  // "DOCK"
constexpr const char* kScript = "data:scripts/formations/dockqueue.lua";
constexpr const char* kFamilyUsage = "addDockQueueFamily(name, height, spacing)";

// Id 0 stands for no squadron, so it is answered without asking the layer above.
Squadron* Find(uint32_t id) { return id != 0 ? shipsUpCalls().findSquadron(id) : nullptr; }

// Null maps to 0, which the queue methods then treat as an entry that cannot exist.
uint32_t IdOf(const Squadron* squadron) { return squadron != nullptr ? shipsUpCalls().squadronId(squadron) : 0; }

// The squadron's first ship decides for all of it. The result is -1 when there is no ship or no
// type to ask; such squadrons share one unlisted row.
int32_t DockFamilyOf(const Squadron* squadron) {
  if (shipsUpCalls().squadronShipCount(squadron) == 0) return -1;
  // The object's own type: a queue recalculated while a load completes meets ships whose ship
  // type pointer is bound only after it.
  const Sob* first = shipsUpCalls().squadronShip(squadron, 0);
  const SobStatic* type = first != nullptr ? first->getStatic() : nullptr;
  return type != nullptr ? type->GetDockFamilyIndex() : -1;
}

// The rows of the script being read and the first name it used that is no dock family.
std::vector<DockQueue::QueueFamilies>* s_loading = nullptr;
// Stays empty while all names resolve, so dockQueueLoad can use it as the failure flag.
std::string s_loadError;

const SaveData kDockQueueRows[1] = {{"Nothing", 0, 0, 0, SK_KeyOnly, SDF_Deterministic, nullptr, nullptr}};

// Bound to the script by dockQueueLoad. It cannot return an error to the loader, so a bad name is
// noted in s_loadError and the script runs on.
void addDockQueueFamily(const char* name, float height, float spacing) {
  if (s_loading == nullptr) return;
  FamilyListMgr* lists = FamilyListMgr::instance();
  const int32_t family = lists != nullptr && name != nullptr ? lists->dockFamily().FindFamilyIndex(name) : -1;
  if (family < 0) {
    // Later bad names do not overwrite the first one, which is the one reported.
    if (s_loadError.empty()) s_loadError = FamilyList::MissingMessage(name != nullptr ? name : "");
    return;
  }
  s_loading->push_back({family, height, spacing});
}

}  // namespace

// ---- SquadronQueue ----------------------------------------------------------------------------

const SaveData SquadronQueue::kSaveRows[1] = {
    VR2_SAVE_ROW(SquadronQueue, m_queue, 1, 4, SK_WordVectors, SDF_Deterministic),
};

bool SquadronQueue::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "SquadronQueue", kSaveRows, 1);
}

bool SquadronQueue::restore(SaveGameData* data) {
  if (restoreDescribed(data, "SquadronQueue", kSaveRows, 1)) return true;
  // A failed read may have left some ids behind; the queue ends up empty instead.
  m_queue.clear();
  return false;
}

bool SquadronQueue::checkRestoredSquadrons() {
  const std::size_t before = m_queue.size();
  // remove_if keeps the survivors in their order, so first come, first served still holds after
  // the purge.
  m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [](uint32_t id) { return Find(id) == nullptr; }),
                m_queue.end());
  return m_queue.size() == before;
}

void SquadronQueue::addToQueue(Squadron* squadron) {
  const uint32_t id = IdOf(squadron);
  if (id != 0) m_queue.push_back(id);
}

// A null squadron gives id 0, which addToQueue does not store, so nothing is removed for it.
void SquadronQueue::removeFromQueue(Squadron* squadron) {
  const uint32_t id = IdOf(squadron);
  m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), id), m_queue.end());
}

bool SquadronQueue::isSquadInQueue(const Squadron* squadron) const {
  const uint32_t id = IdOf(squadron);
  return id != 0 && std::find(m_queue.begin(), m_queue.end(), id) != m_queue.end();
}

bool SquadronQueue::atFrontOfQueue(const Squadron* squadron) const {
  const uint32_t id = IdOf(squadron);
  return id != 0 && !m_queue.empty() && m_queue.front() == id;
}

// ---- DockQueue --------------------------------------------------------------------------------

std::vector<DockQueue::QueueFamilies>& DockQueue::queueFamilies() {
  static std::vector<QueueFamilies> rows;
  return rows;
}

bool DockQueue::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "DockQueue", kDockQueueRows, 1) && SquadronQueue::save(data, type);
}

bool DockQueue::restore(SaveGameData* data) {
  // Reads the chunks in the order save wrote them, and stops at the first that fails.
  return restoreDescribed(data, "DockQueue", kDockQueueRows, 1) && SquadronQueue::restore(data);
}

void DockQueue::postRestore() {
  SquadronQueue::postRestore();
  // Every object of the load exists now: an id that names no squadron came from a damaged
  // image and is dropped rather than kept waiting for a squadron that never comes.
  if (!checkRestoredSquadrons()) dbTracef("DockQueue: the load named squadrons it does not hold; they leave the queue");
  recalcQueuePositions();
}

// A squadron that has no ships yet does not stay: the recalculation drops it from the queue again
// at once.
void DockQueue::addToQueue(Squadron* squadron) {
  SquadronQueue::addToQueue(squadron);
  m_queuePositions[IdOf(squadron)] = vector3::zero;
  recalcQueuePositions();
}

void DockQueue::removeFromQueue(Squadron* squadron) {
  SquadronQueue::removeFromQueue(squadron);
  recalcQueuePositions();
}

void DockQueue::getQueuePosition(const Squadron* squadron, vector3& out) {
  // emplace leaves an existing offset alone and enters zero for an unknown id, so a lookup can add
  // to the map. Such entries last until the next recalculation clears it.
  out = m_queuePositions.emplace(IdOf(squadron), vector3::zero).first->second;
}

std::vector<Squadron*> DockQueue::squadronsInQueue() const {
  std::vector<Squadron*> squadrons;
  for (uint32_t id : m_queue) {
    if (Squadron* squadron = Find(id)) squadrons.push_back(squadron);
  }
  return squadrons;
}

void DockQueue::recalcQueuePositions() {
  m_queuePositions.clear();
  // Pruning comes before the families are gathered, because the placing loop below pairs
  // families[i] with m_queue[i]; removing an id later would shift the two against each other.
  m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                               [](uint32_t id) {
                                 const Squadron* squadron = Find(id);
                                 return squadron == nullptr || shipsUpCalls().squadronShipCount(squadron) == 0;
                               }),
                m_queue.end());
  std::vector<int32_t> families;
  families.reserve(m_queue.size());
  std::set<int32_t> present;
  for (uint32_t id : m_queue) {
    families.push_back(DockFamilyOf(Find(id)));
    present.insert(families.back());
  }
  // Each present family's row offset and spacing: the heights of the present families listed
  // before its first row; a family without a row sits behind every listed family present.
  struct Row {
    float offset = 0.0f;
    float spacing = 0.0f;
    uint32_t count = 0;
  };
  std::map<int32_t, Row> rows;
  const std::vector<QueueFamilies>& script = queueFamilies();
  // With script rows A (height 100), B (200) and C (300) and only A and C waiting, A gets offset 0
  // and C gets 100, since the absent B takes no room. A waiting family that is not listed gets 100
  // + 300 = 400 and spacing 0, so its squadrons share one spot.
  for (int32_t family : present) {
    Row& row = rows[family];
    bool listed = false;
    for (const QueueFamilies& entry : script) {
      if (entry.family == family) {
        row.spacing = entry.spacing;
        listed = true;
        break;
      }
      if (present.count(entry.family) != 0) row.offset += entry.height;
    }
    if (!listed) {
      // The loop above found no match and has already added these heights once; without the reset
      // they would count twice.
      row.offset = 0.0f;
      for (const QueueFamilies& entry : script) {
        if (present.count(entry.family) != 0) row.offset += entry.height;
      }
    }
  }
  const ITweak* tweak = ITweak::i();
  const vector3 heightDirection = tweak != nullptr ? tweak->docking.queueHeightDirection : vector3(-1.0f, 0.0f, 0.0f);
  const vector3 spacingDirection =
      tweak != nullptr ? tweak->docking.queueSpacingDirection : vector3(0.0f, 0.707f, -0.707f);
  for (std::size_t i = 0; i < m_queue.size(); ++i) {
    Row& row = rows[families[i]];
    // The count rises after use, so the first squadron of a family stands at 0. With spacing 50
    // the third is 100 along, which the fallback direction turns into (0, 70.7, -70.7).
    const float along = static_cast<float>(row.count++) * row.spacing;
    // The map is keyed by id, so a squadron queued twice uses up two places and keeps the offset
    // of the later one.
    m_queuePositions[m_queue[i]] = heightDirection * row.offset + spacingDirection * along;
  }
}

// ---- the script -------------------------------------------------------------------------------

bool dockQueueLoad(const char* path, std::string& error) {
  std::vector<DockQueue::QueueFamilies>& rows = DockQueue::queueFamilies();
  // The shared table is emptied before anything can fail, so an error cannot leave rows from an
  // earlier load in use.
  rows.clear();
  if (!FilePath::FileExists(path)) {
    error = std::string("dockQueueStartup:  Cannot find dock queue script ") + path + "!";
    return false;
  }
  // Rows collect here and move to the shared table only after the whole script has passed.
  std::vector<DockQueue::QueueFamilies> read;
  bool ran = false;
  s_loading = &read;
  s_loadError.clear();
  {
    LuaConfig config("");
    // Declared after config, so it lives through LoadFile and is destroyed before config is.
    LuaBinding::Obj family = LuaBinding::Bind(&config, "addDockQueueFamily", &addDockQueueFamily, kFamilyUsage);
    ran = config.LoadFile(path);
  }
  // The pointer aims at a local vector and must not outlive this call; once null,
  // addDockQueueFamily ignores calls.
  s_loading = nullptr;
  if (!ran) {
    error = std::string("dockQueueStartup: Cannot load dock queue script ") + path;
    return false;
  }
  // One unknown name rejects the whole script, including the rows that were good.
  if (!s_loadError.empty()) {
    error = std::string("dockQueueStartup: ") + path + ": " + s_loadError;
    return false;
  }
  rows = std::move(read);
  return true;
}

// A failed load only warns, since with an empty table each family gets offset 0 and spacing 0 and
// the queues still work.
bool dockQueueStartup() {
  std::string error;
  if (!dockQueueLoad(kScript, error))
    dbWarningf(kDockWarning, "%s; squadrons wait without rows", error.c_str());
  return true;
}

bool dockQueueShutdown() {
  DockQueue::queueFamilies().clear();
  return true;
}
