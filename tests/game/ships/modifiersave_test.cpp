/*
 * Checks that a modifier target cache and a multiplier container survive a save and load, and that
 * a damaged cache is refused. The first test writes both through one SaveGameData and reads the
 * bytes back through a second, in the same order. Cached targets are object pointers, so they are
 * compared only after loadObjectDatabase has made the sobs again. The second test alters a saved
 * image and expects the restore to name the oversized count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/ships/modifiers.h"
#include "game/world/sob/selection.h"
#include "tests/game/world/test_sob.h"

namespace {

using vr2test::made;
using vr2test::makeSob;
using vr2test::TestSob;

class ModifierSave : public vr2test::SobSaveGame {};

TEST_F(ModifierSave, FactorsAndCachedTargetsRoundTrip) {
  for (SaveType type : {ST_Normal, ST_Deterministic}) {
    for (SaveStreamWriteMode mode : {SSWM_Binary, SSWM_Text}) {
      std::vector<std::unique_ptr<TestSob>> sobs;
      for (int i = 0; i < 2; ++i) {
        sobs.push_back(std::make_unique<TestSob>());
        sobs.back()->setRegistered(true);
        sobs.back()->Link();
      }
      ModifierTargetCache cache(3);
      // Sob 1 goes in before sob 0, so a load that lost the order would show; slot 1 stays empty,
      // and sob 1 sits in two slots.
      cache.at(0)->push_back(sobs[1].get());
      cache.at(0)->push_back(sobs[0].get());
      cache.at(2)->push_back(sobs[1].get());
      MultiplierContainer factors;
      factors.setBaseMultiplier(MT_BuildSpeed, 1.25f);
      factors.addTemporaryMultiplier(MT_NebulaSensitivity, 0.5f);

      SaveGameData out(nullptr, SM_Write, SST_Memory, mode);
      out.beginSaving(type);
      ASSERT_TRUE(out.createIDMap(type));
      ASSERT_TRUE(cache.save(&out, type));
      ASSERT_TRUE(factors.save(&out, type));
      ASSERT_TRUE(out.saveObjectDatabase(type));
      out.endSaving();
      ASSERT_FALSE(out.failed()) << out.failure();
      const std::vector<uint8_t> bytes = out.stream()->bytes();
      // The originals go before the load, so the restored targets can only be matched against
      // newly made sobs.
      sobs.clear();

      SaveGameData in(bytes, mode, "modifiers.sav");
      ASSERT_TRUE(in.restoreIDMap()) << in.failure();
      ModifierTargetCache restored;
      MultiplierContainer restoredFactors;
      ASSERT_TRUE(restored.restore(&in)) << in.failure();
      ASSERT_TRUE(restoredFactors.restore(&in)) << in.failure();
      ASSERT_TRUE(in.loadObjectDatabase()) << in.failure();
      ASSERT_EQ(made().size(), 2u);
      ASSERT_EQ(restored.size(), 3u);
      ASSERT_EQ(restored.at(0)->size(), 2u);
      EXPECT_EQ((*restored.at(0))[0], made()[1].get());
      EXPECT_EQ((*restored.at(0))[1], made()[0].get());
      EXPECT_EQ(restored.at(1)->size(), 0u);
      ASSERT_EQ(restored.at(2)->size(), 1u);
      EXPECT_EQ((*restored.at(2))[0], made()[1].get());
      EXPECT_EQ(restoredFactors.getBaseMultiplier(MT_BuildSpeed), 1.25f);
      EXPECT_EQ(restoredFactors.getTemporaryMultiplier(MT_NebulaSensitivity), 0.5f);
      EXPECT_EQ(restoredFactors.getMultiplier(MT_Speed), 1.0f);
      // The loaded temporary factor goes at the next reset like any other.
      MultiplierContainer::cleanAllTemporaryMultipliers();
      EXPECT_EQ(restoredFactors.getTemporaryMultiplier(MT_NebulaSensitivity), 1.0f);
      EXPECT_EQ(restoredFactors.getBaseMultiplier(MT_BuildSpeed), 1.25f);
      // Both lists outlive the pass; sobs left in made() would break the count of two in the next
      // one.
      made().clear();
      SaveGameData::clearPostRestoreQueue();
    }
  }
}

TEST_F(ModifierSave, ACountLongerThanTheImageFailsTheLoad) {
  // One slot without targets, so the count to look for is 1.
  ModifierTargetCache cache(1);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(out.createIDMap(ST_Normal));
  ASSERT_TRUE(cache.save(&out, ST_Normal));
  out.endSaving();
  std::vector<uint8_t> bytes = out.stream()->bytes();
  // The count follows the chunk's key; make it huge.
  const std::string key = "m_cache";
  auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
  ASSERT_NE(at, bytes.end());
  bool patched = false;
  // Takes the first big-endian 1 after the key; a top byte of 0x7F turns it into 0x7F000001, or
  // 2130706433, still positive as a signed number.
  for (auto it = at + key.size(); it + 4 <= bytes.end(); ++it) {
    if (it[0] == 0 && it[1] == 0 && it[2] == 0 && it[3] == 1) {
      it[0] = 0x7F;
      patched = true;
      break;
    }
  }
  ASSERT_TRUE(patched);
  SaveGameData in(bytes, SSWM_Binary, "bad.sav");
  ASSERT_TRUE(in.restoreIDMap()) << in.failure();
  ModifierTargetCache restored;
  // Either a false return or the failed flag counts as refusal; the message then proves the
  // reason.
  EXPECT_FALSE(restored.restore(&in) && !in.failed());
  EXPECT_NE(in.failure().find("longer than the save"), std::string::npos) << in.failure();
}

}  // namespace
