/*
 * Checks that Lua globals and tables are saved as Lua source which loads again with the same
 * values. A save runs as StartSave, then SaveVar or SaveAll, then EndSave, and writes either to a
 * stream given by the caller or to a path whose file is replaced at the end. The tests compare the
 * exact text, run it in a second state, and see what happens with full disks, tables that hold
 * themselves and nesting too deep to load. The helpers use a new state for each script, so no
 * globals carry over between cases.
 */
#include "lua/luasave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/ramstream.h"
#include "support/file_size_limit.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// A stream that takes the first limit bytes and refuses the rest.
class ShortStream : public RamStream {
 public:
  explicit ShortStream(unsigned long limit) : m_limit(limit) { Open(16); }
  unsigned long Write(const void* src, unsigned long len) override {
    // A write that would cross the limit is refused whole: with a limit of 4, three bytes at
    // position 2 give 5 and nothing is written, while two bytes still fit.
    if (GetPos() + len > m_limit) return 0;
    return RamStream::Write(src, len);
  }

 private:
  unsigned long m_limit;
};

class LuaSaveTest : public ::testing::Test {
 protected:
  // The text that saving writes, with CR LF line ends.
  static std::string Text(RamStream& stream) {
    // The length comes from the stream, not from a terminator, since the buffer is raw bytes.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetLen());
  }

  // Runs script in a fresh state and returns what SaveAll(indent, sorted) writes.
  static std::string SaveAllOf(const char* script, bool indent, bool sorted) {
    LuaConfig config("save");
    // EXPECT and not ASSERT, because GoogleTest's fatal checks can only be used in functions that
    // return void.
    EXPECT_TRUE(config.RunString(script, false)) << script;
    RamStream stream;
    stream.Open(16);
    EXPECT_TRUE(config.StartSave(&stream));
    EXPECT_TRUE(config.SaveAll(indent, sorted));
    EXPECT_TRUE(config.EndSave());
    return Text(stream);
  }

  // What SaveVar writes for the global name after running script.
  static std::string SaveVarOf(const char* script, const char* name, bool indent = true) {
    LuaConfig config("save");
    EXPECT_TRUE(config.RunString(script, false)) << script;
    RamStream stream;
    stream.Open(16);
    EXPECT_TRUE(config.StartSave(&stream));
    // The result is not checked here; the callers compare the text, which shows a failed save as
    // well.
    config.SaveVar(name, 0, indent, false);
    config.EndSave();
    return Text(stream);
  }
};

TEST_F(LuaSaveTest, GlobalsAreWrittenAsStatementsFollowedByAnEmptyLine) {
  // Without sorting, the order of the globals follows Lua's table, so both orders are right.
  std::string text = SaveAllOf("a = 1; b = 'x'", true, false);
  EXPECT_TRUE(text == "a = 1\r\nb = \"x\"\r\n\r\n" || text == "b = \"x\"\r\na = 1\r\n\r\n") << text;
  // The sorted form indents the globals one level, each with a comma.
  EXPECT_EQ(SaveAllOf("b = 'x'; a = 1", true, true), "  a = 1,\r\n  b = \"x\",\r\n\r\n");
}

TEST_F(LuaSaveTest, TablesKeepTheirExactText) {
  // Elements numbered from 1 without a gap are written without keys; a gap, as in {[1] = 10, [3] =
  // 20}, brings the keys back. Fractions get five decimals and whole numbers none, even 1e20. A
  // text with a quote goes into double brackets.
  const struct {
    const char* script;
    std::string expected;
  } cases[] = {
      {"t = {10, 20}", "t = {\r\n  10,\r\n  20,\r\n}\r\n"},
      {"t = {[1] = 10, [3] = 20}", "t = {\r\n  [1] = 10,\r\n  [3] = 20,\r\n}\r\n"},
      {"t = {u = {1}}", "t = {\r\n  u = {\r\n    1,\r\n  },\r\n}\r\n"},
      {"t = {}", "t = {\r\n}\r\n"},
      {"t = {0.5, 2, -3, 1e20, 0.1}",
       "t = {\r\n  0.50000,\r\n  2,\r\n  -3,\r\n  100000000000000000000,\r\n  0.10000,\r\n}\r\n"},
      {"t = {'a\"b', 'plain'}", "t = {\r\n  [[a\"b]],\r\n  \"plain\",\r\n}\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(SaveVarOf(c.script, "t"), c.expected) << c.script;
  // Without indentation only the leading spaces go; the line ends and commas stay.
  EXPECT_EQ(SaveVarOf("t = {u = {1}}", "t", false), "t = {\r\nu = {\r\n1,\r\n},\r\n}\r\n");
}

TEST_F(LuaSaveTest, ValuesThatWouldNotReadBackAreWrittenSoThatTheyDo) {
  // Each row would lose something in the usual form. With five decimals 1e-7 would become 0.00000,
  // and 1/3 would lose digits. Double brackets would end too early on a text that contains ]] or
  // ends in ], so such texts are quoted with escapes. Keys that are reserved words, start with a
  // digit or contain a space need brackets. A table that mixes positions and names writes all its
  // keys.
  const struct {
    const char* script;
    std::string expected;
  } cases[] = {
      {"t = 1e-7", "t = 1e-07\r\n"},
      {"t = 1/3", "t = 0.3333333333333333\r\n"},
      {"t = 1/0", "t = 1/0\r\n"},
      {"t = 'line\\nfeed'", "t = \"line\\nfeed\"\r\n"},
      {"t = 'a]]b\"'", "t = \"a]]b\\\"\"\r\n"},
      {"t = 'a\"]'", "t = \"a\\\"]\"\r\n"},
      {"t = 'nul\\0byte'", "t = \"nul\\000byte\"\r\n"},
      {"t = {['my key'] = 1}", "t = {\r\n  [\"my key\"] = 1,\r\n}\r\n"},
      {"t = {['end'] = 1}", "t = {\r\n  [\"end\"] = 1,\r\n}\r\n"},
      {"t = {['3x'] = 1}", "t = {\r\n  [\"3x\"] = 1,\r\n}\r\n"},
      {"t = {1, 2; x = 3}", "t = {\r\n  [1] = 1,\r\n  [2] = 2,\r\n  x = 3,\r\n}\r\n"},
      {"t = {[-1] = 1, [0.5] = 2}", "t = {\r\n  [-1] = 1,\r\n  [0.50000] = 2,\r\n}\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(SaveVarOf(c.script, "t"), c.expected) << c.script;
}

TEST_F(LuaSaveTest, TheSkipListAppliesAtEveryLevel) {
  // The same names stand at the top of t and inside inner, so a filter that works on one level
  // only would fail here. PI is skipped when it is a number and kept when it is a text, and
  // functions are left out wherever they stand.
  std::string text = SaveAllOf(
      "t = {_VERSION = 'v', PI = 3, _LIBReg_x = 1, _tagTable = {}, _LuaConfig = 's', keep = 1,"
      "     inner = {PI = 1, _LIBReg_y = 2, kept = 'PI'}, f = print}; PIText = 'PI'; PI = 'text'; g = print",
      false, true);
  EXPECT_EQ(text.find("_VERSION"), std::string::npos) << text;
  EXPECT_EQ(text.find("_LIBReg_"), std::string::npos) << text;
  EXPECT_EQ(text.find("_tagTable"), std::string::npos) << text;
  EXPECT_EQ(text.find("_LuaConfig"), std::string::npos) << text;
  EXPECT_EQ(text.find("print"), std::string::npos) << text;
  EXPECT_NE(text.find("PI = \"text\""), std::string::npos) << text;  // a string PI is no skip
  EXPECT_NE(text.find("kept = \"PI\""), std::string::npos) << text;
  EXPECT_NE(text.find("keep = 1"), std::string::npos) << text;
  // The number inside inner; the 3 checked next stands one level higher.
  EXPECT_EQ(text.find("PI = 1"), std::string::npos) << text;
  EXPECT_EQ(text.find("PI = 3"), std::string::npos) << text;
}

TEST_F(LuaSaveTest, IndentationStopsGrowingAt254Spaces) {
  std::string script = "t = ";
  // At two spaces a level, the value inside 130 tables would need 260 spaces, which is beyond the
  // limit.
  for (int i = 0; i < 130; ++i) script += "{";
  script += "1";
  for (int i = 0; i < 130; ++i) script += "}";
  std::string text = SaveVarOf(script.c_str(), "t");
#if defined(__GNUC__) && !defined(__clang__)
  // GCC 12 reads the inlined concatenation of a long string and a literal as copying past
  // the temporary inside libstdc++'s char_traits (known false positives).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  // This search alone would also match a longer run of spaces; together with the search for 255
  // below it proves exactly 254.
  EXPECT_NE(text.find(std::string(254, ' ') + "1,\r\n"), std::string::npos);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  EXPECT_EQ(text.find(std::string(255, ' ')), std::string::npos);
}

TEST_F(LuaSaveTest, SavesOpenOnceAndReportFailedWrites) {
  LuaConfig config("save");
  RamStream first;
  first.Open(16);
  RamStream second;
  second.Open(16);
  // Nothing has been started, so there is no save to write to or to end.
  EXPECT_FALSE(config.SaveAll(false, false));
  EXPECT_FALSE(config.EndSave());
  // The cast picks the overload for streams; a bare nullptr would fit the one for paths too.
  EXPECT_FALSE(config.StartSave(static_cast<ByteStream*>(nullptr)));
  ASSERT_TRUE(config.StartSave(&first));
  // The refused start leaves the running save alone: the text below arrives in first, and second
  // stays empty.
  EXPECT_FALSE(config.StartSave(&second));
  ASSERT_TRUE(config.RunString("a = 1", false));
  EXPECT_TRUE(config.SaveVar("a", 0, false, false));
  // An empty name and a function are refused without writing anything and without spoiling the
  // save, which still ends with success.
  EXPECT_FALSE(config.SaveVar("", 0, false, false));
  EXPECT_FALSE(config.SaveVar("print", 0, false, false));
  EXPECT_TRUE(config.EndSave());
  EXPECT_EQ(Text(first), "a = 1\r\n");
  EXPECT_EQ(second.GetLen(), 0u);

  // Four bytes cannot hold even "a = 1", so the save must run into the refusal.
  ShortStream full(4);
  full.SetStreamName("full.lua");
  ASSERT_TRUE(config.StartSave(&full));
  // Set up before the failing call, so that the report naming the stream is caught.
  vr2test::ReportCapture capture;
  EXPECT_FALSE(config.SaveAll(false, false));
  EXPECT_TRUE(capture.contains("full.lua"));
  // full is declared after config and is destroyed first, so the save has to let go of it here.
  config.EndSave();
}

// The alias "player" over a folder holding an old profile.
class LuaSaveFileTest : public LuaSaveTest {
 protected:
  void SetUp() override {
    dir.write("profile.lua", "level = 1\r\n");
    // Aliases are shared by the whole program, so those of earlier tests are removed before
    // "player" is defined.
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("player", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  }
  // Runs before dir is destroyed, so no alias is left pointing to a deleted folder.
  void TearDown() override { FilePath::RemoveAllAliases(); }

  vr2test::TempDir dir;
};

TEST_F(LuaSaveFileTest, StartSaveWithAPathReplacesTheFileAtTheEnd) {
  LuaConfig config("save");
  ASSERT_TRUE(config.RunString("level = 3", false));
  // An unknown alias fails without leaving a save open, otherwise the next StartSave would be
  // refused.
  EXPECT_FALSE(config.StartSave("nosuch:x.lua"));
  ASSERT_TRUE(config.StartSave("player:profile.lua"));
  EXPECT_FALSE(config.StartSave("player:other.lua"));
  EXPECT_TRUE(config.SaveVar("level", 0, false, false));
  // The new text stands elsewhere until EndSave puts it in place of the old file.
  EXPECT_EQ(dir.read("profile.lua"), "level = 1\r\n") << "the old file stays whole during the save";
  EXPECT_TRUE(config.EndSave());
  EXPECT_EQ(dir.read("profile.lua"), "level = 3\r\n");
  // A save into a folder that does not exist yet creates it.
  ASSERT_TRUE(config.StartSave("player:Profiles\\new.lua"));
  EXPECT_TRUE(config.SaveVar("level", 0, false, false));
  EXPECT_TRUE(config.EndSave());
  // The backslash in the saved path separates folders, so the file is found inside Profiles.
  EXPECT_EQ(dir.read("Profiles/new.lua"), "level = 3\r\n");
}

TEST_F(LuaSaveFileTest, AFailedSaveKeepsTheOldFile) {
  LuaConfig config("save");
  // The 2000 long names come to far more than the 1000 bytes allowed below, so the limit is sure
  // to be reached.
  ASSERT_TRUE(config.RunString("level = 3; names = {}"
                               "for i = 1, 2000 do names[i] = 'a name long enough to fill the disk ' .. i end", false));
  {
    // Holds only inside this block, so the checks after it run without the limit.
    vr2test::FileSizeLimit diskFull(1000);
    ASSERT_TRUE(config.StartSave("player:profile.lua"));
    vr2test::ReportCapture capture;
    EXPECT_FALSE(config.SaveAll(true, false));
    // EndSave must fail too and leave the old file, although it is the call that normally replaces
    // it.
    EXPECT_FALSE(config.EndSave());
    EXPECT_TRUE(capture.contains("player:profile.lua")) << "the trace names the file";
  }
  EXPECT_EQ(dir.read("profile.lua"), "level = 1\r\n");
  {
    // A state that goes away during its save leaves the old file too.
    LuaConfig unfinished("unfinished");
    ASSERT_TRUE(unfinished.RunString("level = 9", false));
    ASSERT_TRUE(unfinished.StartSave("player:profile.lua"));
    // Succeeds but is never followed by EndSave, so the state closes with the save still open.
    EXPECT_TRUE(unfinished.SaveAll(false, false));
  }
  EXPECT_EQ(dir.read("profile.lua"), "level = 1\r\n");
  // Counts the entries of the folder: only profile.lua may remain after both broken saves.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
      << "no temporary file is left";
}

TEST_F(LuaSaveTest, SavedTextReadsBackToEqualValues) {
  // Gathers values that are hard to write: fractions, an infinite quotient, quotes, line ends,
  // brackets, a zero byte, a long text, gaps, awkward keys, a function inside a list and a table
  // that holds itself. The sum 2^60 + 1 already rounds to 2^60 as a double, and that double is
  // what has to come back.
  const char* script =
      "n = 42; neg = -7.25; third = 1/3; tiny = 1e-7; big = 2^60 + 1; inf = 1/0;"
      "s = 'plain'; q = 'say \"hi\" \\\\ there'; lf = 'two\\nlines\\r\\n'; br = ']] [[ ]'; nul = 'a\\0b';"
      "long = strrep('0123456789\"', 500);"
      "arr = {1, 2, 3, {4, 5}}; gap = {[1] = 'a', [5] = 'b'}; mixed = {1, 2; x = 'y', [10] = 3};"
      "keys = {['my key'] = 1, ['end'] = 2, ['3x'] = 3, [-2] = 4, [0.5] = 5, ['line\\nkey'] = 6};"
      "nested = {a = {b = {c = {d = 'deep'}}}};"
      "holes = {1, print, 3};"
      "self = {name = 'loop'}; self.me = self;";
  LuaConfig original("original");
  // The script calls strrep, which comes from a library and must be there before it runs.
  original.RegisterDefaultLibs(4);
  ASSERT_TRUE(original.RunString(script, false));
  RamStream saved;
  saved.Open(16);
  ASSERT_TRUE(original.StartSave(&saved));
  vr2test::ReportCapture capture;
  // Still true: a table that holds itself is reported and the inner reference left out, but the
  // save does not count as failed.
  ASSERT_TRUE(original.SaveAll(false, false));
  original.EndSave();
  EXPECT_TRUE(capture.contains("holds itself"));

  LuaConfig copy("copy");
  ASSERT_TRUE(copy.RunBuffer(reinterpret_cast<const char*>(saved.GetBuffer()), saved.GetLen())) << Text(saved);

  // The sorted form is deterministic: equal values give equal text.
  auto sorted = [](LuaConfig& config) {
    // These two lose a part when saved, so they are removed from both states before the texts are
    // compared.
    config.RunString("self = nil; holes = nil", false);
    RamStream out;
    out.Open(16);
    config.StartSave(&out);
    config.SaveAll(true, true);
    config.EndSave();
    return Text(out);
  };
  std::string want = sorted(original);
  EXPECT_EQ(sorted(copy), want);
  // Guards against two texts that are equal only because both lack the nested tables.
  EXPECT_NE(want.find("deep"), std::string::npos);

  // The table that held itself keeps its other entries; the hole keeps its place.
  ASSERT_TRUE(copy.RunBuffer(reinterpret_cast<const char*>(saved.GetBuffer()), saved.GetLen()));
  // The text was run once more because sorted() had cleared self and holes in the copy. The
  // comparisons give 1 for true, which is read back as a number.
  ASSERT_TRUE(copy.RunString("ok = self.name == 'loop' and self.me == nil and holes[1] == 1 and holes[3] == 3 "
                             "and holes[2] == nil", false));
  double ok = 0;
  EXPECT_TRUE(copy.GetDouble("ok", ok));
  EXPECT_EQ(ok, 1);
}

// Saving t after running script, loading the text in a new state and saving t again (sorted,
// so that the order is the same): the first save is whole only when its result is true, the
// text always loads, and what loads saves as the same text, in full.
struct DeepCase {
  const char* name;
  const char* script;
  // Also decides whether "nested too deep" must be reported: a cut is never silent, and a whole
  // save never reports one.
  bool whole;
  // Counts t itself, so 255 steps by position make 256 tables and 127 steps by name make 128.
  int depth;  // tables along the chain t, t[1] or t.next after loading
};

TEST_F(LuaSaveTest, TextThatIsSavedAlwaysLoads) {
  // Chains by position load down to 256 tables, chains by name or sparse number to 128. The rows
  // with 500 are cut there, and those with 255 and 127 just fit. Entries written before a nested
  // table use up the same room, so with 63 elements in front only 4 of 11 tables remain. In the
  // last row all 128 tables survive, t plus 126 steps plus the final one, so what is missing are
  // values inside that last table.
  const DeepCase cases[] = {
      {"500 by position", "t = {} local c = t for i = 1, 500 do c[1] = {} c = c[1] end", false, 256},
      {"500 by name", "t = {} local c = t for i = 1, 500 do c.next = {} c = c.next end", false, 128},
      {"500 by sparse number", "t = {} local c = t for i = 1, 500 do c[7] = {} c = c[7] end", false, 128},
      {"255 by position", "t = {} local c = t for i = 1, 255 do c[1] = {} c = c[1] end", true, 256},
      {"127 by name", "t = {} local c = t for i = 1, 127 do c.next = {} c = c.next end", true, 128},
      // Fields pending in a constructor hold registers too: 63 elements before each table.
      {"behind 63 elements", "t = {} local c = t for i = 1, 10 do for j = 1, 63 do c[j] = j end c[64] = {} c = c[64] end",
       false, 4},
      {"behind 31 names", "t = {} local c = t for i = 1, 10 do for j = 1, 31 do c['k' .. j] = 1/0 end c.z = {} c = c.z end",
       false, 4},
      {"quotients at the limit", "t = {} local c = t for i = 1, 126 do c.next = {} c = c.next end c.next = {a = 0/0, b = 1/0}",
       false, 128},
  };
  for (const DeepCase& c : cases) {
    LuaConfig original("original");
    ASSERT_TRUE(original.RunString(c.script, false)) << c.name;
    RamStream first;
    first.Open(16);
    ASSERT_TRUE(original.StartSave(&first));
    vr2test::ReportCapture capture;
    EXPECT_EQ(original.SaveVar("t", 0, true, true), c.whole) << c.name;
    original.EndSave();
    EXPECT_EQ(capture.contains("nested too deep"), !c.whole) << c.name;

    LuaConfig copy("copy");
    // The script that measures the depth calls type, so the copy needs a library.
    copy.RegisterDefaultLibs(1);
    ASSERT_TRUE(copy.RunBuffer(reinterpret_cast<const char*>(first.GetBuffer()), first.GetLen())) << c.name;
    // The element 64 is tried before 1 because in the row with 63 elements c[1] is a number, which
    // would end the walk at the first table.
    ASSERT_TRUE(copy.RunString("depth = 0 local c = t while type(c) == 'table' do depth = depth + 1 "
                               "c = c.z or c[64] or c[7] or c.next or c[1] end", false)) << c.name;
    double depth = 0;
    EXPECT_TRUE(copy.GetDouble("depth", depth));
    EXPECT_EQ(depth, c.depth) << c.name;
    RamStream second;
    second.Open(16);
    ASSERT_TRUE(copy.StartSave(&second));
    // Must be true even where the first save was cut, because what has loaded is within the limit.
    EXPECT_TRUE(copy.SaveVar("t", 0, true, true)) << c.name;
    copy.EndSave();
    EXPECT_EQ(Text(second), Text(first)) << c.name;
  }
}

TEST_F(LuaSaveTest, DeepTablesInsideTheGlobalsAreCutToo) {
  LuaConfig original("original");
  // a and z stand beside the deep table, to show that a cut inside t costs the other globals
  // nothing.
  ASSERT_TRUE(original.RunString("a = 1 t = {} local c = t for i = 1, 500 do c.next = {} c = c.next end z = 'last'", false));
  RamStream saved;
  saved.Open(16);
  ASSERT_TRUE(original.StartSave(&saved));
  EXPECT_FALSE(original.SaveAll(false, false)) << "the save reports what it left out";
  original.EndSave();
  LuaConfig copy("copy");
  ASSERT_TRUE(copy.RunBuffer(reinterpret_cast<const char*>(saved.GetBuffer()), saved.GetLen()));
  // Looks only two levels down: the upper part of t has to survive, and the exact depth is left to
  // the test above.
  ASSERT_TRUE(copy.RunString("ok = a == 1 and z == 'last' and t.next.next ~= nil", false));
  double ok = 0;
  EXPECT_TRUE(copy.GetDouble("ok", ok));
  EXPECT_EQ(ok, 1);
}

}  // namespace
