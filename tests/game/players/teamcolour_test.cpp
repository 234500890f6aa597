/*
 * Tests the registry of team colours and the colour records it holds, through handles, scripts and
 * saved images. The fixture starts the one registry before each test, and a test then swaps
 * entries of the up-call table to decide which textures load and which defaults a slot gets.
 * Colours travel from the registry into a LuaConfig table or a SaveGameData image and back into a
 * registry or a lone record, whose fields and change check are compared with the source. The
 * moment at which the up-calls are installed matters, since the defaults a colour starts with are
 * taken when it or its registry is made.
 */
#include "game/players/teamcolourregistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "game/players/upcalls.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"
#include "tests/game/players/players_fixture.h"

namespace {

// SetUp makes the registry before any test body can install its own up-calls, so the registry's
// default colour is built without them. TearDown undoes this in reverse order and ends with the
// base fixture.
class TeamColours : public vr2test::PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    ASSERT_TRUE(TeamColourRegistry::Startup());
    registry = TeamColourRegistry::Instance();
  }
  void TearDown() override {
    TeamColourRegistry::Shutdown();
    // An empty table drops the lambdas a test installed, which would otherwise go on answering in
    // the next test.
    setPlayersUpCalls({});
    PlayersTest::TearDown();
  }
  // Puts one number into three different channels, so a reader can tell the fields apart after a
  // round trip: coloured(0.5, ...) has base (0.5, 0.5, 0.25), stripe (0, 0.5, 0) and trail (0.1,
  // 0.2, 0.5). Checking base x, stripe y and trail z against the same number covers all three.
  static TeamColour coloured(float red, const char* badge) {
    TeamColour colour(-1, false);
    colour.setTeamColours(vector4(red, 0.5f, 0.25f, 1), vector4(0, red, 0, 1));
    colour.setTrailColour(vector4(0.1f, 0.2f, red, 1));
    colour.setBadgeTexture(badge);
    return colour;
  }
  TeamColourRegistry* registry = nullptr;
};

TEST_F(TeamColours, HandlesInOrderOfAdditionAndUnknownHandlesReadTheDefault) {
  EXPECT_FALSE(TeamColourRegistry::Startup()) << "one registry per game";
  PlayersUpCalls calls = playersUpCalls();
  // Slots 0, 1 and 2 get base red 0, 0.25 and 0.5. A negative slot would get 0, so a default
  // colour that still reads 1 below cannot have come from this hook.
  calls.teamColourSlotDefaults = [](int slot, TeamColour::SlotDefaults* d) { d->base.x = slot < 0 ? 0.0f : slot * 0.25f; };
  setPlayersUpCalls(calls);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(registry->AddTeamColour(TeamColour(slot, false)), uint32_t(slot));
  EXPECT_FLOAT_EQ(registry->GetTeamColour(2).getBaseColour().x, 0.5f);
  // Past the end: the default colour (white: the registry was made before the slot defaults).
  EXPECT_FLOAT_EQ(registry->GetTeamColour(3).getBaseColour().x, 1.0f);
  EXPECT_FLOAT_EQ(registry->GetTeamColour(TeamColourRegistry::INVALID_HANDLE).getBaseColour().x, 1.0f);
  // Three colours were added, so handle 7 was never given out and the change is refused.
  EXPECT_FALSE(registry->ModifyTeamColour(7, coloured(1, "x")));
  const TeamColour red = coloured(1, "data:badges\\red.tga");
  // Replaces the colour behind an existing handle. The neighbour's check is compared too, to show
  // that only handle 1 took the new colour.
  ASSERT_TRUE(registry->ModifyTeamColour(1, red));
  EXPECT_EQ(registry->GetTeamColour(1).getCRC(), red.getCRC());
  EXPECT_NE(registry->GetTeamColour(0).getCRC(), red.getCRC());
}

TEST_F(TeamColours, TheChangeCheckFollowsTheHullColoursAndTheBadge) {
  TeamColour colour = coloured(0.5f, "badge");
  const uint32_t crc = colour.getCRC();
  EXPECT_EQ(coloured(0.5f, "badge").getCRC(), crc) << "the same colours, the same check";
  // Only the stripe's green moves, from 0.5 to 0.25, while the base stays as it was, so the check
  // must take in the stripe as well.
  colour.setTeamColours(vector4(0.5f, 0.5f, 0.25f, 1), vector4(0, 0.25f, 0, 1));
  EXPECT_NE(colour.getCRC(), crc);
  colour.setTeamColours(vector4(0.5f, 0.5f, 0.25f, 1), vector4(0, 0.5f, 0, 1));
  EXPECT_EQ(colour.getCRC(), crc) << "back to the same colours";
  colour.setBadgeTexture("other");
  EXPECT_NE(colour.getCRC(), crc);
}

TEST_F(TeamColours, PersistentColoursFollowTheRegistrysOwn) {
  registry->AddTeamColour(coloured(0.75f, "first"));
  registry->AddTeamColour(coloured(0.5f, "second"));
  LuaConfig fleet("fleet");
  registry->SavePersistentData(fleet);
  // Entries are keyed from 1 in handle order, so handle 0 is found under "1" and handle 1 under
  // "2".
  fleet.PushTable("TeamColours");
  EXPECT_TRUE(fleet.DoesExist("1"));
  EXPECT_TRUE(fleet.DoesExist("2"));
  EXPECT_FALSE(fleet.DoesExist("3"));
  fleet.PopTable();

  TeamColourRegistry next;
  // Six colours are in place before the load, so the persistent ones are appended from handle 6.
  // The base remembers that start: persistent handle 1 becomes 6 + 1 = 7, which is the colour
  // saved as "second".
  for (int i = 0; i < 6; ++i) next.AddTeamColour(TeamColour(i, false));
  next.LoadPersistentData(fleet);
  EXPECT_EQ(next.GetPersistentBase(), 6u);
  ASSERT_EQ(next.GetCount(), 8u);
  EXPECT_EQ(next.AdjustPersistentHandle(1), 7u);
  const TeamColour& second = next.GetTeamColour(7);
  EXPECT_EQ(second.getBadgeTextureName(), "second");
  EXPECT_FLOAT_EQ(second.getBaseColour().x, 0.5f);
  EXPECT_FLOAT_EQ(second.getStripeColour().y, 0.5f);
  EXPECT_FLOAT_EQ(second.getTrailColour().z, 0.5f);
  EXPECT_EQ(next.GetTeamColour(6).getBadgeTextureName(), "first");

  LuaConfig none("none");
  next.LoadPersistentData(none);
  EXPECT_EQ(next.GetPersistentBase(), 6u) << "no table: nothing changes";

  // Numbered out of order and with a missing array: ascending numbers, defaults kept.
  LuaConfig odd("odd");
  // Sorted as text, "10" would come before "2"; the expected order is numeric. The registry holds
  // 8 colours by now, so entry 2 lands at handle 8 and entry 10 at handle 9, and gaps in the
  // numbering take up no handles.
  ASSERT_TRUE(odd.RunString("TeamColours = { [10] = { badgeTexName = 'ten' }, [2] = { baseColour = { 0.25, 0, 0 } } }", false));
  next.LoadPersistentData(odd);
  ASSERT_EQ(next.GetCount(), 10u);
  EXPECT_FLOAT_EQ(next.GetTeamColour(8).getBaseColour().x, 0.25f);
  EXPECT_EQ(next.GetTeamColour(9).getBadgeTextureName(), "ten");
  EXPECT_FLOAT_EQ(next.GetTeamColour(9).getBaseColour().x, 1.0f);
}

TEST_F(TeamColours, PersistentColoursCarryTheirTrailTexture) {
  PlayersUpCalls calls = playersUpCalls();
  // Names starting with "bad" do not load.
  calls.trailColourTextureFound = [](const char* name) { return std::string(name).rfind("bad", 0) != 0; };
  setPlayersUpCalls(calls);
  // Written and read back: a named texture and a generated one (empty name).
  TeamColour named = coloured(0.75f, "first");
  named.setTrailColourTexture("data:effect/trails/blue.tga");
  registry->AddTeamColour(named);
  registry->AddTeamColour(coloured(0.5f, "second"));
  LuaConfig fleet("fleet");
  registry->SavePersistentData(fleet);

  // Colours for no player default to a texture of their own from here on.
  calls.teamColourSlotDefaults = [](int, TeamColour::SlotDefaults* d) { d->trailTexture = "default.tga"; };
  // Has to be in force before the next registry loads, since only then would a colour without a
  // trail name of its own show "default.tga".
  setPlayersUpCalls(calls);
  TeamColourRegistry next;
  next.LoadPersistentData(fleet);
  ASSERT_EQ(next.GetCount(), 2u);
  EXPECT_EQ(next.GetTeamColour(0).getTrailColourTextureName(), "data:effect/trails/blue.tga");
  // An empty name that was written is a value in its own right and must win over the default; only
  // a name that is absent or does not load falls back.
  EXPECT_EQ(next.GetTeamColour(1).getTrailColourTextureName(), "") << "the generated texture stays generated";

  // One table entry each for a name that loads, a name written as empty, a name left out and a
  // name that does not load. The first two are kept as written, the last two end at the slot
  // default.
  struct Case {
    const char* entry;
    const char* texture;
  } cases[] = {
      {"{ trailTexName = 'red.tga' }", "red.tga"},
      {"{ trailTexName = '' }", ""},
      {"{ badgeTexName = 'older' }", "default.tga"},  // written before the texture was carried
      {"{ trailTexName = 'bad.tga' }", "default.tga"},
  };
  for (const Case& c : cases) {
    LuaConfig file("file");
    // The entry has no key, so Lua numbers it 1, and a fresh registry gives it handle 0.
    ASSERT_TRUE(file.RunString((std::string("TeamColours = { ") + c.entry + " }").c_str(), false));
    TeamColourRegistry loaded;
    loaded.LoadPersistentData(file);
    ASSERT_EQ(loaded.GetCount(), 1u) << c.entry;
    EXPECT_EQ(loaded.GetTeamColour(0).getTrailColourTextureName(), c.texture) << c.entry;
  }
}

// The image is written as the ID map, then the registry, then the object database, and is read
// back in that same order. The handles must mean the same colours afterwards, because whoever
// stored one keeps only the number.
TEST_F(TeamColours, SaveAndRestoreKeepEveryHandle) {
  registry->AddTeamColour(coloured(0.25f, "a"));
  registry->AddTeamColour(coloured(0.5f, "b"));
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(out.createIDMap(ST_Normal));
  ASSERT_TRUE(TeamColourRegistry::SaveSingleton(&out, ST_Normal));
  ASSERT_TRUE(out.saveObjectDatabase(ST_Normal));
  out.endSaving();
  ASSERT_FALSE(out.failed()) << out.failure();
  // With the first registry gone, whatever is found after the load can only come from the image.
  // The fixture's pointer is stale from here until Instance() is asked again.
  TeamColourRegistry::Shutdown();

  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "colours.sav");
  ASSERT_TRUE(in.restoreIDMap()) << in.failure();
  ASSERT_TRUE(TeamColourRegistry::RestoreSingleton(&in)) << in.failure();
  ASSERT_TRUE(in.loadObjectDatabase()) << in.failure();
  SaveObject::keepMadeByLoad();  // the load succeeded: what it made is the game's
  registry = TeamColourRegistry::Instance();
  ASSERT_NE(registry, nullptr);
  ASSERT_EQ(registry->GetCount(), 2u);
  EXPECT_EQ(registry->GetTeamColour(1).getBadgeTextureName(), "b");
  EXPECT_FLOAT_EQ(registry->GetTeamColour(0).getBaseColour().x, 0.25f);
  EXPECT_EQ(registry->GetTeamColour(0).getCRC(), coloured(0.25f, "a").getCRC());

  // A deterministic save leaves the colours out.
  const std::vector<uint8_t> det = vr2test::saveAlone(*registry, ST_Deterministic);
  // Begun and ended with nothing between, this image is as small as a deterministic one gets. An
  // equal size therefore means that the registry added no bytes.
  SaveGameData empty(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  empty.beginSaving(ST_Deterministic);
  empty.endSaving();
  EXPECT_EQ(det.size(), empty.stream()->bytes().size());
  // A single record restored from a deterministic image reads nothing and keeps its colours.
  TeamColour single = registry->GetTeamColour(0);
  const std::vector<uint8_t> alone = vr2test::saveAlone(single, ST_Deterministic);
  EXPECT_EQ(alone.size(), empty.stream()->bytes().size());
  // Finding nothing to read counts as success, and the record keeps what it had before: red 0.25
  // and the matching check.
  EXPECT_TRUE(vr2test::restoreAlone(single, alone));
  EXPECT_FLOAT_EQ(single.getBaseColour().x, 0.25f);
  EXPECT_EQ(single.getCRC(), coloured(0.25f, "a").getCRC());
}

// A record as images of earlier builds hold it: six rows, no trail colour texture name.
struct SixRowRecord : Saveable {
  vector4 m_teamBaseColour{0.5f, 0, 0, 1};
  vector4 m_teamStripeColour{0, 0.5f, 0, 1};
  vector4 m_teamTrailColour{0, 0, 0, 1};
  vector4 m_burnColour{0, 0, 0, 1};
  // Does not belong to these colours, so a check that was merely read back from the image would
  // show up in the comparison with a freshly built colour.
  uint32_t m_crc = 12345;
  std::string m_badgeTextureName = "old";
  bool save(SaveGameData* data, SaveType type) override {
    static const SaveData kRows[6] = {
        VR2_SAVE_ROW(SixRowRecord, m_teamBaseColour, 1, 16, SK_Records, 0),
        VR2_SAVE_ROW(SixRowRecord, m_teamStripeColour, 1, 16, SK_Records, 0),
        VR2_SAVE_ROW(SixRowRecord, m_teamTrailColour, 1, 16, SK_Records, 0),
        VR2_SAVE_ROW(SixRowRecord, m_burnColour, 1, 16, SK_Records, 0),
        VR2_SAVE_ROW(SixRowRecord, m_crc, 1, 4, SK_Records, 0),
        VR2_SAVE_ROW(SixRowRecord, m_badgeTextureName, 1, 0, SK_Strings, 0),
    };
    // The rows go out under the name TeamColour, the same as the save token, because the image is
    // read back into a TeamColour.
    return saveDescribed(data, type, "TeamColour", kRows, 6);
  }
  // The record is only ever written; reading is the job of the real class.
  bool restore(SaveGameData*) override { return false; }
  const char* saveToken() override { return "TeamColour"; }
  bool isDeterministic() override { return false; }
};

TEST_F(TeamColours, TheTrailTextureNameIsSavedAndARestoredRecordIsCompletedAfterTheLoad) {
  PlayersUpCalls calls = playersUpCalls();
  // The drawing's answers: names starting with "bad" do not load; trails are kept above 0.25 red.
  calls.trailColourTextureFound = [](const char* name) { return std::string(name).rfind("bad", 0) != 0; };
  calls.clampTrailColour = [](vector4& c) { c.x = std::max(c.x, 0.25f); };
  setPlayersUpCalls(calls);

  TeamColour colour = coloured(0.5f, "badge");
  colour.setTrailColourTexture("data:effect/trails/blue.tga");
  // The setter ignores a name that does not load, an empty one and null, and each time leaves the
  // earlier texture in place. Loading from a table differs: there an empty name is accepted.
  for (const char* refused : {"bad.tga", "", static_cast<const char*>(nullptr)}) colour.setTrailColourTexture(refused);
  EXPECT_EQ(colour.getTrailColourTextureName(), "data:effect/trails/blue.tga");
  EXPECT_EQ(TeamColour(colour).getTrailColourTextureName(), colour.getTrailColourTextureName());

  TeamColour restored(static_cast<SaveGameData*>(nullptr));
  ASSERT_TRUE(vr2test::restoreAlone(restored, vr2test::saveAlone(colour, ST_Normal)));
  restored.postRestore();
  EXPECT_EQ(restored.getTrailColourTextureName(), "data:effect/trails/blue.tga");
  EXPECT_EQ(restored.getCRC(), colour.getCRC());
  EXPECT_EQ(restored.getBurnColour(), colour.getBurnColour());

  // An image without the name loads with none; the load's own step clamps the trail again
  // and computes the change check anew.
  SixRowRecord old;
  TeamColour fromOld(static_cast<SaveGameData*>(nullptr));
  ASSERT_TRUE(vr2test::restoreAlone(fromOld, vr2test::saveAlone(old, ST_Normal)));
  // Completes the record after its rows are in. The saved trail red of 0 is raised to max(0, 0.25)
  // = 0.25, and the burn colour, saved as black, is expected to equal the clamped trail.
  fromOld.postRestore();
  EXPECT_EQ(fromOld.getTrailColourTextureName(), "");
  EXPECT_EQ(fromOld.getTrailColour(), vector4(0.25f, 0, 0, 1));
  EXPECT_EQ(fromOld.getBurnColour(), vector4(0.25f, 0, 0, 1));
  // Built from the same hull colours and badge without going through an image, which gives the
  // check the restored record must arrive at.
  TeamColour same(-1, false);
  same.setTeamColours(old.m_teamBaseColour, old.m_teamStripeColour);
  same.setBadgeTexture("old");
  EXPECT_EQ(fromOld.getCRC(), same.getCRC());

  // A restored badge that no longer loads gives way to the default, with a trace.
  calls.badgeTextureFound = [](const char* name, std::string*) { return std::string(name) != "old"; };
  setPlayersUpCalls(calls);
  // Has to exist before postRestore runs, since the trace about the lost badge is given there.
  vr2test::ReportCapture reports;
  TeamColour lostBadge(static_cast<SaveGameData*>(nullptr));
  ASSERT_TRUE(vr2test::restoreAlone(lostBadge, vr2test::saveAlone(old, ST_Normal)));
  lostBadge.postRestore();
  EXPECT_EQ(lostBadge.getBadgeTextureName(), "");
  EXPECT_TRUE(reports.contains("the restored badge 'old' does not load"));
}

}  // namespace
