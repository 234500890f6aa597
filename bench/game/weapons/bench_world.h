#pragma once
// The world of the weapon benchmarks: a data tree with a tuning file and one attack family,
// the tuning, families, random streams, ids and a universe whose ships are made by the given
// creator of ship types; all taken down again in reverse order.

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/defs/familylistmgr.h"
#include "game/players/gamerandom.h"
#include "game/world/itweak.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "support/temp_dir.h"

namespace weaponbench {

class BenchWorld {
 public:
  BenchWorld(const std::string& tuning, SobStaticCreate shipType) {
    dir.write("scripts/tuning.lua", tuning);
    dir.write("scripts/FamilyList.lua", "attackFamily = { { name = \"Fighter\" }, }\n");
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "bench", 10, FilePathHD::Create(dir.path().c_str(), SM_Read));
    ITweak::initialize();
    FamilyListMgr::startup();
    initAllRandomStreams();
    SobID::Initialize();
    staticSetCreate(SobType::Ship, shipType);
    universe = new Universe();
    Universe::installSobHooks();
  }
  ~BenchWorld() {
    delete universe;
    universe = nullptr;
    staticSetCreate(SobType::Ship, nullptr);
    staticClose();
    SobID::Shutdown();
    shutdownAllRandomStreams();
    FamilyListMgr::shutdown();
    ITweak::shutdown();
    FilePath::RemoveAllAliases();
  }
  BenchWorld(const BenchWorld&) = delete;
  BenchWorld& operator=(const BenchWorld&) = delete;

  vr2test::TempDir dir;
};

}  // namespace weaponbench
