// Saves are shared between players: a damaged image, its CRC made right again, must fail its
// load with a message and leave nothing half-made behind, and the game must go on to load a
// good save after it. The images are made by the game's own save from a short battle and from
// squadrons docking with a carrier (its dock paths and their points are objects of their own,
// which the hold adopts).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/savegame/gameio.h"
#include "app/savegame/savegamedata.h"
#include "app/savegame/saveobject.h"
#include "core/filepath.h"
#include "game/session/gameobj.h"
#include "scenario.h"
#include "simmatch.h"
#include "support/report_capture.h"
#include "support/run_paths.h"

namespace {

constexpr const char* kGoodSave = "player:simrun.sav";
constexpr const char* kDamagedSave = "player:damaged.sav";

using Image = std::vector<uint8_t>;

// Where text first occurs in the image at or after from; npos when it does not.
size_t Find(const Image& image, const std::string& text, size_t from = 0) {
  if (from > image.size()) return std::string::npos;
  const auto at = std::search(image.begin() + static_cast<std::ptrdiff_t>(from), image.end(), text.begin(), text.end());
  return at == image.end() ? std::string::npos : static_cast<size_t>(at - image.begin());
}

// Sets the header's CRC to what the damaged bytes give, as the game's own check computes it.
void FixCrc(Image& image, size_t headerAt) {
  const uint32_t value = SaveGameData::imageCRC(image, headerAt);
  for (int i = 0; i < 4; ++i) image[headerAt + 8 + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

bool WriteImage(const char* path, const Image& image) {
  ByteStreamProxy out = FilePath::OpenStream(path, SM_Write);
  return out && out->Write(image.data(), static_cast<unsigned long>(image.size())) == image.size();
}

struct Damage {
  const char* what;
  // Damages the image; false when the image has no place for this damage.
  std::function<bool(Image&)> apply;
  // A text of the failure's trace; null: the load may also succeed (a byte that changes only a
  // value), but it must never fault.
  const char* message;
  // When set, the failure's place as the load traces it.
  std::string place = {};
};

const std::string kLineEnd("\0\0\n\r", 4);

// The object list and the object database both begin with this token.
size_t ObjectList(const Image& image) { return Find(image, "[Objects]:"); }
size_t ObjectDatabase(const Image& image) { return Find(image, "[Objects]:", ObjectList(image) + 1); }

// The position of the record after the key of a chunk's first row named key that follows the
// first chunk named chunk at or after from (by default, in the object database).
size_t RowAfter(const Image& image, const std::string& chunk, const std::string& key, size_t from) {
  const size_t at = Find(image, chunk + ":", from);
  if (at == std::string::npos) return at;
  const size_t row = Find(image, key + ":", at);
  return row == std::string::npos ? row : row + key.size() + 1;
}
size_t RowAfter(const Image& image, const std::string& chunk, const std::string& key) {
  return RowAfter(image, chunk, key, ObjectDatabase(image));
}

// The object list and the object database hold one record per object, each beginning with
// this token, the object's number (four bytes) and its kind.
const std::string kRecord = "[saveobj]:";

// The position of the nth record (from 0) after the list or database that begins at from.
size_t Record(const Image& image, size_t from, int n) {
  size_t at = from;
  for (int i = 0; i <= n && at != std::string::npos; ++i) at = Find(image, kRecord, at + 1);
  return at;
}

// The big-endian word at at.
uint32_t Word(const Image& image, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | image[at + i];
  return value;
}

uint32_t Number(const Image& image, size_t record) { return Word(image, record + kRecord.size()); }

std::string Kind(const Image& image, size_t record) {
  const size_t from = record + kRecord.size() + 4;
  return std::string(image.begin() + static_cast<std::ptrdiff_t>(from),
                     image.begin() + static_cast<std::ptrdiff_t>(Find(image, ":", from)));
}

// The position of the record of the first row named key inside a chunk named chunk. A chunk's
// name opens and closes it, after a line end or a row's key; the kind of each record of the
// object list and database, after its token and number, is no chunk, nor is the end of a longer
// name ("FormationDockCommand" for "DockCommand"). The first mention that has the key before its
// next mention opens the chunk. A key is the whole text after a line end ("m_State", not
// "m_dockState").
size_t ChunkRowAfter(const Image& image, const std::string& chunk, const std::string& key) {
  const std::string name = chunk + ":" + kLineEnd;
  const auto isChunk = [&](size_t at) {
    const size_t record = kRecord.size() + 4;
    if (at >= record && std::equal(kRecord.begin(), kRecord.end(), image.begin() + static_cast<std::ptrdiff_t>(at - record)))
      return false;
    return at == 0 || (std::isalnum(image[at - 1]) == 0 && image[at - 1] != '_');
  };
  const auto next = [&](size_t from) {
    size_t at = Find(image, name, from);
    while (at != std::string::npos && !isChunk(at)) at = Find(image, name, at + 1);
    return at;
  };
  for (size_t at = next(0); at != std::string::npos; at = next(at + 1)) {
    const size_t row = Find(image, "\n\r" + key + ":", at);
    if (row == std::string::npos) return row;
    if (row < next(at + 1)) return row + key.size() + 3;
  }
  return std::string::npos;
}

void SetNumber(Image& image, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Where the record count of the object database lies. Lowering it leaves the list whole, so
// the objects from the first one past the count are made and never filled.
size_t DatabaseCount(const Image& image) { return ObjectDatabase(image) + std::string("[Objects]:").size(); }

// A value a chunk's row holds that its object must refuse: the first record of the row found
// after the first mention of the chunk is written over with bytes, and the load fails naming
// the chunk and the key. A value of a chunk only one match's save holds names that match.
struct BadValue {
  const char* chunk;
  const char* key;
  std::vector<uint8_t> bytes;
  const char* message;
  const char* onlyIn = nullptr;
};

const BadValue kBadValues[] = {
    {"GameObj", "m_state", {0x00, 0x00, 0x00, 0x07}, "the match state 7 is not one"},
    {"Player", "m_playerIndex", {0x00, 0x00, 0x00, 0x10}, "a player's index 16 is not one"},
    {"Player", "m_playerIndex", {0xFF, 0xFF, 0xFF, 0xFE}, "a player's index -2 is not one"},
    {"Player", "m_raceID", {0x00, 0x00, 0x00, 0x63}, "a player's race 99 is none of the"},
    {"ResearchData", "m_State", {0x00, 0x00, 0x00, 0x03}, "a research item's state 3 is not one"},
    {"Term", "m_JoinType", {0x00, 0x00, 0x00, 0x02}, "a term's join 2 is neither and nor or"},
    {"Term", "m_Type", {0xFF, 0xFF, 0xFF, 0xFF}, "a term's test -1 is not one"},
    {"BuildJobType", "numShipsRemaining", {0x7F, 0xFF, 0xFF, 0xFF}, "ships left", "dock"},
};

// The squadrons' commands: states, movement states and counts.
const BadValue kCommandValues[] = {
    {"AttackCommand", "m_State", {0x00, 0x00, 0x00, 0x09}, "the chunk AttackCommand holds the state 9", "battle"},
    {"AttackCommand", "m_nNumberOfShipsInMicroFormations", {0xFF, 0xFF, 0xFF, 0xFF},
     "ships per formation -1 is outside 0 to", "battle"},
    {"DockCommand", "m_movementState", {0x00, 0x00, 0x00, 0x02}, "a dock's movement state 2 is outside 0 to 1", "dock"},
    {"DockCommand", "m_dockLatchOverride", {0x00, 0x00, 0x00, 0x03}, "a dock's path preference 3 is outside 0 to 2",
     "dock"},
    {"LaunchCommand", "m_movementState", {0xFF, 0xFF, 0xFF, 0xFF}, "a launch's movement state -1 is outside 0 to 1",
     "dock"},
    {"IdleCommand", "m_State", {0x00, 0x00, 0x00, 0x03}, "an idle command's state 3 is outside 0 to 2", "dock"},
    {"FormationDockCommand", "m_movementState", {0x00, 0x00, 0x00, 0x03},
     "a formation dock's movement state 3 is outside 0 to 2", "dock"},
    {"FormationLaunchCommand", "m_movementState", {0x00, 0x00, 0x00, 0x04},
     "a formation launch's movement state 4 is outside 0 to 3", "dock"},
};

// The ships: their controllers' states, the kinds and owners they name, a carrier's hold.
const BadValue kShipValues[] = {
    {"ShipController", "m_pointToBehaviour", {0x00, 0x00, 0x00, 0x03}, "a controller's pointing 3 is outside 0 to 2"},
    {"ShipController", "m_movementState", {0xFF, 0xFF, 0xFF, 0xFF}, "a controller's movement state -1 is outside 0 to 1"},
    {"Ship", "m_lastResourceTypeCollected", {0x00, 0x00, 0x00, 0x03}, "a ship's last resource kind 3 is not one"},
    // the first object of the list is a player
    {"Ship", "m_pSquadron", {0x00, 0x00, 0x00, 0x01}, "a ship names a Player as its Squadron"},
    {"Ship", "m_pFormation", {0x00, 0x00, 0x00, 0x01}, "a ship names a Player as its Formation"},
    {"ShipHold", "m_autoLaunch", {0x00, 0x00, 0x00, 0x09}, "the auto-launch setting 9", "dock"},
};

// The squadrons, their formations and the goals these fly to.
const BadValue kSquadronValues[] = {
    {"Squadron", "m_tactics", {0x00, 0x00, 0x00, 0x09}, "the chunk Squadron holds the tactics 9"},
    {"Squadron", "m_strikeGroup", {0x00, 0x00, 0x00, 0x01}, "the chunk Squadron refers to a Player in m_strikeGroup"},
    {"Command", "m_commandOrigin", {0x00, 0x00, 0x00, 0x09}, "the chunk Command holds the origin 9"},
    {"FormationController", "m_forceBehaviour", {0x00, 0x00, 0x00, 0x03}, "a formation's steering 3 is outside 0 to 2"},
    {"FormationTargetInfo", "m_forceBehaviour", {0xFF, 0xFF, 0xFF, 0xFF}, "a goal's steering -1 is outside 0 to 2"},
    {"FormationTargetInfo", "m_pointToTargetState", {0x00, 0x00, 0x00, 0x03}, "a goal's pointing 3 is outside 0 to 2"},
};

// The weapons and the attack styles that aim them.
const BadValue kWeaponValues[] = {
    {"Weapon", "m_burstState", {0x00, 0x00, 0x00, 0x03}, "a weapon's burst state 3 is outside 0 to 2"},
    {"Weapon", "m_isTargeted", {0x02}, "a weapon's aim flag 2 is outside 0 to 1"},
    {"AttackStyle", "m_currentActionType", {0x00, 0x00, 0x00, 0x63}, "the chunk AttackStyle holds an unknown action type 99",
     "battle"},
    {"FlyRoundAttackStyle", "m_State", {0x00, 0x00, 0x00, 0x03}, "a fly-round's state 3 is outside 0 to 2", "battle"},
};

// One table for each part of the game whose saved numbers its objects check.
const std::span<const BadValue> kBadValueTables[] = {kBadValues, kCommandValues, kShipValues, kSquadronValues,
                                                      kWeaponValues};

// A scenario and the step its save is made at.
struct Match {
  const char* scenario;
  int steps;
};

// A battle under way, and a carrier whose paths, queues and points are taken by squadrons
// docking with it.
const Match kMatches[] = {{"battle", 40}, {"dock", 250}};

class DamagedSaves : public ::testing::TestWithParam<Match> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SimMatch::startHeadless()); }
  static void TearDownTestSuite() { SimMatch::stopHeadless(); }
};

TEST_P(DamagedSaves, EachFailsItsLoadWithItsMessageAndAGoodSaveLoadsAfter) {
  Scenario scenario;
  std::string error;
  const std::string path = std::string(vr2test::SourcePath()) + "/tests/scenarios/" + GetParam().scenario + ".lua";
  ASSERT_TRUE(LoadScenario(path.c_str(), scenario, error)) << error;
  SimMatch match(scenario, vr2test::RunDataPath());
  ASSERT_TRUE(match.started());
  for (int i = 0; i < GetParam().steps; ++i) ASSERT_TRUE(match.step());
  ASSERT_TRUE(match.save());
  Image good;
  size_t headerAt = 0;
  {
    SaveGameData data(kGoodSave, SM_Read, SST_ReadFile, SSWM_Binary);
    ASSERT_FALSE(data.failed()) << data.failure();
    good = data.stream()->bytes();
    headerAt = data.headerOffset();
  }
  GameObj::Instance()->ExitGame();
  const size_t listed = SaveObject::s_listSize();

  std::vector<Damage> damages = {
      {"a broken object token",
       [](Image& image) {
         const size_t at = Find(image, "Squadron:" + kLineEnd, ObjectList(image));
         if (at == std::string::npos) return false;
         image[at + 3] = 'X';
         return true;
       },
       "Unknown object Token: SquXdron"},
      {"a bad flag word of a selection",
       [](Image& image) {
         const size_t at = RowAfter(image, "Selection", "m_flags");
         if (at == std::string::npos) return false;
         const uint8_t word[4] = {0x00, 0x00, 0xFF, 0xFF};
         std::memcpy(&image[at], word, 4);
         return true;
       },
       "m_flags"},
  };
  // Records that disagree: each is refused before any object completes itself, and the teardown
  // meets objects that were made and never filled (ships without a type, squadrons of them).
  const std::vector<Damage> records = {
      {"an object numbered twice in the object list",
       [](Image& image) {
         const size_t first = Record(image, ObjectList(image), 0);
         SetNumber(image, Record(image, ObjectList(image), 1) + kRecord.size(), Number(image, first));
         return true;
       },
       "the object list numbers two objects 1"},
      {"an object recorded twice in the object database",
       [](Image& image) {
         const size_t first = Record(image, ObjectDatabase(image), 0);
         SetNumber(image, Record(image, ObjectDatabase(image), 1) + kRecord.size(), Number(image, first));
         return true;
       },
       "the object database holds the object 1 twice"},
      {"a record naming an object of another kind",
       [](Image& image) {
         const size_t first = Record(image, ObjectDatabase(image), 0);
         for (int n = 1;; ++n) {
           const size_t listed = Record(image, ObjectList(image), n);
           if (listed == std::string::npos || listed >= ObjectDatabase(image)) return false;
           if (Kind(image, listed) == Kind(image, first)) continue;
           SetNumber(image, first + kRecord.size(), Number(image, listed));
           return true;
         }
       },
       "the object database names the object"},
      {"the last object without a record",
       [](Image& image) {
         SetNumber(image, DatabaseCount(image), Word(image, DatabaseCount(image)) - 1);
         return true;
       },
       "the object database has no record of an object of type"},
      {"the first ship and every object after it without a record",
       [](Image& image) {
         for (int n = 0;; ++n) {
           const size_t listed = Record(image, ObjectList(image), n);
           if (listed == std::string::npos || listed >= ObjectDatabase(image)) return false;
           if (Kind(image, listed) != "Ship") continue;
           SetNumber(image, DatabaseCount(image), static_cast<uint32_t>(n));
           return true;
         }
       },
       "the object database has no record of an object of type"},
  };
  damages.insert(damages.end(), records.begin(), records.end());
  for (const std::span<const BadValue> table : kBadValueTables) {
    for (const BadValue& bad : table) {
      if (bad.onlyIn != nullptr && std::string(bad.onlyIn) != GetParam().scenario) continue;
      damages.push_back({bad.key,
                         [&bad](Image& image) {
                           const size_t at = ChunkRowAfter(image, bad.chunk, bad.key);
                           if (at == std::string::npos) return false;
                           std::copy(bad.bytes.begin(), bad.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
                           return true;
                         },
                         bad.message});
      damages.back().place = std::string("the chunk ") + bad.chunk + ", key " + bad.key;
    }
  }
  // A range of the object database written over the next bytes, and one byte flipped in the
  // first chunk of each kind of object.
  const size_t database = ObjectDatabase(good);
  ASSERT_NE(database, std::string::npos);
  damages.push_back({"a duplicated range",
                     [database](Image& image) {
                       const size_t from = database + (image.size() - database) / 3;
                       std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from), 64,
                                   image.begin() + static_cast<std::ptrdiff_t>(from + 64));
                       return true;
                     },
                     nullptr});
  for (int row = 0; row < getSizeOfEngineSaveObjectRegistry(); ++row) {
    const std::string kind = SaveObjectRegistryName(row);
    for (int offset : {12, 40}) {
      damages.push_back({nullptr,
                         [kind, database, offset](Image& image) {
                           // an object's record begins with its kind, then its first chunk
                           const std::string head = kind + ":" + kLineEnd + kind + ":";
                           const size_t at = Find(image, head, database);
                           if (at == std::string::npos || at + head.size() + offset >= image.size()) return false;
                           image[at + head.size() + offset] ^= 0x5A;
                           return true;
                         },
                         nullptr});
    }
  }

  int applied = 0;
  for (const Damage& damage : damages) {
    Image image = good;
    if (!damage.apply(image)) {
      // every match's save has a place for every named damage
      EXPECT_EQ(damage.what, nullptr) << damage.what;
      continue;
    }
    ++applied;
    SCOPED_TRACE(damage.what != nullptr ? damage.what : "a flipped byte");
    FixCrc(image, headerAt);
    ASSERT_TRUE(WriteImage(kDamagedSave, image));
    vr2test::ReportCapture reports;
    const int result = GameIO::i()->loadGame(kDamagedSave);
    if (damage.message != nullptr) {
      EXPECT_NE(result, 0);
      EXPECT_TRUE(reports.contains(damage.message));
    }
    if (!damage.place.empty()) {
      EXPECT_TRUE(reports.contains(damage.place)) << damage.place;
    }
    if (result == 0) {
      ASSERT_TRUE(GameObj::IsRunning());
      GameObj::Instance()->ExitGame();
    } else {
      EXPECT_FALSE(GameObj::IsRunning());
      EXPECT_TRUE(reports.contains("not loaded"));
    }
    // nothing the failed load made stays listed
    EXPECT_EQ(SaveObject::s_listSize(), listed);
    ASSERT_EQ(GameIO::i()->loadGame(kGoodSave), 0);
    ASSERT_TRUE(GameObj::IsRunning());
    GameObj::Instance()->ExitGame();
  }
  EXPECT_GT(applied, 10);
  // the match the fixture ends is a good one
  ASSERT_EQ(GameIO::i()->loadGame(kGoodSave), 0);
}

INSTANTIATE_TEST_SUITE_P(Matches, DamagedSaves, ::testing::ValuesIn(kMatches),
                         [](const ::testing::TestParamInfo<Match>& info) { return std::string(info.param.scenario); });

}  // namespace
