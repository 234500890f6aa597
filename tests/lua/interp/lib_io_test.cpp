// The io library: read formats, writing, handles and the current input and output, and the
// system functions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "lib_testing.h"
#include "support/temp_dir.h"

namespace {

/// A library state whose global `dir' names a fresh temporary folder.
class LibIo : public ::testing::Test {
 protected:
  // The folder's path reaches scripts as a global, so a chunk builds file names with `dir ..
  // '/name'` instead of having the path pasted into its text.
  LibIo() {
    lua_pushstring(lua.get(), dir.path().c_str());
    lua_setglobal(lua.get(), "dir");
  }
  // Members are destroyed in reverse order, so the state closes, along with the files it still
  // holds, before the folder object goes.
  vr2test::TempDir dir;
  vr2test::LibState lua;
};

struct ReadCase {
  const char* contents;  // of the file read
  const char* reads;     // expressions after `return'
  const char* expected;
};

// A read that fails returns no value at all, so "1e" read as a number shows as nothing; for "abc"
// a nil appears because a call in the middle of an expression list is adjusted to one value. With
// several formats the first failure ends the results: "1 x 2" read as three numbers gives just 1.
// At the end of the file '*l', '*n' and a positive count fail, while '*a' and a count of 0 give
// the empty string.
TEST_F(LibIo, ReadFormats) {
  const ReadCase cases[] = {
      {"42 rest", "read('*n')", "42"},
      {"  -3.5e2x", "read('*n', 1)", "-350 \"x\""},
      {"\n\t+7", "read('*n')", "7"},
      {".5", "read('*n')", "0.5"},
      {"abc", "read('*n'), read(1)", "nil \"a\""},
      {"1e", "read('*n')", ""},
      {"", "read('*n')", ""},
      {"7 8 9", "read('*n', '*n', '*n')", "7 8 9"},
      {"1 x 2", "read('*n', '*n', '*n')", "1"},
      {"a\n\nb", "read('*l', '*l', '*l', '*l')", "\"a\" \"\" \"b\""},
      {"line\nnext", "read()", "\"line\""},
      {"", "read()", ""},
      {"a\r\nb", "read('*l')", "\"a\r\""},
      {"  one  two\n", "read('*w', '*w', '*w')", "\"one\" \"two\""},
      {"hello", "read(3, 10, 1)", "\"hel\" \"lo\""},
      {"", "read(0), read(5)", "\"\""},
      {"12345", "read('2')", "\"12\""},
      {"x\ny\n", "read('*l', '*a')", "\"x\" \"y\n\""},
      {"", "read('*a'), read('*a')", "\"\" \"\""},
  };
  for (const ReadCase& c : cases) {
    dir.write("in.txt", c.contents);
    // Stops the test if the file does not open, since the reads would then act on some other
    // input.
    ASSERT_EQ(lua.eval("readfrom(dir .. '/in.txt')"), "userdata");
    EXPECT_EQ(lua.eval(c.reads), c.expected) << c.reads << " of \"" << c.contents << '"';
    // Closes the file and drops the read position, so the next case can rewrite in.txt and start
    // at its beginning.
    lua.run("readfrom()");
  }
}

TEST_F(LibIo, ReadsMoreThanOneBuffer) {
  std::string big;
  // The numbered lines take 28890 bytes (10 of 7, 90 of 8, 900 of 9 and 2000 of 10), and the 20000
  // x's bring the file to 48890. The x's have no newline after them, so the '*l' read below has to
  // stop at the end of the file.
  for (int i = 0; i < 3000; i++) big += "line " + std::to_string(i) + "\n";
  dir.write("big.txt", big + std::string(20000, 'x'));
  lua.run("h = openfile(dir .. '/big.txt', 'r')");
  EXPECT_EQ(lua.eval("strlen(read(h, " + std::to_string(big.size()) + "))"), std::to_string(big.size()));
  EXPECT_EQ(lua.eval("strlen(read(h, '*l'))"), "20000");
  // The line read left the handle at the end of the file, where '*a' would give an empty string.
  lua.run("seek(h, 'set')");
  EXPECT_EQ(lua.eval("strlen(read(h, '*a'))"), std::to_string(big.size() + 20000));
  lua.run("seek(h, 'set')");
  // A count far beyond the file reads what there is, without reserving the count.
  EXPECT_EQ(lua.eval("strlen(read(h, 1e15))"), std::to_string(big.size() + 20000));
}

TEST_F(LibIo, ReadErrors) {
  dir.write("in.txt", "data");
  lua.run("readfrom(dir .. '/in.txt')");
  EXPECT_EQ(lua.eval("read('*x')"), "error: bad argument #1 to `read' (invalid format)");
  // A string that is neither a count, as '2' is, nor a format starting with `*' counts as an old
  // read pattern.
  EXPECT_EQ(lua.eval("read('%d+')"), "error: read patterns are deprecated");
  EXPECT_EQ(lua.eval("read({})"), "error: bad argument #1 to `read' (string expected, got table)");
}

TEST_F(LibIo, WriteToAndAppendTo) {
  // The chunk ends with writeto(), which returns to the standard output, so what was written must
  // be on disk by the time dir.read looks. Numbers are written as text: 1/3 comes out with sixteen
  // digits.
  EXPECT_EQ(lua.run("r = writeto(dir .. '/out.txt')\n"
                    "w = write('a', 1, ' ', 2.5, ' ', 1/3, ' ', 1e100, '\\n')\n"
                    "return r == _OUTPUT, w, writeto() == _STDOUT"),
            "1 userdata 1");
  EXPECT_EQ(dir.read("out.txt"), "a1 2.5 0.3333333333333333 1e+100\n");
  // appendto keeps what the file holds and adds at its end; writeto, in the next step, starts the
  // file afresh, so only "new" remains.
  lua.run("appendto(dir .. '/out.txt') write('more') writeto()");
  EXPECT_EQ(dir.read("out.txt"), "a1 2.5 0.3333333333333333 1e+100\nmore");
  lua.run("writeto(dir .. '/out.txt') write('new') writeto()");
  EXPECT_EQ(dir.read("out.txt"), "new");
  EXPECT_EQ(lua.eval("write({})"), "error: bad argument #1 to `write' (string expected, got table)");
}

TEST_F(LibIo, Handles) {
  // h stays a global after it is closed, which lets the next lines use a handle whose file is
  // gone.
  EXPECT_EQ(lua.run("h = openfile(dir .. '/f.txt', 'w')\n"
                    "return write(h, 'xyz'), flush(h), closefile(h)"),
            "userdata userdata userdata");
  // Using a closed handle raises an error, unlike a failed open, which returns nil, a message and
  // the error number.
  EXPECT_EQ(lua.eval("write(h, 'x')"), "error: cannot access a closed file");
  EXPECT_EQ(lua.eval("closefile(h)"), "error: cannot access a closed file");
  EXPECT_EQ(lua.eval("closefile('h')"), "error: bad argument #1 to `closefile' (invalid file handle)");
  EXPECT_EQ(lua.eval("openfile(dir .. '/missing', 'r')"), "nil \"No such file or directory\" 2");

  lua.run("h = openfile(dir .. '/f.txt', 'r')");
  // Traced on "xyz": go to 1, read "y", now at 2, the end is 3, and three back from there is 0.
  // The calls run left to right, so their order matters.
  EXPECT_EQ(lua.eval("seek(h, 'set', 1), read(h, 1), seek(h), seek(h, 'end'), seek(h, 'cur', -3)"), "1 \"y\" 2 3 0");
  EXPECT_EQ(lua.eval("seek(h, 'bad')"), "error: bad argument #2 to `seek' (invalid mode)");
  // The refused seek leaves the position at 0, which is why the '*a' read below still gets all of
  // "xyz".
  EXPECT_EQ(lua.eval("seek(h, 'set', -5)"), "nil \"Invalid argument\" 22");
  EXPECT_EQ(lua.eval("seek('h')"), "error: bad argument #1 to `seek' (invalid file handle)");
  EXPECT_EQ(lua.eval("read(h, '*a'), closefile(h)"), "\"xyz\" userdata");
  // The standard streams stay open.
  EXPECT_EQ(lua.eval("closefile(_STDERR), write(_STDERR, '')"), "userdata userdata");
  EXPECT_EQ(lua.eval("flush()"), "userdata");
}

TEST_F(LibIo, CurrentInputAndOutput) {
  dir.write("a.txt", "first\n");
  dir.write("b.txt", "second\n");
  EXPECT_EQ(lua.eval("_INPUT == _STDIN, _OUTPUT == _STDOUT, _STDIN == _STDOUT"), "1 1 nil");
  EXPECT_EQ(lua.run("h = readfrom(dir .. '/a.txt') return h == _INPUT, read()"), "1 \"first\"");
  // readfrom() closes the current file and goes back to the standard input.
  EXPECT_EQ(lua.eval("readfrom() == _STDIN, _INPUT == _STDIN"), "1 1");
  EXPECT_EQ(lua.eval("read(h)"), "error: cannot access a closed file");
  // A failed open leaves the current input as it was, as the next line confirms.
  EXPECT_EQ(lua.eval("readfrom(dir .. '/missing')"), "nil \"No such file or directory\" 2");
  EXPECT_EQ(lua.eval("_INPUT == _STDIN"), "1");
  // An open handle may become the current input.
  EXPECT_EQ(lua.run("g = openfile(dir .. '/b.txt', 'r') return readfrom(g) == g, _INPUT == g, read()"),
            "1 1 \"second\"");
  // read() looks up the global _INPUT when it is called, so a script that overwrites it gets an
  // error and not a read from the earlier file.
  EXPECT_EQ(lua.run("_INPUT = 5 return read()"), "error: global variable `_INPUT' is not a file handle");
}

// Counts the entries of /proc/self/fd, which exists on Linux. The directory being listed holds a
// descriptor of its own, but it is there in each count and cancels out when two counts are
// compared.
size_t openDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) n++;
  return n;
}

TEST_F(LibIo, CollectedHandlesCloseTheirFiles) {
  dir.write("a.txt", "x");
  const size_t before = openDescriptors();
  // Closed, current and shared handles as well as forgotten ones: each file closes once.
  lua.run("h = openfile(dir .. '/a.txt', 'r') closefile(h)\n"
          "g = openfile(dir .. '/a.txt', 'r') k = g readfrom(g)\n"
          "h = nil g = nil k = nil readfrom()");
  lua_setgcthreshold(lua.get(), 1 << 20);  // no collection until asked for
  // Nothing refers to these handles once the chunk returns, yet each keeps its descriptor until it
  // is collected.
  for (int i = 0; i < 50; i++) lua.run("openfile(dir .. '/a.txt', 'r')");
  EXPECT_GE(openDescriptors(), before + 50);
  // A threshold below the memory in use makes Lua collect at once, and the collection closes the
  // forgotten files.
  lua_setgcthreshold(lua.get(), 0);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(lua.eval("read(openfile(dir .. '/a.txt', 'r'), '*a')"), "\"x\"");
}

TEST(LibIoClose, ClosingTheStateClosesItsFiles) {
  vr2test::TempDir dir;
  dir.write("a.txt", "x");
  const size_t before = openDescriptors();
  {
    // The inner block ends the state's life before the last count is taken.
    vr2test::LibState lua;
    // The global keeps the handle reachable, so it is closing the state, not an earlier
    // collection, that has to close the file. The path is pasted into a Lua string and must hold
    // no quote or backslash.
    lua.run("keep = openfile('" + (dir.path() / "a.txt").string() + "', 'r')");
    EXPECT_EQ(openDescriptors(), before + 1);
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(LibIo, FilesOfTheSystem) {
  dir.write("a.txt", "x");
  EXPECT_EQ(lua.eval("rename(dir .. '/a.txt', dir .. '/b.txt')"), "userdata");
  EXPECT_EQ(lua.eval("remove(dir .. '/a.txt')"), "nil \"No such file or directory\" 2");
  EXPECT_EQ(lua.eval("remove(dir .. '/b.txt')"), "userdata");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.txt"));

  lua.run("t1 = tmpname() t2 = tmpname()");
  EXPECT_EQ(lua.eval("t1 ~= t2"), "1");
  // The names are claimed: the files exist until the script removes them.
  EXPECT_EQ(lua.eval("closefile(openfile(t1, 'r')), remove(t1), remove(t2)"), "userdata userdata userdata");
}

TEST_F(LibIo, Environment) {
  setenv("VR2_LIBIO_TEST", "some value", 1);
  EXPECT_EQ(lua.eval("getenv('VR2_LIBIO_TEST'), getenv('VR2_LIBIO_NO_SUCH_VARIABLE')"), "\"some value\" nil");
  EXPECT_EQ(lua.eval("clock() >= 0"), "1");
  // Without arguments setlocale only asks; a C program starts in the "C" locale unless it sets
  // another.
  EXPECT_EQ(lua.eval("setlocale()"), "\"C\"");
  EXPECT_EQ(lua.eval("setlocale('no such locale')"), "nil");
  EXPECT_EQ(lua.eval("setlocale('C', 'weekdays')"), "error: bad argument #2 to `setlocale' (invalid option)");
}

TEST_F(LibIo, Date) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 124 stands for 2024. The text from eval carries quotes, which the
  // comparison below adds to both candidates.
  const std::string year = std::to_string(local.tm_year + 1900);
  const std::string yearNow = lua.eval("date('%Y')");
  // Allow for the new year arriving between the two readings.
  EXPECT_TRUE(yearNow == '"' + year + '"' || yearNow == '"' + std::to_string(local.tm_year + 1901) + '"') << yearNow;
  // Text around a conversion is copied: '[%H]' gives a bracketed two-digit hour, four characters,
  // hence the match from 1 to 4.
  EXPECT_EQ(lua.eval("strlen(date('%d/%m')), strfind(date('[%H]'), '^%[%d%d%]$')"), "5 1 4");
  EXPECT_EQ(lua.eval("strlen(date()) > 0"), "1");
  EXPECT_EQ(lua.eval("date('')"), "error: invalid `date' format");
}

TEST(LibIoErrorMessage, DefaultHandlerReportsToAlert) {
  // With false the library's own error handler stays in place, so its message goes to _ALERT and
  // is not kept by LibState.
  vr2test::LibState lua(false);
  lua.run("function _ALERT(s) report = s end");
  // LibState passes the code itself as the chunk's name, so the traceback quotes this very line;
  // editing it means editing the expected text too. The result is ignored because the report is
  // left in a global for the next call.
  lua.run("x = nosuch()");
  EXPECT_EQ(lua.eval("report"),
            "\"error: attempt to call global `nosuch' (a nil value)\n"
            "stack traceback:\n"
            "   1:  main of string \"x = nosuch()\" at line 1\n\"");
}

}  // namespace
