/*
 * Checks how the event bus delivers events and which event records can produce a text. Recorder
 * listeners append their tag and the event's type number to one shared string, so a single
 * comparison shows who heard what and in which order. The Bus fixture starts the bus before each
 * test and shuts it down afterwards. The records test needs no bus: it writes a small text table
 * to a temporary directory, loads it through the localizer and calls GetString on the records
 * directly.
 */
#include "game/players/gameevents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/localizer.h"
#include "game/players/gameeventsys.h"
#include "support/temp_dir.h"

namespace {

// Records what it hears, by its tag, into a shared log.
struct Recorder final : GameEventSys::Listener {
  Recorder(char tag, std::string* log) : m_tag(tag), m_log(log) {}
  void OnEvent(const GameEvent& event) override {
    *m_log += m_tag;
    *m_log += std::to_string(event.m_type);
    // Runs after the log entry is written, so whatever a callback publishes shows up behind the
    // entry of the event that caused it.
    if (onEvent) onEvent(event);
  }
  char m_tag;
  std::string* m_log;
  std::function<void(const GameEvent&)> onEvent;
};

class Bus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GameEventSys::Initialize());
    bus = GameEventSys::Instance();
    ASSERT_NE(bus, nullptr);
  }
  // The recorders are locals of the test body and are already destroyed here, so nothing may be
  // published before the bus goes down.
  void TearDown() override { GameEventSys::Shutdown(); }
  // The argument ends up in the event's m_kind, not in m_type: each event sent this way is logged
  // as 34.
  void publish(int32_t type) { bus->PublishEvent(GameEvent_CloudEvent(nullptr, nullptr, type)); }

  GameEventSys* bus = nullptr;
  std::string log;
};

TEST_F(Bus, ListenersHearEveryEventInRegistrationOrder) {
  publish(1);
  EXPECT_EQ(log, "") << "no listener: nothing happens";
  Recorder a('A', &log), b('B', &log);
  bus->RegisterClient(&a);
  bus->RegisterClient(&b);
  bus->PublishEvent(GameEvent_PlayerKilled(nullptr));
  bus->PublishEvent(NDGameEvent_RenderModel("x"));
  // The killed event logs as 8 and the render model event as 42. Both listeners hear the first
  // event before either hears the second.
  EXPECT_EQ(log, "A8B8A42B42");

  log.clear();
  // A repeated registration is appended, not merged, which makes the list A, B, A. Each one needs
  // its own UnregisterClient call, and that call takes out the earliest entry.
  bus->RegisterClient(&a);
  bus->PublishEvent(GameEvent_PlayerKilled(nullptr));
  EXPECT_EQ(log, "A8B8A8") << "registered twice, heard twice";
  bus->UnregisterClient(&a);
  log.clear();
  bus->PublishEvent(GameEvent_PlayerKilled(nullptr));
  EXPECT_EQ(log, "B8A8") << "one registration undone, the first one";
  EXPECT_TRUE(bus->IsClientRegistered(&a));
  bus->UnregisterClient(&a);
  EXPECT_FALSE(bus->IsClientRegistered(&a));
  bus->UnregisterClient(&a);  // not registered: nothing changes
  EXPECT_TRUE(bus->IsClientRegistered(&b));
}

TEST_F(Bus, ChangesFromInsideAPublicationApplyAfterIt) {
  Recorder a('A', &log), b('B', &log), c('C', &log);
  bus->RegisterClient(&a);
  bus->RegisterClient(&b);
  a.onEvent = [&](const GameEvent& event) {
    // Stops the recursion: the nested event of kind 2 comes back to this same callback and must
    // not publish again. The cast is valid because this test publishes nothing but cloud events.
    if (static_cast<const GameEvent_CloudEvent&>(event).m_kind != 1) return;
    bus->UnregisterClient(&b);
    bus->RegisterClient(&c);
    // The query already answers with the pending changes, although the walk in progress still uses
    // the old list.
    EXPECT_FALSE(bus->IsClientRegistered(&b));
    EXPECT_TRUE(bus->IsClientRegistered(&c));
    // A nested publication reaches the listeners of the outer one.
    bus->PublishEvent(GameEvent_CloudEvent(nullptr, nullptr, 2));
  };
  publish(1);
  // A logs the outer event and publishes the nested one, which reaches A and B. Only then does the
  // outer walk go on to B. B is still heard after its removal, and C is not heard until the next
  // publication.
  EXPECT_EQ(log, "A34A34B34B34") << "the outer walk is unchanged";
  log.clear();
  publish(3);
  EXPECT_EQ(log, "A34C34");
}

TEST(GameEventRecords, TextsOnlyWhereTheTypeAndKindHaveOne) {
  vr2test::TempDir dir;
  ASSERT_TRUE(FilePath::AddAlias("locale", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  // The table holds just the ids 5600 to 5611, the ones the cases below expect.
  std::string dat = "filerange 5600 5699\r\nrangestart 5600 5611\r\n";
  for (int id = 5600; id <= 5611; ++id) dat += std::to_string(id) + " Text " + std::to_string(id) + "\r\n";
  dat += "rangeend\r\n";
  dir.write("events.dat", dat);
  Localizer::Initialize();
  ASSERT_TRUE(Localizer::TxtLoad("locale:events.dat"));

  struct Case {
    const GameEvent* event;
    int id;  // 0: no text
  };
  // The last constructor argument is the kind, and it decides whether there is a text: a
  // collection of kind 2 has one and a collection of kind 1 has none.
  const GameEvent_ResourceCollection delivered(nullptr, nullptr, 1), started(nullptr, nullptr, 2);
  const GameEvent_BuildUnitComplete built(nullptr, nullptr, nullptr, 0);
  const GameEvent_BuildSubSystemComplete subBuilt(nullptr, nullptr, nullptr);
  const GameEvent_Research researchStarted(nullptr, nullptr, 0), researched(nullptr, nullptr, 2);
  const GameEvent_PlayerKilled killed(nullptr);
  const GameEvent_ShipRemoved shotDown(nullptr, nullptr, 0, 1), retired(nullptr, nullptr, 0, 4);
  const GameEvent_Combat combat5(nullptr, nullptr, nullptr, 5), combat4(nullptr, nullptr, nullptr, 4);
  const GameEvent_PlayerAlliance formed(nullptr, nullptr, 1, 0), broken(nullptr, nullptr, 2, 0),
      transfer(nullptr, nullptr, 3, 10);
  const NDGameEvent_Objectives added(nullptr, 0, nullptr), done(nullptr, 1, nullptr), failed(nullptr, 2, nullptr),
      odd(nullptr, 3, nullptr);
  const GameEvent_CloakingStatusChange cloak(nullptr, 0, nullptr);
  const Case cases[] = {
      {&delivered, 0}, {&started, 5606},  {&built, 5600},    {&subBuilt, 5601}, {&researchStarted, 0},
      {&researched, 5602}, {&killed, 5603}, {&shotDown, 5604}, {&retired, 0},   {&combat5, 5605},
      {&combat4, 0},   {&formed, 5607},   {&broken, 5608},   {&transfer, 0},    {&added, 5609},
      {&done, 5610},   {&failed, 5611},   {&odd, 0},         {&cloak, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event->m_type);
    wchar_t text[64] = L"untouched";
    EXPECT_EQ(c.event->GetString(text, 64), c.id != 0);
    if (c.id != 0) {
      EXPECT_EQ(std::wstring(text), L"Text " + std::to_wstring(c.id));
    }
  }
  // Four wide characters leave room for three letters and the terminator. Cutting the text still
  // counts as success.
  wchar_t small[4];
  ASSERT_TRUE(built.GetString(small, 4));
  EXPECT_EQ(std::wstring(small), L"Tex") << "cut to the caller's capacity";
  EXPECT_EQ(killed.m_player, nullptr);
  EXPECT_EQ(killed.m_type, GE_PlayerKilled);

  Localizer::Shutdown();
  FilePath::RemoveAllAliases();
}

}  // namespace
