// bigtool: packs folder trees into ".big" archives, and lists, extracts and verifies them.
//
//   bigtool pack <archive> -toc <name> <alias> <folder> [-toc ...] [options]
//   bigtool list <archive> [-archiveKey <text>]
//   bigtool extract <archive> <folder> [-toc <name>] [-archiveKey <text>] [-quiet]
//   bigtool verify <archive> [-archiveKey <text>]
//
// The table option repeats and takes three values, which the program's own command-line
// reader (one value, first occurrence only) cannot express, so the tool reads its own.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/archive/archivetool.h"
#include "core/debug.h"
#include "base/tkstring.h"

namespace {

// Exit code for a command line that cannot be used, kept apart from EXIT_FAILURE, which means the
// command ran and failed.
constexpr int EXIT_USAGE = 2;

const char* const USAGE =
    "usage:\n"
    "  bigtool pack <archive.big> -toc <name> <alias> <folder> [-toc <name> <alias> <folder>]...\n"
    "          [-name <display name>] [-kind auto|stored|stream|memory]\n"
    "          [-stored <ext,...>] [-stream <ext,...>] [-memory <ext,...>] [-streamAbove <bytes>]\n"
    "          [-archiveKey <36 characters>] [-quiet]\n"
    "  bigtool list <archive.big> [-archiveKey <36 characters>]\n"
    "  bigtool extract <archive.big> <folder> [-toc <name>] [-archiveKey <36 characters>] [-quiet]\n"
    "  bigtool verify <archive.big> [-archiveKey <36 characters>]\n"
    "\n"
    "  -kind auto stores files that do not shrink or are compressed already, expands into memory\n"
    "  files up to -streamAbove bytes (default 262144) and expands larger ones while they are read.\n";

// Traces of the core (why an archive was refused, which entry is damaged) go to the user.
void PrintReport(const char** lines, unsigned long count, unsigned long) {
  // Goes to stderr so that the listing on stdout stays free of traces.
  for (unsigned long i = 0; i < count; ++i) std::fprintf(stderr, "%s\n", lines[i]);
}

// Hands back the exit code so that main can end with a single return at any point of its parsing.
int Usage(const std::string& why) {
  std::fprintf(stderr, "bigtool: %s\n%s", why.c_str(), USAGE);
  return EXIT_USAGE;
}

// Writes kind only on a match; on unknown text the caller's value stays and false is returned.
bool ParseKind(const std::string& text, ArchivePackKind& kind) {
  if (text == "auto") kind = ArchivePackKind::Auto;
  else if (text == "stored") kind = ArchivePackKind::Stored;
  else if (text == "stream") kind = ArchivePackKind::Streamed;
  else if (text == "memory") kind = ArchivePackKind::InMemory;
  else return false;
  return true;
}

// Cuts the list at its commas, drops one leading dot from a piece and skips empty pieces.
// ".txt,,ogg" adds txt and ogg: the last piece ends at the size, 9, so start becomes 10 and the
// loop stops.
void AddExtensions(const std::string& list, ArchivePackKind kind, ArchivePackOptions& options) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string ext = list.substr(start, end - start);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    if (!ext.empty()) options.extensionKinds.push_back({ext, kind});
    start = end + 1;
  }
}

// Option names are compared without regard to case. An empty argument fails the first test, as its
// first character is the terminator.
bool IsOption(const char* arg, const char* name) { return arg[0] == '-' && lstrcmpi(arg + 1, name) == 0; }

}  // namespace

int main(int argc, char** argv) {
  // Registered before anything else, so reports made while the options are read are shown too.
  dbOutputHandlerAdd(PrintReport);
  if (argc < 3) return Usage("a command and an archive are needed");
  const std::string command = argv[1];
  const std::string archive = argv[2];

  std::vector<std::string> positional;
  ArchivePackOptions options;
  std::string onlyTable;
  bool quiet = false;
  for (int i = 3; i < argc; ++i) {
    const char* arg = argv[i];
    // True when n more arguments follow the current one. With i at 3 and argc at 5, one value is
    // there but two are not.
    auto value = [&](int n) { return i + n < argc; };
    if (IsOption(arg, ARCHIVE_KEY_OPTION)) {
      if (!value(1)) return Usage("-archiveKey needs a value");
      // The key is set while the options are read, and the command runs only after the loop, so
      // the option may stand anywhere after the archive.
      if (!Archive::SetTOCKey(argv[++i]))
        return Usage("-archiveKey needs exactly 36 printable characters");
    } else if (IsOption(arg, "toc")) {
      // The option depends on the command: pack takes three values and collects a table each time,
      // the others take one table name, and a later one replaces an earlier one.
      if (command == "pack") {
        if (!value(3)) return Usage("-toc needs a name, an alias and a folder");
        options.tables.push_back({argv[i + 1], argv[i + 2], argv[i + 3]});
        i += 3;
      } else {
        if (!value(1)) return Usage("-toc needs a table name");
        onlyTable = argv[++i];
      }
    } else if (IsOption(arg, "name")) {
      if (!value(1)) return Usage("-name needs a value");
      options.displayName = argv[++i];
    } else if (IsOption(arg, "kind")) {
      if (!value(1) || !ParseKind(argv[i + 1], options.defaultKind)) return Usage("-kind needs auto, stored, stream or memory");
      ++i;
    } else if (IsOption(arg, "stored") || IsOption(arg, "stream") || IsOption(arg, "memory")) {
      if (!value(1)) return Usage(std::string(arg) + " needs a list of extensions");
      ArchivePackKind kind = ArchivePackKind::Stored;
      ParseKind(arg + 1, kind);
      AddExtensions(argv[++i], kind, options);
    } else if (IsOption(arg, "streamAbove")) {
      if (!value(1)) return Usage("-streamAbove needs a number of bytes");
      char* end = nullptr;
      const unsigned long long bytes = std::strtoull(argv[++i], &end, 10);
      // Refuses text without digits, text with anything behind the number, such as "12k", and
      // values that do not fit the 32-bit field, before the narrowing below.
      if (end == argv[i] || *end != '\0' || bytes > UINT32_MAX) return Usage("-streamAbove needs a number of bytes");
      options.streamAbove = uint32_t(bytes);
    } else if (IsOption(arg, "quiet")) {
      quiet = true;
    } else if (arg[0] == '-') {
      // Has to come after every known option; it also means that a folder given on its own cannot
      // begin with a dash.
      return Usage(std::string("unknown option ") + arg);
    } else {
      positional.push_back(arg);
    }
  }

  // Progress lines can be silenced by -quiet, while report prints regardless, because for list and
  // verify those lines are the result.
  const ArchiveToolOutput progress = [quiet](const std::string& line) {
    if (!quiet) std::printf("%s\n", line.c_str());
  };
  const ArchiveToolOutput report = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
  std::string error;
  bool ok = false;
  if (command == "pack") {
    // Stray arguments are refused before any work starts, so a mistyped command line leaves no
    // archive behind.
    if (!positional.empty()) return Usage("unexpected " + positional[0]);
    if (options.tables.empty()) return Usage("pack needs at least one -toc <name> <alias> <folder>");
    ok = ArchivePackFolders(archive, options, progress, error);
    if (ok && !quiet) std::printf("wrote %s\n", archive.c_str());
  } else if (command == "list") {
    if (!positional.empty()) return Usage("unexpected " + positional[0]);
    ok = ArchiveList(archive, report, error);
  } else if (command == "extract") {
    // The one positional argument is the target folder; onlyTable stays empty when no -toc was
    // given.
    if (positional.size() != 1) return Usage("extract needs one target folder");
    ok = ArchiveExtract(archive, positional[0], onlyTable, progress, error);
  } else if (command == "verify") {
    if (!positional.empty()) return Usage("unexpected " + positional[0]);
    ok = ArchiveVerify(archive, report, error);
  } else {
    return Usage("unknown command " + command);
  }
  // The command has put its reason into error, which goes to stderr.
  if (!ok) {
    std::fprintf(stderr, "bigtool: %s\n", error.c_str());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
