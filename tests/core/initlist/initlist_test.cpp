/*
 * Runs a table of twelve fake systems through start-up, shut-down, save and restore, and compares
 * the exact order of calls and the error texts. The row functions are templates on the row number
 * that log into s_calls and look up their result in the flag arrays, so a test sets flags, runs
 * the list and reads the log. The list's count links the calls: start-up and restore begin at it
 * and raise it, and shut-down walks back from it to zero. The up-calls are shared by the whole
 * program, so the fixtures put them back after each test.
 */
#include "core/initlist/initlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/initlist/appseam.h"
#include "core/initlist/upcalls.h"

namespace {

// Rows 0..11 named "R0".."R11"; each records its calls and fails when told to.
constexpr int kRows = 12;
// At file scope, like the flags below, because the rows hold plain function pointers that carry no
// context.
std::vector<std::string> s_calls;
bool s_failUp[kRows];
bool s_failDown[kRows];
const char* const kNames[kRows] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10", "R11"};

template <int N>
bool Up() {
  // Logged before the result is decided, so a failing row still shows up in the call list.
  s_calls.push_back(std::string("up ") + kNames[N]);
  return !s_failUp[N];
}
template <int N>
bool Down() {
  s_calls.push_back(std::string("down ") + kNames[N]);
  return !s_failDown[N];
}

template <int N>
constexpr InitItem Row() {
  // The two null entries are save and restore; the save fixture fills them in for some rows.
  return InitItem{kNames[N], Up<N>, Down<N>, nullptr, nullptr};
}

struct Progress {
  int32_t index;
  int32_t total;
  // A copy of the text, so a record stays valid whatever becomes of the pointer handed to the
  // callback.
  std::wstring name;
  bool operator==(const Progress&) const = default;
};
std::vector<Progress> s_progress;
void RecordProgress(int32_t index, int32_t total, const wchar_t* name) { s_progress.push_back({index, total, name}); }

class InitListTest : public ::testing::Test {
 protected:
  // Also called by hand between the cases of one test. It resets the log and the flags but not the
  // rows or the list, which are members and fresh for each test.
  void SetUp() override {
    s_calls.clear();
    s_progress.clear();
    std::memset(s_failUp, 0, sizeof s_failUp);
    std::memset(s_failDown, 0, sizeof s_failDown);
  }
  void TearDown() override {
    setInitListUpCalls({});
  }

  // One entry more than kRows: the row without a name ends the table, and the runner finds the
  // total for the progress calls from it.
  InitItem m_rows[kRows + 1] = {Row<0>(), Row<1>(), Row<2>(), Row<3>(),  Row<4>(),  Row<5>(),
                                Row<6>(), Row<7>(), Row<8>(), Row<9>(), Row<10>(), Row<11>(),
                                InitItem{nullptr, nullptr, nullptr, nullptr, nullptr}};
  // Points into m_rows and must therefore be declared after it. The leading 0 is the count of
  // started rows.
  InitList m_list{0, m_rows};
};

TEST_F(InitListTest, StartsInOrderAndShutsDownInReverse) {
  m_rows[2].startup = nullptr;  // counts as started; its shut-down still runs
  m_rows[3].shutdown = nullptr;
  EXPECT_EQ(initStartupSystems(m_list, RecordProgress), nullptr);
  EXPECT_EQ(m_list.count, kRows);
  ASSERT_EQ(s_progress.size(), size_t(kRows));
  EXPECT_EQ(s_progress[0], (Progress{0, kRows, L"R0"}));
  EXPECT_EQ(s_progress[11], (Progress{11, kRows, L"R11"}));

  s_calls.clear();
  EXPECT_EQ(initShutdownSystems(m_list), nullptr);
  EXPECT_EQ(m_list.count, 0);
  std::vector<std::string> expected;
  for (int i = kRows - 1; i >= 0; --i) {
    // Row 3 lost its shut-down function, so it is passed over in silence and the walk goes on to
    // row 2.
    if (i != 3) expected.push_back(std::string("down ") + kNames[i]);
  }
  EXPECT_EQ(s_calls, expected);

  // Nothing is started any more: a second shut-down calls nothing.
  s_calls.clear();
  EXPECT_EQ(initShutdownSystems(m_list), nullptr);
  EXPECT_TRUE(s_calls.empty());
}

TEST_F(InitListTest, AFailingRowShutsTheStartedRowsDown) {
  s_failUp[10] = true;
  const char* error = initStartupSystems(m_list, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error, "Error starting up R10. ");
  EXPECT_EQ(m_list.count, 0);
  std::vector<std::string> expected;
  for (int i = 0; i <= 10; ++i) expected.push_back(std::string("up ") + kNames[i]);
  // The failed row itself is not shut down: R10 was tried, but the way back begins at R9. R11 is
  // not reached at all.
  for (int i = 9; i >= 0; --i) expected.push_back(std::string("down ") + kNames[i]);
  EXPECT_EQ(s_calls, expected);
}

TEST_F(InitListTest, ErrorTextsNameEveryFailingRow) {
  struct Case {
    const char* what;
    std::vector<int> failUp;
    std::vector<int> failDown;
    const char* startup;
    const char* shutdown;
  };
  const Case cases[] = {
      {"start-up and shut-down", {6}, {2}, "Error starting up R6. Error shutting down R2", nullptr},
      {"start-up and two shut-downs", {6}, {1, 5}, "Error starting up R6. Error shutting down R5, R1", nullptr},
      // After failed walks: a shut-down of its own carries none of their text.
      {"two shut-downs", {}, {4, 9}, nullptr, "Error shutting down R9, R4"},
  };
  for (const Case& c : cases) {
    // The list needs no reset here: each case ends with a shut-down, which brings the count back
    // to 0.
    SetUp();
    for (int i : c.failUp) s_failUp[i] = true;
    for (int i : c.failDown) s_failDown[i] = true;
    const char* up = initStartupSystems(m_list, nullptr);
    EXPECT_STREQ(up != nullptr ? up : "(none)", c.startup != nullptr ? c.startup : "(none)") << c.what;
    // After a failed start-up the count is already 0, so this call does nothing and returns null.
    // In the last case it walks all twelve rows; a failing shut-down does not stop it, and the
    // names appear in walking order, R9 before R4.
    const char* down = initShutdownSystems(m_list);
    EXPECT_STREQ(down != nullptr ? down : "(none)", c.shutdown != nullptr ? c.shutdown : "(none)") << c.what;
  }
}

TEST_F(InitListTest, StartUpResumesFromTheCount) {
  m_list.count = 9;
  EXPECT_EQ(initStartupSystems(m_list, nullptr), nullptr);
  EXPECT_EQ(s_calls, (std::vector<std::string>{"up R9", "up R10", "up R11"}));
  s_calls.clear();
  // A shut-down walks back over every row the count covers.
  initShutdownSystems(m_list);
  // All twelve rows, although only three were started here: the count alone decides, so the rows 0
  // to 8 that it claimed are shut down as well.
  EXPECT_EQ(s_calls.size(), size_t(kRows));
}

TEST_F(InitListTest, MultiplayerStartUpEndsWithTwoProgressCalls) {
  InitListUpCalls calls;
  // Gives a text for one id only, so finding "Waiting" in the progress calls shows that this id
  // was asked for.
  calls.locText = [](int32_t id) { return id == 1209 ? std::wstring(L"Waiting") : std::wstring(); };
  for (int32_t rubric : {0, 1, 2, 3}) {
    // Static so that the lambda below can read it without a capture, which would keep it from
    // becoming a plain function pointer.
    static int32_t s_rubric;
    s_rubric = rubric;
    calls.gameRubric = [] { return s_rubric; };
    setInitListUpCalls(calls);
    s_progress.clear();
    // Leaves just the last row to start, so a single ordinary progress call comes before the two
    // extra ones.
    m_list.count = kRows - 1;
    EXPECT_EQ(initStartupSystems(m_list, RecordProgress), nullptr);
    std::vector<Progress> expected{{kRows - 1, kRows, L"R11"}};
    if (rubric == 3) expected.insert(expected.end(), 2, Progress{100, 100, L"Waiting"});
    EXPECT_EQ(s_progress, expected) << rubric;
  }
}

TEST_F(InitListTest, LongNamesAreCutToTheErrorBuffer) {
  const std::string longName(600, 'n');
  m_rows[1].name = longName.c_str();
  // The failing shut-down of R0 adds its text when the buffer is already full. The length must
  // still be one less than the size, with room for the terminator.
  s_failDown[0] = true;
  s_failUp[1] = true;
  const char* error = initStartupSystems(m_list, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::strlen(error), size_t(INIT_ERROR_SIZE - 1));
  EXPECT_EQ(std::string(error).substr(0, 18), "Error starting up ");
}

// Save and restore functions that record their calls; the save data is only passed through.
bool s_failSave[kRows];
bool s_failRestore[kRows];
// An address to compare with and nothing more: the functions here never look behind it, so its
// real type does not matter.
SaveGameData* const kData = reinterpret_cast<SaveGameData*>(&s_calls);
template <int N>
bool Save(SaveGameData* data, SaveType type) {
  s_calls.push_back(std::string("save ") + kNames[N] + (data == kData ? "" : " (other data)") + " " +
                    std::to_string(static_cast<int>(type)));
  return !s_failSave[N];
}
template <int N>
bool Restore(SaveGameData* data) {
  s_calls.push_back(std::string("restore ") + kNames[N] + (data == kData ? "" : " (other data)"));
  return !s_failRestore[N];
}
void RecordPostRestore(SaveGameData* data) { s_calls.push_back(data == kData ? "post" : "post (other data)"); }

class InitListSaveTest : public InitListTest {
 protected:
  // Covers the combinations: row 1 can save and restore, row 3 only save and row 4 only restore.
  // The base SetUp comes first, as it clears the log and the other flags.
  void SetUp() override {
    InitListTest::SetUp();
    std::memset(s_failSave, 0, sizeof s_failSave);
    std::memset(s_failRestore, 0, sizeof s_failRestore);
    m_rows[1].save = Save<1>;
    m_rows[1].restore = Restore<1>;
    m_rows[3].save = Save<3>;
    m_rows[4].restore = Restore<4>;
    InitListUpCalls calls;
    calls.saveablesPostRestore = &RecordPostRestore;
    setInitListUpCalls(calls);
  }
  void TearDown() override {
    setInitListUpCalls({});
    InitListTest::TearDown();
  }
};

TEST_F(InitListSaveTest, SaveCallsEveryRowWithASaveFunctionAndStopsAtAFailure) {
  const auto type = static_cast<SaveType>(1);
  EXPECT_EQ(initSaveSystems(m_list, kData, type), nullptr);
  EXPECT_EQ(s_calls, (std::vector<std::string>{"save R1 1", "save R3 1"}));
  EXPECT_EQ(m_list.count, 0);  // saving neither needs nor moves the count

  s_calls.clear();
  s_failSave[1] = true;
  const char* error = initSaveSystems(m_list, kData, type);
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error, "Problem Saving the game (module: R1)");
  // R3 is missing because the walk ends at the first failure. Nothing is undone and no row is shut
  // down.
  EXPECT_EQ(s_calls, (std::vector<std::string>{"save R1 1"}));
}

TEST_F(InitListSaveTest, RestoreRestoresOrStartsEachRow) {
  // No multiplayer progress calls end a restore, whatever the rubric.
  InitListUpCalls calls = initListUpCalls();
  // The value that adds two progress calls to a plain start-up, so their absence below belongs to
  // the restore.
  calls.gameRubric = [] { return int32_t{3}; };
  setInitListUpCalls(calls);
  EXPECT_EQ(initRestoreSystems(m_list, kData, RecordProgress), nullptr);
  ASSERT_GE(s_calls.size(), size_t(7));
  // A row with a restore function gets that instead of its start-up, followed by the post-restore
  // call. Row 3 can save but not restore, so it is started.
  EXPECT_EQ(std::vector<std::string>(s_calls.begin(), s_calls.begin() + 7),
            (std::vector<std::string>{"up R0", "restore R1", "post", "up R2", "up R3", "restore R4", "post"}));
  EXPECT_EQ(m_list.count, kRows);
  ASSERT_EQ(s_progress.size(), size_t(kRows));

  initShutdownSystems(m_list);
  s_calls.clear();
  s_failRestore[4] = true;
  const char* error = initRestoreSystems(m_list, kData, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error, "Error starting up R4. ");
  // The post-restore call follows R4 even though its restore failed. R4 is then treated like a
  // failed start-up: it is left out of the way back, which begins at R3.
  EXPECT_EQ(s_calls, (std::vector<std::string>{"up R0", "restore R1", "post", "up R2", "up R3", "restore R4", "post",
                                               "down R3", "down R2", "down R1", "down R0"}));
  EXPECT_EQ(m_list.count, 0);
}

// A failing row may give its reason, which follows the runner's text; the next row starts
// without one.
TEST_F(InitListTest, AFailingRowsReasonFollowsTheErrorText) {
  m_rows[2].startup = [] {
    // Goes in between the start-up and the shut-down text as it is, so it brings its own closing
    // full stop and blank.
    initSetFailureReason("data:broken.lua: syntax error. ");
    return false;
  };
  s_failDown[0] = true;
  EXPECT_STREQ(initStartupSystems(m_list, nullptr),
               "Error starting up R2. data:broken.lua: syntax error. Error shutting down R0");

  // The failed run brought the count back to 0, so the next one starts at R0 and passes this row
  // again. It sets a reason but succeeds; the reason must be dropped before R3 fails, or it would
  // appear in R3's text.
  m_rows[2].startup = [] {
    initSetFailureReason("not failing after all");
    return true;
  };
  s_failUp[3] = true;
  EXPECT_STREQ(initStartupSystems(m_list, nullptr), "Error starting up R3. Error shutting down R0");
}

}  // namespace
