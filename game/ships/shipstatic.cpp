#include "game/ships/shipstatic.h"

#include <map>
#include <memory>

#include "base/tkstring.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/iff.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "game/defs/upcalls.h"
#include "game/ships/upcalls.h"
#include "game/world/upcalls.h"
#include "game/world/sob/staticmodel.h"
#include "render/texregistry.h"

namespace {

ShipStaticBase* MakeShipStatic(const std::string& name) { return new ShipStatic(name); }

// The paths each model file gave, by model key, for the types that take the model from the
// cache. Kept as copies: the type that read them may be reloaded and its hold data replaced.
std::map<std::string, DockPathStatics>& ModelDockPaths() {
  static std::map<std::string, DockPathStatics> paths;
  return paths;
}

}  // namespace

ShipStatic::ShipStatic(const std::string& name) : ShipStaticBase(name), m_raceHash(GenerateRaceHash(name.c_str())) {}

ShipStatic::~ShipStatic() { releaseBuildIcon(); }

void ShipStatic::install() {
  DefsUpCalls defs = defsUpCalls();
  defs.makeShipStatic = &MakeShipStatic;
  setDefsUpCalls(defs);
}

void ShipStatic::fillUpCalls(WorldUpCalls& world) { world.createShipStatic = &ShipStatic::Create; }

void ShipStatic::uninstall() {
  DefsUpCalls defs = defsUpCalls();
  defs.makeShipStatic = nullptr;
  setDefsUpCalls(defs);
}

namespace {

// A wreck type that does not exist would never appear when a ship of the type dies: the
// definition that names one fails its load instead.
bool WreckTypeExists(const ShipStatic& type) {
  if (type.m_spawnShipOnDeath.empty()) return true;
  char path[FILEPATH_SIZE];
  if (solDefinitionPath(path, SobType::Ship, type.m_spawnShipOnDeath.c_str(), "ship") && FilePath::FileExists(path))
    return true;
  dbTracef("Ship type %s: spawnShipOnDeath names the ship type %s, which does not exist", type.getName().c_str(),
           type.m_spawnShipOnDeath.c_str());
  return false;
}

// Ships bump by their collision classes: where the game defines collision families, a type
// without one fails its load rather than stopping the game at its first collision.
bool HasCollisionFamily(const ShipStatic& type) {
  if (type.GetCollisionFamily() != nullptr || FamilyListMgr::instance()->collisionFamily().GetCount() == 0) return true;
  dbTracef("Ship %s has no Collision family. Fix this by setting the collision family in Shiptuning.xls",
           type.getName().c_str());
  return false;
}

}  // namespace

SobStatic* ShipStatic::Create(const std::string& typeName, SobStatic* existing) {
  ShipStatic* reloaded = nullptr;
  if (existing != nullptr) {
    reloaded = dynamic_cast<ShipStatic*>(existing);
    if (reloaded == nullptr) return nullptr;
    // A script that fails halfway would leave the type half refilled under ships that use it:
    // it runs into a scratch static first, and the type is refilled only when that loads.
    {
      ShipStatic scratch(typeName);
      if (!solLoadShip(&scratch, typeName.c_str()) || !WreckTypeExists(scratch) || !HasCollisionFamily(scratch))
        return nullptr;
    }
    // The death-spawn functions append: a reload starts them anew rather than doubling them.
    reloaded->m_salvageSpawns.clear();
    reloaded->m_dustCloudSpawns.clear();
  }
  SobStatic* loaded = solCreateShipStatic(typeName, existing);
  auto* ship = dynamic_cast<ShipStatic*>(loaded);
  if (ship == nullptr) {
    // The factory makes this class; anything else is no type this layer can fly.
    if (loaded != nullptr && loaded != existing) delete loaded;
    return nullptr;
  }
  if (existing == nullptr && (!WreckTypeExists(*ship) || !HasCollisionFamily(*ship))) {
    delete ship;
    return nullptr;
  }
  ship->loadBuildIcon();
  ship->postStaticLoad();
  return ship;
}

void ShipStatic::loadBuildIcon() {
  releaseBuildIcon();
  std::string path;
  if (!staticGetBuildIconFilename(SobType::Ship, getName(), path)) return;
  m_buildIcon = TextureRegistry::instance()->find(path.c_str(), true, true, false, "def");
}

void ShipStatic::releaseBuildIcon() {
  if (m_buildIcon != nullptr && TextureRegistry::existing() != nullptr)
    TextureRegistry::existing()->releaseTexture(m_buildIcon);
  m_buildIcon = nullptr;
}

void ShipStatic::postStaticLoad() {
  ShipStaticBase::postStaticLoad();
  shipsUpCalls().checkLatchPoints(*this);
}

void ShipStatic::OnHandlingDTRM(IFF* iff, IFFChunk* chunk, void* env, void* renderModel) {
  ShipStaticBase::OnHandlingDTRM(iff, chunk, env, renderModel);
  if (getType() == SobType::Ship) iff->addHandler(IFFId("DOCK"), &ShipStatic::handleDockingChunk, this, nullptr, 0);
}

int ShipStatic::handleDockingChunk(IFF*, IFFChunk* chunk, void* type, void*) {
  auto* self = static_cast<ShipStatic*>(type);
  ShipHoldStatic* hold = self->m_config.shipHoldStatic.get();
  if (hold == nullptr) return 0;
  const SobStatic::Model* model = self->loadingModel();
  DockPathStatics paths;
  std::string error;
  if (!readDockingChunk(chunk, model != nullptr ? model->hierarchy.get() : nullptr, paths, error))
    return self->failModelLoad(error);
  for (auto& path : paths) hold->m_dockPathStatics.push_back(std::move(path));
  return 0;
}

void ShipStatic::LoadModelEnd(const char* key) {
  ShipStaticBase::LoadModelEnd(key);
  const ShipHoldStatic* hold = m_config.shipHoldStatic.get();
  ModelDockPaths()[key] = hold != nullptr ? cloneDockPaths(hold->m_dockPathStatics) : DockPathStatics();
}

bool ShipStatic::LoadModelFromCache(const char* key) {
  if (!ShipStaticBase::LoadModelFromCache(key)) return false;
  ShipHoldStatic* hold = m_config.shipHoldStatic.get();
  const auto it = ModelDockPaths().find(key);
  // A type whose hold already has the paths (a second request) takes nothing twice.
  if (hold != nullptr && it != ModelDockPaths().end() && hold->m_dockPathStatics.empty())
    hold->m_dockPathStatics = cloneDockPaths(it->second);
  return true;
}

void ShipStatic::addSalvageToSpawnWhenDying(const spawnSalvage& piece) {
  m_salvageSpawns.push_back(piece);
  staticGet(SobType::Salvage, piece.typeName);
}

void ShipStatic::addDustCloudToSpawnWhenDying(const spawnDustCloud& cloud) {
  m_dustCloudSpawns.push_back(cloud);
  staticGet(SobType::DustCloud, cloud.typeName);
}

uint32_t ShipStatic::GenerateRaceHash(const char* name) {
  if (name == nullptr) return 0;
  uint32_t hash = 0;
  for (int i = 0; i < 4; ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    if (c == 0) return 0;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    hash = (hash << 8) | c;
  }
  return hash;
}

bool ShipStatic::CanDockWith(const ShipStatic* other) const {
  if (other == nullptr) return false;
  return m_raceHash == other->m_raceHash || m_ignoreRaceWhenDocking || other->m_ignoreRaceWhenDocking;
}

int32_t getShieldTypeFromString(const char* name) {
  if (name != nullptr && lstrcmpi(name, "Bullet") == 0) return static_cast<int32_t>(ShieldType::Bullet);
  if (name != nullptr && lstrcmpi(name, "EMP") == 0) return static_cast<int32_t>(ShieldType::EMP);
  return NUMBER_ShieldTypes;
}
