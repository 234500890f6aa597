#pragma once
// A data tree in a temporary folder (over the object-script fixtures of the Lua tests) with
// the tuning values, the identity tables, the family lists and the definition vocabulary
// started, and the defined kinds' creators installed.

#include <gtest/gtest.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/defs/defstatics.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "game/defs/vr2identify.h"
#include "game/world/itweak.h"
#include "lua/sct.h"
#include "support/temp_dir.h"
#include "game/world/upcalls.h"
#include "lua/upcalls.h"

namespace defstest {

class DefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "sct", 10,
                                   FilePathHD::Create(VR2_SOURCE_DIR "/tests/lua/fixtures/sct", SM_Read)));
    ASSERT_TRUE(FilePath::AddAlias("data", "defs", 20, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
    m_dir.write("scripts/tuning.lua", "Formation = { VelocityMultiplier = 0.5, TurnVelocityMultiplier = 0.7 }\n");
    m_dir.write("scripts/FamilyList.lua",
                "attackFamily = { { name = \"Fighter\" }, }\n"
                "avoidanceFamily = { { name = \"SmallRock\" }, }\n");
    ASSERT_TRUE(ITweak::initialize());
    ASSERT_TRUE(Vr2Identify::Initialize());
    solClearRegistrations();
    solInstall();
    LuaUpCalls lua;
    solFillUpCalls(lua);
    setLuaUpCalls(lua);
    WorldUpCalls world = worldUpCalls();
    solFillUpCalls(world);
    setWorldUpCalls(world);
    ASSERT_TRUE(sctInitialize());
  }

  void TearDown() override {
    staticClose();
    WeaponStaticBase::staticClose();
    sctDenitialize();
    setLuaUpCalls({});
    solClearRegistrations();
    setWorldUpCalls({});
    FamilyListMgr::shutdown();
    Vr2Identify::Shutdown();
    ITweak::shutdown();
    FilePath::RemoveAllAliases();
  }

  /// Writes the definition file of a type: folder of its kind, name twice, extension.
  void Define(SobType kind, const std::string& name, const char* extension, const std::string& body) {
    std::string folder = SobTypePath[static_cast<int>(kind)];
    for (char& c : folder)
      if (c == '\\') c = '/';
    m_dir.write(folder + "/" + name + "/" + name + "." + extension, body);
  }
  /// A ship type whose script starts its definition as s and then runs body.
  void DefineShip(const std::string& name, const std::string& body) {
    Define(SobType::Ship, name, "ship", "s = StartShipConfig()\n" + body + "\n");
  }
  ShipStaticBase* Ship(const std::string& name) { return dynamic_cast<ShipStaticBase*>(staticGet(SobType::Ship, name)); }

  vr2test::TempDir m_dir;
};

}  // namespace defstest
