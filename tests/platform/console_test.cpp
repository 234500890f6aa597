// The debug console over a fake plug-in loader, and console input into a Lua state.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "base/cmdline.h"
#include "base/tkconsole.h"
#include "platform/conin.h"
#include "platform/console.h"
#include "platform/platimpl.h"
#include "support/console_capture.h"
#include "support/lua_test.h"
#include "support/report_capture.h"

namespace {

// Text output and all other calls are kept apart, so the order within each list can be checked,
// but not the order of a write against an event.
struct ConsoleLog {
  std::vector<std::pair<std::string, std::string>> writes;
  std::vector<std::string> events;
};
// Global because the functions put into the console table capture nothing and have no other way to
// reach a log. SetUp empties it for each test.
ConsoleLog g_log;

// Loads a recording console for every name, filling the table as a plug-in would.
class FakeLibraries : public SharedLibraryInterface {
 public:
  SharedLibraryHandle findSharedLibrary(const char*) override { return nullptr; }
  // The loader itself serves as the handle: it is not null, which counts as success, and nothing
  // has to be freed for it.
  SharedLibraryHandle loadSharedLibrary(const char*) override { return this; }
  bool freeSharedLibrary(SharedLibraryHandle) override { return true; }
  SharedLibraryHandle loadAndSetupSharedLibrary(const char* name, void* table, uint32_t id) override {
    ids.push_back(id);
    names.emplace_back(name);
    // The table arrives untyped and is filled in place, so this cast holds only as long as the
    // debug code passes a DbgConsoleTable.
    auto* console = static_cast<DbgConsoleTable*>(table);
    console->write = [](const char* prefix, const char* text) { g_log.writes.emplace_back(prefix, text); };
    console->keywordAdd = [](const char* word) { g_log.events.push_back(std::string("add ") + word); };
    console->keywordRmv = [](const char* word) { g_log.events.push_back(std::string("rmv ") + word); };
    console->setInputCallback = [](int index, DbgInputCallback) { g_log.events.push_back("input " + std::to_string(index)); };
    console->keypress = [](char key) { g_log.events.push_back(std::string("key ") + key); };
    console->activate = [] { g_log.events.push_back("activate"); };
    return this;
  }
  void* getSharedLibraryFunctionAddress(SharedLibraryHandle, const char*, bool) override { return nullptr; }

  std::vector<uint32_t> ids;
  std::vector<std::string> names;
};

class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    g_log = {};
    const char* argv[] = {"vr2"};
    // Sets a command line without options, so that "-debug" from one test does not carry over into
    // the next.
    CmdLine::Setup(1, argv);
    m_registry.interfaceRegister("SharedLibrary", &m_libraries);
    m_registry.interfaceRegister("SysDialog", SysDialogInterface::i());
    // Handed over last, once both interfaces are registered.
    dbgSetupNamedInterface(&m_registry);
  }
  // Consoles are closed while the fakes are still in place. Index 0 is closed until none is left,
  // which works because the count falls with each call and the remaining consoles move down.
  void TearDown() override {
    while (dbgConsoleCount() > 0) dbgShutdownCallback(0);
    // Puts the process-wide interface back before m_registry is destroyed; otherwise the debug
    // code would keep a pointer to a dead object.
    dbgSetupNamedInterface(NamedInterface::i());
  }

  NamedInterfaceImpl m_registry;
  FakeLibraries m_libraries;
};

TEST_F(ConsoleTest, AtMostEightConsolesOpen) {
  for (int k = 0; k < DBG_MAX_CONSOLES; ++k) EXPECT_TRUE(dbgAddConsole("DCWindow"));
  EXPECT_FALSE(dbgAddConsole("DCWindow"));
  EXPECT_EQ(dbgConsoleCount(), DBG_MAX_CONSOLES);
  // Exactly eight ids: the ninth attempt was refused before the loader was asked for anything.
  EXPECT_EQ(m_libraries.ids, std::vector<uint32_t>(DBG_MAX_CONSOLES, 0xF00DBA11));
  EXPECT_EQ(g_log.events.front(), "input 0");
  EXPECT_EQ(g_log.events.back(), "input 7");
  // Without the option "debug" no console is activated.
  EXPECT_FALSE(dbgConsoleIsActivated());

  // Index 3 closes a console and 42 names none and is ignored, so the count drops by one only, to
  // seven, and one more console fits again.
  dbgShutdownCallback(3);
  dbgShutdownCallback(42);
  EXPECT_EQ(dbgConsoleCount(), DBG_MAX_CONSOLES - 1);
  EXPECT_TRUE(dbgAddConsole("DCWindow"));
}

// The marker ":!" divides a piece into prefix and text and is itself not written. A prefix lasts
// for its own call only, as the second call starts with an empty one.
TEST_F(ConsoleTest, ReportTextIsSplitAtTheMarker) {
  ASSERT_TRUE(dbgAddConsole("DCWindow"));
  const char* located[] = {"file.cpp(12) :! text"};
  consoleWriteArray(located, 1, 0);
  const char* pieces[] = {"plain", "second\n"};
  consoleWriteArray(pieces, 2, 0);
  using Write = std::pair<std::string, std::string>;
  // The first call's text has no line end, so a "\n" is written after it under the same prefix.
  // The second call already ends in "\n" and gets none.
  EXPECT_EQ(g_log.writes, (std::vector<Write>{{"file.cpp(12) ", " text"},
                                               {"file.cpp(12) ", "\n"},
                                               {"", "plain"},
                                               {"", "second\n"}}));

  // A first piece longer than the report buffer is cut, marker and all.
  g_log.writes.clear();
#if defined(__GNUC__) && !defined(__clang__)
  // GCC 12 reads the inlined concatenation of a long string and a literal as copying past the
  // temporary inside libstdc++'s char_traits (a known false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  // The marker stands behind 3000 characters, past the point where the piece is cut, so it is
  // never found and the prefix stays empty.
  const std::string longText = std::string(3000, 'x') + ":!tail";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  const char* longPieces[] = {longText.c_str()};
  consoleWriteArray(longPieces, 1, 0);
  ASSERT_EQ(g_log.writes.size(), 2u);
  // One less than the buffer's size leaves room for the terminating zero. The second write is the
  // added line end.
  EXPECT_EQ(g_log.writes[0], Write("", std::string(DB_REPORT_SIZE - 1, 'x')));
}

TEST_F(ConsoleTest, DebugOptionFeedsTheFirstConsoleWithReports) {
  const char* argv[] = {"vr2", "-debug"};
  // The option has to be set before dbgAddConsole, which looks at it when deciding whether to
  // activate the console and feed it reports.
  CmdLine::Setup(2, argv);
  ASSERT_TRUE(dbgAddConsole("DCWindow"));
  EXPECT_TRUE(dbgConsoleIsActivated());
  EXPECT_EQ(g_log.events.back(), "activate");
  dbTracef("hello console");
  // Taken off so that reports made during TearDown or by later tests do not go to
  // consoleWriteArray.
  dbOutputHandlerRmv(consoleWriteArray);
  EXPECT_EQ(g_log.writes, (std::vector<std::pair<std::string, std::string>>{{"", "hello console"}, {"", "\n"}}));
}

TEST_F(ConsoleTest, KeysAndKeywordsReachTheFirstConsole) {
  // Dropped and not kept for later: no "add ignored" shows up among the events below.
  dbgKeywordAdd("ignored");  // no console yet
  vr2test::ReportCapture reports;
  dbgConsoleEnable("MyConsole");
  dbgShutdownCallback(0);
  // The name given to dbgConsoleEnable outlives the closed console, so the key press can load
  // "MyConsole" a second time. The new console takes slot 0 again, hence two "input 0" events. Key
  // code 109 arrives as '-', and 65 as 'A'.
  dbgConsoleKeypress(109);  // opens the enabled console again, then passes the key
  EXPECT_EQ(m_libraries.names, (std::vector<std::string>{"MyConsole", "MyConsole"}));
  dbgConsoleKeypress(65);
  dbgKeywordAdd("ships");
  dbgKeywordRmv("ships");
  // Each key press is followed by an activation, while keywords are passed on without one.
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"input 0", "input 0", "key -", "activate", "key A", "activate",
                                                     "add ships", "rmv ships"}));
  EXPECT_TRUE(reports.contains("Console added for activation"));
}

TEST(ConsoleWithoutPluginsTest, KeypressOpensNothing) {
  // The process-wide interface replaces the fakes here, so a key that finds no console cannot open
  // one and must not report that it did.
  dbgSetupNamedInterface(NamedInterface::i());
  vr2test::ReportCapture reports;
  dbgConsoleKeypress(192);
  EXPECT_EQ(dbgConsoleCount(), 0);
  EXPECT_FALSE(reports.contains("Console added for activation"));
}

struct RewriteCase {
  const char* line;
  const char* rewritten;
};

TEST(ConsoleInputTest, ShorthandRewrites) {
  // White space at both ends goes first, then the line's form decides: '=' prints, '?' asks for
  // help, '+' and '-' call with 1 and 0, and a bare name gets "()". "fog_2" shows that digits and
  // underscores belong to a name. Other text, such as "f(1)", passes unchanged.
  const RewriteCase cases[] = {
      {"=x", "print(x)"},          {"?move", "help(\"move\")"}, {"+fog", "fog(1)"},
      {"-fog", "fog(0)"},          {"reload", "reload()"},      {"a = 1", "a = 1"},
      {"  \tfog_2\r\n\n", "fog_2()"}, {"=x \t\n", "print(x)"},  {" \n", ""},
      {"f(1)", "f(1)"},
  };
  for (const RewriteCase& c : cases) EXPECT_EQ(coninPreprocess(c.line), c.rewritten) << c.line;
}

TEST(ConsoleInputTest, LinesRunInTheGlobalState) {
  vr2test::ReportCapture reports;
  // True means only that the line was taken, not that it ran: without a script state it is dropped
  // with a trace, and below a line with a syntax error returns true as well.
  EXPECT_TRUE(coninInputCB("=1"));
  EXPECT_TRUE(reports.contains("Console line dropped, no script state: print(1)"));

  LuaConfig state("console");
  ASSERT_TRUE(state.RunString("function fog(on) level = on end", false));
  LuaSetGlobalState(&state);
  ASSERT_TRUE(coninStartup());
  // Goes the whole way from the console's callback to Lua: "+fog\n" becomes "fog(1)", which sets
  // the global level to 1.
  dbgInputCallback(0, "+fog\n");
  EXPECT_EQ(vr2test::globalNumber(state.GetState(), "level"), 1.0);
  // A broken line is traced and changes nothing.
  reports.clear();
  EXPECT_TRUE(coninInputCB("level = = 2"));
  EXPECT_FALSE(reports.lines().empty());
  EXPECT_EQ(vr2test::globalNumber(state.GetState(), "level"), 1.0);

  ASSERT_TRUE(coninShutdown());
  // Had this line still been passed on, fog(0) would have set level to 0; it stays 1 because
  // shutdown cut the connection.
  dbgInputCallback(0, "-fog");
  EXPECT_EQ(vr2test::globalNumber(state.GetState(), "level"), 1.0);
  // The state is a local object, so the global pointer to it has to be cleared before the test
  // returns.
  LuaSetGlobalState(nullptr);
}

// Despite its name the call comes back to its caller, so code following it still runs.
TEST(TkConsoleTest, FatalErrorWritesToTheConsoleAndReturns) {
  vr2test::ConsoleCapture console;
  tkFatalError("Invalid caps queried %d", 12);
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Invalid caps queried 12"});
}

}  // namespace
