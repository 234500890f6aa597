#include "lua/luasave.h"

#include <gtest/gtest.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/ramstream.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// A stream that takes the first limit bytes and refuses the rest.
class ShortStream : public RamStream {
 public:
  explicit ShortStream(unsigned long limit) : m_limit(limit) { Open(16); }
  unsigned long Write(const void* src, unsigned long len) override {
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
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetLen());
  }

  // Runs script in a fresh state and returns what SaveAll(indent, sorted) writes.
  static std::string SaveAllOf(const char* script, bool indent, bool sorted) {
    LuaConfig config("save");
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
    config.SaveVar(name, 0, indent, false);
    config.EndSave();
    return Text(stream);
  }
};

TEST_F(LuaSaveTest, GlobalsAreWrittenAsStatementsFollowedByAnEmptyLine) {
  std::string text = SaveAllOf("a = 1; b = 'x'", true, false);
  EXPECT_TRUE(text == "a = 1\r\nb = \"x\"\r\n\r\n" || text == "b = \"x\"\r\na = 1\r\n\r\n") << text;
  // The sorted form indents the globals one level, each with a comma.
  EXPECT_EQ(SaveAllOf("b = 'x'; a = 1", true, true), "  a = 1,\r\n  b = \"x\",\r\n\r\n");
}

TEST_F(LuaSaveTest, TablesKeepTheirExactText) {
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
  EXPECT_EQ(SaveVarOf("t = {u = {1}}", "t", false), "t = {\r\nu = {\r\n1,\r\n},\r\n}\r\n");
}

TEST_F(LuaSaveTest, ValuesThatWouldNotReadBackAreWrittenSoThatTheyDo) {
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
  EXPECT_EQ(text.find("PI = 1"), std::string::npos) << text;
  EXPECT_EQ(text.find("PI = 3"), std::string::npos) << text;
}

TEST_F(LuaSaveTest, IndentationStopsGrowingAt254Spaces) {
  std::string script = "t = ";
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
  EXPECT_FALSE(config.SaveAll(false, false));
  EXPECT_FALSE(config.EndSave());
  EXPECT_FALSE(config.StartSave(static_cast<ByteStream*>(nullptr)));
  ASSERT_TRUE(config.StartSave(&first));
  EXPECT_FALSE(config.StartSave(&second));
  ASSERT_TRUE(config.RunString("a = 1", false));
  EXPECT_TRUE(config.SaveVar("a", 0, false, false));
  EXPECT_FALSE(config.SaveVar("", 0, false, false));
  EXPECT_FALSE(config.SaveVar("print", 0, false, false));
  EXPECT_TRUE(config.EndSave());
  EXPECT_EQ(Text(first), "a = 1\r\n");
  EXPECT_EQ(second.GetLen(), 0u);

  ShortStream full(4);
  full.SetStreamName("full.lua");
  ASSERT_TRUE(config.StartSave(&full));
  vr2test::ReportCapture capture;
  EXPECT_FALSE(config.SaveAll(false, false));
  EXPECT_TRUE(capture.contains("full.lua"));
  config.EndSave();
}

TEST_F(LuaSaveTest, StartSaveWithAPathWritesTheFile) {
  vr2test::TempDir dir;
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("player", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  LuaConfig config("save");
  ASSERT_TRUE(config.RunString("level = 3", false));
  EXPECT_FALSE(config.StartSave("nosuch:x.lua"));
  ASSERT_TRUE(config.StartSave("player:profile.lua"));
  EXPECT_FALSE(config.StartSave("player:other.lua"));
  EXPECT_TRUE(config.SaveVar("level", 0, false, false));
  EXPECT_TRUE(config.EndSave());
  EXPECT_EQ(dir.read("profile.lua"), "level = 3\r\n");
  FilePath::RemoveAllAliases();
}

TEST_F(LuaSaveTest, SavedTextReadsBackToEqualValues) {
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
  original.RegisterDefaultLibs(4);
  ASSERT_TRUE(original.RunString(script, false));
  RamStream saved;
  saved.Open(16);
  ASSERT_TRUE(original.StartSave(&saved));
  vr2test::ReportCapture capture;
  ASSERT_TRUE(original.SaveAll(false, false));
  original.EndSave();
  EXPECT_TRUE(capture.contains("holds itself"));

  LuaConfig copy("copy");
  ASSERT_TRUE(copy.RunBuffer(reinterpret_cast<const char*>(saved.GetBuffer()), saved.GetLen())) << Text(saved);

  // The sorted form is deterministic: equal values give equal text.
  auto sorted = [](LuaConfig& config) {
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
  EXPECT_NE(want.find("deep"), std::string::npos);

  // The table that held itself keeps its other entries; the hole keeps its place.
  ASSERT_TRUE(copy.RunBuffer(reinterpret_cast<const char*>(saved.GetBuffer()), saved.GetLen()));
  ASSERT_TRUE(copy.RunString("ok = self.name == 'loop' and self.me == nil and holes[1] == 1 and holes[3] == 3 "
                             "and holes[2] == nil", false));
  double ok = 0;
  EXPECT_TRUE(copy.GetDouble("ok", ok));
  EXPECT_EQ(ok, 1);
}

TEST_F(LuaSaveTest, DeepTablesAreLeftOutWhenTheStackHasNoRoom) {
  LuaConfig config("deep");
  ASSERT_TRUE(config.RunString("t = {}; local c = t; for i = 1, 5000 do c.next = {}; c = c.next end", false));
  RamStream out;
  out.Open(16);
  config.StartSave(&out);
  vr2test::ReportCapture capture;
  EXPECT_TRUE(config.SaveVar("t", 0, false, false));
  config.EndSave();
  EXPECT_TRUE(capture.contains("nested too deep"));
}

}  // namespace
