#include "base/cmdline.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

#include "base/tkstring.h"

namespace {

// The command line is copied: callers (and tests) may hand over arrays that do not outlive
// the program's later queries.
std::vector<std::string> s_args;
std::vector<const char*> s_argv;  // into s_args; null where the caller's entry was null
int s_argc = 0;

// Size of the first-word buffer of the bool reading (131 characters and a terminator).
constexpr std::size_t WORD_SIZE = 132;

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

inline bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The "%i" reading: leading blanks, a sign, then decimal, 0-octal or 0x-hexadecimal digits.
bool readInt(const char* text, int& value) {
  char* end = nullptr;
  errno = 0;
  long read = strtol_l(text, &end, 0, cLocale());
  if (end == text) return false;
  // The C library's reading would overflow here; a number that does not fit is no number.
  if (errno == ERANGE || read < INT_MIN || read > INT_MAX) return false;
  value = static_cast<int>(read);
  return true;
}

}  // namespace

bool CmdLine::Setup(int argc, const char* const* argv) {
  s_argc = (argv && argc > 0) ? argc : 0;
  s_args.assign(static_cast<std::size_t>(s_argc), std::string());
  s_argv.assign(static_cast<std::size_t>(s_argc), nullptr);
  for (std::size_t i = 0; i < s_args.size(); ++i) {
    if (argv[i] == nullptr) continue;
    s_args[i] = argv[i];
    s_argv[i] = s_args[i].c_str();
  }
  return true;
}

int CmdLine::LocateArg(const char* name) {
  if (!name || name[0] == '\0') return 0;
  const bool whole = name[0] == '-';
  for (int i = 1; i < s_argc; ++i) {
    const char* arg = s_argv[i];
    if (!arg || arg[0] != '-') continue;
    if (lstrcmpi(whole ? arg : arg + 1, name) == 0) return i;
  }
  return 0;
}

const char* CmdLine::Value(const char* name) {
  int index = LocateArg(name);
  if (index == 0 || index + 1 >= s_argc) return nullptr;
  const char* value = s_argv[index + 1];
  if (!value || value[0] == '-') return nullptr;
  return value;
}

bool CmdLine::Exist(const char* name) { return LocateArg(name) != 0; }

bool CmdLine::Get(const char* name, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return false;
  buffer[0] = '\0';
  const char* value = Value(name);
  if (!value) return false;
  std::size_t length = ::strnlen(value, size - 1);
  std::memcpy(buffer, value, length);
  buffer[length] = '\0';
  return true;
}

bool CmdLine::Get(const char* name, std::string& value) {
  value.clear();
  const char* text = Value(name);
  if (!text) return false;
  value = text;
  return true;
}

bool CmdLine::Get(const char* name, int& value) {
  const char* text = Value(name);
  return text && readInt(text, value);
}

bool CmdLine::Get(const char* name, float& value) {
  const char* text = Value(name);
  if (!text) return false;
  char* end = nullptr;
  float read = strtof_l(text, &end, cLocale());
  if (end == text) return false;
  value = read;
  return true;
}

bool CmdLine::Get(const char* name, bool& value) {
  const char* text = Value(name);
  if (!text) return false;
  while (isBlank(*text)) ++text;
  char word[WORD_SIZE];
  std::size_t length = 0;
  // A longer first word is cut to the buffer rather than overrunning it.
  while (text[length] && !isBlank(text[length]) && length < WORD_SIZE - 1) {
    word[length] = text[length];
    ++length;
  }
  word[length] = '\0';
  if (length == 0) return false;
  if (lstrcmpi(word, "true") == 0) {
    value = true;
    return true;
  }
  if (lstrcmpi(word, "false") == 0) {
    value = false;
    return true;
  }
  int number = 0;
  if (!readInt(word, number)) return false;
  value = number != 0;
  return true;
}

void CmdLine::GetEntireString(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  std::size_t used = ::strnlen(buffer, size);
  if (used == size) return;  // not terminated within its size: leave it alone
  for (int i = 1; i < s_argc; ++i) {
    const char* arg = s_argv[i] ? s_argv[i] : "";
    std::size_t length = std::strlen(arg);
    if (used + length + 2 > size) break;
    std::memcpy(buffer + used, arg, length);
    buffer[used + length] = ' ';
    used += length + 1;
    buffer[used] = '\0';
  }
}
