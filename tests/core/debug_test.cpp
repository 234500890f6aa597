/*
 * Sends traces, warnings and fatal reports through the debug functions and checks who receives
 * them and in what form. Reports go to a table of handlers, watched through ReportCapture, while
 * ConsoleCapture shows what is printed. The handler table, the warning id and the two switches are
 * global to the process, so a test that changes them must put them back. Fatal reports end the
 * process, so they run in death tests and are judged by stderr and exit status.
 */
#include "core/debug.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/console_capture.h"
#include "support/report_capture.h"

namespace {


// Handlers are plain function pointers with no user argument, so they can only log into a global.
// The test that reads it clears it first.
std::vector<std::string> g_order;
void firstHandler(const char**, unsigned long, unsigned long) { g_order.push_back("first"); }
void secondHandler(const char**, unsigned long, unsigned long) { g_order.push_back("second"); }

TEST(DebugReports, TraceIsTrimmedAndReachesHandlersOnly) {
  vr2test::ConsoleCapture console;
  vr2test::ReportCapture capture;
  dbTracef("value %d\r\n  ", 7);
  dbTracef("\n");
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0], "value 7");
  EXPECT_EQ(capture.lines()[1], "\n");  // the first character is never removed
  EXPECT_TRUE(console.lines().empty());
}

TEST(DebugReports, HandlersAreCalledInSlotOrder) {
  g_order.clear();
  ASSERT_TRUE(dbOutputHandlerAdd(firstHandler));
  ASSERT_TRUE(dbOutputHandlerAdd(secondHandler));
  dbTracef("x");
  EXPECT_TRUE(dbOutputHandlerRmv(firstHandler));
  EXPECT_TRUE(dbOutputHandlerRmv(secondHandler));
  // One registration allows one removal, so a second attempt finds nothing.
  EXPECT_FALSE(dbOutputHandlerRmv(secondHandler));
  EXPECT_EQ(g_order, (std::vector<std::string>{"first", "second"}));
}

TEST(DebugReports, HandlerTableHoldsTen) {
  // Adding the same handler again takes another slot instead of being merged, which is how one
  // function fills the table. Removal likewise frees one slot per call, so the second loop must
  // run as often as the first.
  for (int i = 0; i < DB_MAX_OUTPUT_HANDLERS; ++i) ASSERT_TRUE(dbOutputHandlerAdd(firstHandler));
  EXPECT_FALSE(dbOutputHandlerAdd(secondHandler));
  for (int i = 0; i < DB_MAX_OUTPUT_HANDLERS; ++i) ASSERT_TRUE(dbOutputHandlerRmv(firstHandler));
}

TEST(DebugReports, WarningConsoleFilter) {
  // login: the login name dbSetWarningID derives the user's id from (kGiven: the id is set
  // directly, kNoLogin: "USERNAME" is not set).
  static constexpr const char* kGiven = nullptr;
  static constexpr const char* kNoLogin = "";
  // One row of settings and the expected console result. Warnings with id 0 or 1 pass whatever the
  // user's id is, while a group id such as DB_WARNING_ID_DESG passes only for a user with that id.
  // The login comes last and has a default so that rows which set the id directly can omit it.
  struct Case {
    unsigned long id;
    uint32_t userId;
    bool useTracef;
    bool silent;
    bool onConsole;
    const char* login = kGiven;
  } cases[] = {
      {1, 0, false, false, true},
      {0, 0, false, false, true},
      {DB_WARNING_ID_DESG, 0, false, false, false},
      {DB_WARNING_ID_DESG, DB_WARNING_ID_DESG, false, false, true},
      {DB_WARNING_ID_ARTS, DB_WARNING_ID_DESG, false, false, false},
      {1, 0, true, false, false},  // "noWarnings"
      {1, 0, false, true, false},
      {DB_WARNING_ID_DESG, 0, false, false, true, "LevelDesign"},  // letter case does not count
      {DB_WARNING_ID_ARTS, 0, false, false, false, "LevelDesign"},
      {DB_WARNING_ID_ARTS, 0, false, false, true, "artist"},
      {DB_WARNING_ID_DESG, 0, false, false, false, "artist"},
      {DB_WARNING_ID_DESG, 0, false, false, false, "stranger"},
      {1, 0, false, false, true, "stranger"},
      {DB_WARNING_ID_ARTS, 0, false, false, false, kNoLogin},
      {1, 0, false, false, true, kNoLogin},
  };
  const char* saved = std::getenv("USERNAME");
  // The value is copied because setenv and unsetenv may invalidate the pointer that getenv
  // returned.
  const std::string savedLogin = saved ? saved : "";
  for (const Case& c : cases) {
    vr2test::ConsoleCapture console;
    vr2test::ReportCapture capture;
    // Set before the login is looked at, so that no id from an earlier row can leak into this one.
    g_warningID = c.userId;
    // The null test must come first, since the next line reads the first character of the login.
    if (c.login != kGiven) {
      if (c.login[0] != '\0') {
        setenv("USERNAME", c.login, 1);
      } else {
        unsetenv("USERNAME");
      }
      dbSetWarningID();
    }
    dbSetWarningToTracefAux(c.useTracef);
    dbSilentErrors(c.silent);
    dbWarningf(c.id, "warning %lu", c.id);
    const std::string login = c.login ? c.login : "<given>";
    // The filter and both switches affect the console only; handlers get the report in every row.
    EXPECT_EQ(capture.lines().size(), 1u) << c.id;
    EXPECT_EQ(!console.lines().empty(), c.onConsole) << c.id << " " << c.userId << " " << login;
  }
  if (saved) {
    setenv("USERNAME", savedLogin.c_str(), 1);
  } else {
    unsetenv("USERNAME");
  }
  // Later tests in this process would otherwise inherit the last row's id and switches.
  g_warningID = 0;
  dbSetWarningToTracefAux(false);
  dbSilentErrors(false);
}

TEST(DebugReports, ExprFormsReportOnlyWhenFalse) {
  vr2test::ReportCapture capture;
  dbTracefExpr(true, "never");
  dbWarningfExpr(true, 1, "never");
  EXPECT_TRUE(capture.lines().empty());
  // The argument itself contains "%d". It must come out unchanged, which shows that the finished
  // text is not formatted a second time.
  dbTracefExpr(false, "%s", "100%d done");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0], "100%d done");
}

TEST(DebugReports, LongReportsAreCut) {
  vr2test::ReportCapture capture;
  std::string longText(3000, 'a');
  dbTracef("%s", longText.c_str());
  ASSERT_EQ(capture.lines().size(), 1u);
  // One character of DB_REPORT_SIZE is left for the terminator.
  EXPECT_EQ(capture.lines()[0].size(), static_cast<size_t>(DB_REPORT_SIZE - 1));
}

TEST(DebugReports, ModuleName) {
  struct Case {
    const char* path;
    // The folder is dropped and the rest put in lower case. A three-letter extension loses its
    // last letter, so "a.b.CPP" gives "a.b.cp", while "foo.h" stays whole.
    const char* module;
  } cases[] = {
      {"WinMain.cpp", "winmain.cp"},
      {"src\\Core\\Foo.h", "foo.h"},
      {"NoDotHere", "nodothere"},
      {"a.b.CPP", "a.b.cp"},
  };
  for (const Case& c : cases) {
    char out[64];
    dbModuleName(out, c.path);
    EXPECT_STREQ(out, c.module) << c.path;
  }
}

TEST(DebugReports, ConvertAddressOfZeroFails) {
  // The old content proves that a failed call still writes an empty string to the buffer.
  char out[256] = "junk";
  EXPECT_FALSE(dbConvertAddress(0, out, sizeof out));
  EXPECT_STREQ(out, "");
}

// A fatal report hands the handlers exactly four lines, echoes the message, and ends
// the process with a non-zero status.
void fatalWithHandlers() {
  static std::vector<std::string> seen;
  // The lines are joined with "|" and printed to stderr, because a death test's parent process
  // sees only the child's stderr and exit status.
  dbOutputHandlerAdd([](const char** lines, unsigned long count, unsigned long) {
    std::string all;
    for (unsigned long i = 0; i < count; ++i) all += std::string(lines[i]) + "|";
    std::fprintf(stderr, "HANDLER:%s\n", all.c_str());
  });
  // dbFatalfAux is called directly here, so the position it reports is set by hand. It appears in
  // the third line as "winmain/158".
  g_dbFilename = "WinMain.cpp";
  g_dbLineNum = 158;
  dbFatalfAux("Could not create an instance of the AppObj\n");
}

TEST(DebugReportsDeathTest, FatalReportLinesAndStatus) {
  // The bars are escaped because a bare "|" means alternation in a regular expression. The handler
  // is added in the child process, so the parent's table stays as it was.
  EXPECT_EXIT(fatalWithHandlers(), testing::ExitedWithCode(DB_FATAL_EXIT_STATUS),
              "HANDLER:Could not create an instance of the AppObj\\|-- FATAL EXIT --\\|winmain/158:!\\|"
              "--stack trace--\\|");
}

TEST(DebugReportsDeathTest, FatalMacroRecordsPosition) {
  EXPECT_EXIT(dbFatalf("boom %d", 1), testing::ExitedWithCode(DB_FATAL_EXIT_STATUS), "boom 1");
}

}  // namespace
