/*
 * Sets up one shared record, common, whose pointers lead to each part as it is made, so that later
 * parts can be built from the record. Tests place squadrons with Own, move the game on with Pass,
 * then read the groups directly or ask the script through Number.
 */
#pragma once
// The military battlefield with a fleet command for player 0 over a classifier (Wing30
// fighters worth 30 at speed 100, collectors, refineries), a blob manager and a script state.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/cputarget.h"
#include "game/defs/vr2identify.h"
#include "lua/luaconfig.h"
#include "tests/game/ai/military_fixture.h"

namespace aitest {

class FleetTest : public MilitaryTest {
 protected:
  void SetUp() override {
    MilitaryTest::SetUp();
    const std::string formations =
        "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n";
    DefineShip("Wing30", "s.SquadronSize = 1\ns.fighterValue = 30\ns.mainEngineMaxSpeed = 100\n" + formations);
    DefineShip("Collector", "s.SquadronSize = 1\ns.mainEngineMaxSpeed = 100\n" + formations);
    DefineShip("Refinery", "s.SquadronSize = 1\n" + formations);
    lua.RegisterDefaultTypes();
    lua.RegisterDefaultLibs(LuaConfig::kLibBase);
    common.m_luaConfig = &lua;
    classifier = std::make_unique<CpuClassifier>(PlayerAt(0), lua, nullptr);
    // The record only borrows these pointers. Each is set before the next part is constructed,
    // because the blob manager and the fleet command are given the record itself.
    common.m_classifier = classifier.get();
    classifier->AddToClass(Id("Wing30"), CpuClassifier::eFighter);
    classifier->AddToClass(Id("Collector"), CpuClassifier::eCollector);
    classifier->AddToClass(Id("Refinery"), CpuClassifier::eRefinery);
    blobs = std::make_unique<CpuBlobManager>(common);
    common.m_blobManager = blobs.get();
    fleet = std::make_unique<CpuFleetCommand>(common);
    common.m_fleetCommand = fleet.get();
  }
  void TearDown() override {
    // Freed in the reverse order of creation, so no part outlives one it was built on.
    fleet.reset();
    blobs.reset();
    classifier.reset();
    MilitaryTest::TearDown();
  }
  static uint32_t Id(const char* type) { return Vr2Identify::GetSobStaticId(type); }
  /// A squadron of player 0 handed to the fleet command.
  Squadron* Own(const char* type, const vector3& at) {
    Squadron* squadron = Wing(type, 0, at);
    fleet->AddSquadron(squadron);
    return squadron;
  }
  void Pass() {
    // The blobs are refreshed first so that both fleet phases work from current positions.
    blobs->Update();
    fleet->CleanupAndDataCollectionPhase();
    fleet->Update();
  }
  int CountState(int32_t state) const {
    int n = 0;
    for (const auto& g : fleet->groups()) n += g->getState() == state ? 1 : 0;
    return n;
  }
  double Number(const char* expression) {
    std::string text = "probe = ";
    text += expression;
    EXPECT_TRUE(lua.RunString(text.c_str(), false));
    // Stays -999 unless GetDouble stores a number, so a nil result shows up as that value.
    double n = -999;
    lua.GetDouble("probe", n);
    return n;
  }

  // Declared ahead of the owning pointers and so destroyed after them; the classifier was
  // constructed with this state.
  LuaConfig lua{""};
  std::unique_ptr<CpuClassifier> classifier;
  std::unique_ptr<CpuBlobManager> blobs;
  std::unique_ptr<CpuFleetCommand> fleet;
};

}  // namespace aitest
