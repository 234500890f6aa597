/*
 * Resolves texts of the form alias:path against a table in which each alias holds a list of
 * sources, highest priority first. A call splits the text at its first colon, upper-cases the
 * alias, normalises the rest and asks the sources in turn; the first that answers wins, except
 * that FindFirst gathers names from all of them. OpenStream, GetFileType and ConvertFromAlias take
 * the text as a real path while the table is empty. FindFirst fills a FindState that FindNext
 * walks, a null state meaning one shared default. MakePath and SplitPath work on text alone.
 */
#include "core/filepath.h"

#include <cstring>
#include <map>
#include <string_view>

#include "core/debug.h"
#include "core/filepath_hd.h"
#include "core/platfile.h"
#include "core/streams/diskfilestream.h"
#include "base/tkstring.h"

namespace {

// Within one alias the id is unique, ignoring case. The shared pointer keeps the source alive
// while it is listed.
struct FPSource {
  std::string id;
  int32_t priority;
  std::shared_ptr<FilePath::Source> source;
};

using FPAlias = std::vector<FPSource>;

struct FPInternals {
  std::map<std::string, FPAlias> aliases;  // keyed by the upper-cased alias name
  FilePath::FindState defaultState;
};

// Built on first use, so that static initialisers of other files may already add aliases.
FPInternals& Internals() {
  static FPInternals internals;
  return internals;
}

constexpr size_t kMaxChars = FILEPATH_SIZE - 1;

// AddAlias and the lookups all fold names here, so Data and DATA reach the same key.
std::string Upper(std::string_view text) {
  std::string out(text);
  strupr(out.data());
  return out;
}

// An aliased path split into its upper-cased alias and its normalised path.
struct SplitName {
  std::string alias;
  char path[FILEPATH_SIZE];
};

// Splits text at its first colon. False, with the trace, when either part is too long.
bool Split(const char* text, SplitName& out) {
  // Only the first colon divides: data:a:b gives the alias DATA and the path a:b. Without a colon
  // the alias is empty.
  const char* colon = std::strchr(text, ':');
  const char* pathStart = colon ? colon + 1 : text;
  const size_t aliasLen = colon ? size_t(colon - text) : 0;
  const size_t pathLen = std::strlen(pathStart);
  // Lengths are tested before normalising, which never lengthens a path, so the copy below and its
  // normalised form both fit.
  if (aliasLen > kMaxChars || pathLen > kMaxChars) {
    dbTracef("UTIL -- filepath failure, path too long '%s'", text);
    return false;
  }
  out.alias = Upper(std::string_view(text, aliasLen));
  std::memcpy(out.path, pathStart, pathLen + 1);
  PreparePath(out.path);
  return true;
}

// Splits text and finds its alias; null (with the trace for a missing alias) when it fails.
FPAlias* Lookup(const char* text, SplitName& split) {
  if (!Split(text, split)) return nullptr;
  auto& aliases = Internals().aliases;
  auto it = split.alias.empty() ? aliases.end() : aliases.find(split.alias);
  if (it == aliases.end()) {
    dbTracef("UTIL -- filepath failure, missing alias '%s'", text);
    return nullptr;
  }
  // std::map keeps its elements in place, so the pointer survives later additions;
  // RemoveAllAliases ends its life.
  return &it->second;
}

// Copies text into a FILEPATH_SIZE buffer; false (buffer untouched) when it does not fit.
bool CopyOut(char* out, std::string_view text) {
  if (text.size() > kMaxChars) return false;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

// The fallback while no alias exists: the text is a real path. It may be written when
// nothing is there yet (mode 2 only), read when something is, or updated when writable.
bool EmptyConvert(const char* path, StreamMode mode) {
  const uint32_t attr = Plat::File::GetFileAttr(path);
  if (attr == 0) return mode == SM_Write;
  return mode == SM_Read || (attr & Plat::File::ATTR_WRITABLE) != 0;
}

ByteStreamProxy EmptyOpen(const char* path, StreamMode mode) {
  if (!EmptyConvert(path, mode)) return ByteStreamProxy();
  ByteStreamProxy stream(DiskFileStream::TryOpen(path, mode));
  if (stream) stream->SetStreamName(path);
  return stream;
}

}  // namespace

void PreparePath(char* path) {
  if (path == nullptr) return;
  for (char* p = path; *p; ++p)
    if (*p == '/') *p = '\\';

  // A leading pair marks a network name and stays; every other run becomes one backslash.
  const size_t start = (path[0] == '\\' && path[1] == '\\') ? 2 : 0;
  // The write position never overtakes the read position, so the text can be compacted in place.
  size_t out = start;
  for (size_t in = start; path[in]; ++in) {
    if (path[in] == '\\' && out > start && path[out - 1] == '\\') continue;
    path[out++] = path[in];
  }
  path[out] = '\0';

  // A lone leading backslash is dropped: /maps//a.txt ends as maps\a.txt. Moving strlen(path)
  // bytes from the second character on takes the terminator along.
  if (path[0] == '\\' && path[1] != '\\') std::memmove(path, path + 1, std::strlen(path));
}

bool FilePath::AddAlias(const char* alias, const char* id, int32_t priority, std::shared_ptr<Source> source) {
  // A one-letter alias is refused, so a drive letter such as C: cannot become one. A name with a
  // colon could never match, as Split ends the alias there.
  if (alias == nullptr || std::strlen(alias) < 2 || std::strchr(alias, ':') != nullptr || !source) return false;
  if (std::strlen(alias) > kMaxChars) return false;
  if (id == nullptr) id = "";
  FPAlias& list = Internals().aliases[Upper(alias)];
  for (const FPSource& entry : list)
    if (lstrcmpi(entry.id.c_str(), id) == 0) return false;

  // After every entry of strictly greater priority: the newest of equal priority is asked first.
  auto at = list.begin();
  while (at != list.end() && at->priority > priority) ++at;
  // With priorities 5, 3, 3 listed, a new 3 goes in second place.
  list.insert(at, FPSource{id, priority, std::move(source)});
  return true;
}

bool FilePath::RemoveAlias(const char* alias, const char* id) {
  if (alias == nullptr || id == nullptr) return false;
  auto& aliases = Internals().aliases;
  auto it = aliases.find(Upper(alias));
  if (it == aliases.end()) return false;
  for (auto entry = it->second.begin(); entry != it->second.end(); ++entry) {
    if (lstrcmpi(entry->id.c_str(), id) == 0) {
      // The alias stays even when its list becomes empty: ContainsAlias still finds it, and the
      // real-path fallback stays off until RemoveAllAliases.
      it->second.erase(entry);
      return true;
    }
  }
  return false;
}

void FilePath::RemoveAllAliases() { Internals().aliases.clear(); }

bool FilePath::ContainsAlias(const char* path) {
  if (path == nullptr) return false;
  const char* colon = std::strchr(path, ':');
  if (colon == nullptr || colon == path) return false;
  const auto& aliases = Internals().aliases;
  return aliases.find(Upper(std::string_view(path, size_t(colon - path)))) != aliases.end();
}

ByteStreamProxy FilePath::OpenStream(const char* path, StreamMode mode) {
  if (path == nullptr || path[0] == '\0') return ByteStreamProxy();
  if (Internals().aliases.empty()) {
    if (std::strlen(path) > kMaxChars) {
      dbTracef("UTIL -- filepath failure, path too long '%s'", path);
      return ByteStreamProxy();
    }
    return EmptyOpen(path, mode);
  }
  SplitName split;
  FPAlias* alias = Lookup(path, split);
  if (alias == nullptr) return ByteStreamProxy();
  for (const FPSource& entry : *alias) {
    // A null stream passes the turn to the next source, so a file that a high-priority source
    // cannot open may still come from a lower one.
    std::unique_ptr<ByteStream> stream = entry.source->FileOpen(split.path, mode);
    if (stream) {
      stream->SetStreamName(path);
      return ByteStreamProxy(stream.release());
    }
  }
  return ByteStreamProxy();
}

int FilePath::GetFileType(const char* path, StreamMode mode) {
  if (path == nullptr) return FILEPATH_TYPE_NONE;
  if (Internals().aliases.empty()) {
    if (std::strlen(path) > kMaxChars) return FILEPATH_TYPE_NONE;
    return FilePathHDRaw::UnaliasedFileType(path);
  }
  SplitName split;
  FPAlias* alias = Lookup(path, split);
  if (alias == nullptr) return FILEPATH_TYPE_NONE;
  for (const FPSource& entry : *alias) {
    const int type = entry.source->FileType(split.path, mode);
    if (type != FILEPATH_TYPE_NONE) return type;
  }
  return FILEPATH_TYPE_NONE;
}

bool FilePath::FileExists(const char* path) {
  // A state of its own keeps this check from disturbing a search on the shared default state. As
  // FindFirst needs a known alias, the answer is false while none exists.
  FindState state;
  char name[FILEPATH_SIZE];
  return FindFirst(path, name, &state);
}

bool FilePath::RemoveFile(const char* path) {
  if (path == nullptr) return false;
  SplitName split;
  FPAlias* alias = Lookup(path, split);
  if (alias == nullptr) return false;
  // Only the first source that reports the file deletes it; a copy in a later source stays. When
  // none reports it, the removal counts as done.
  for (const FPSource& entry : *alias)
    if (entry.source->FileType(split.path, SM_Write) != FILEPATH_TYPE_NONE)
      return entry.source->FileDel(split.path);
  return true;
}

bool FilePath::FindFirst(const char* pattern, char* firstName, FindState* state) {
  if (firstName != nullptr) firstName[0] = '\0';
  if (state == nullptr) state = &Internals().defaultState;
  if (pattern == nullptr) return false;
  SplitName split;
  if (!Split(pattern, split)) return false;
  if (split.path[0] == '\0') return false;
  FPAlias* alias = Lookup(pattern, split);
  if (alias == nullptr) return false;

  // Failures above leave the state alone, so an earlier search could still be continued; from here
  // on its results are gone.
  state->names.clear();
  state->cursor = -1;
  for (const FPSource& entry : *alias) entry.source->FileList(split.path, state->names);
  // A name that would not fit the caller's buffer is dropped rather than cut.
  std::erase_if(state->names, [](const std::string& name) { return name.size() > kMaxChars; });
  if (state->names.empty()) return false;
  if (firstName != nullptr) CopyOut(firstName, state->names[0]);
  // Name 0 has been delivered: with three names FindNext gives numbers 1 and 2, then returns
  // false.
  state->cursor = 1;
  return true;
}

bool FilePath::FindNext(char* name, FindState* state) {
  if (state == nullptr) state = &Internals().defaultState;
  // -1 compares as past the end.
  if (uint32_t(state->cursor) >= state->names.size()) return false;
  if (name != nullptr) CopyOut(name, state->names[size_t(state->cursor)]);
  ++state->cursor;
  return true;
}

bool FilePath::ConvertFromAlias(char* path, StreamMode mode) {
  if (path == nullptr) return false;
  if (Internals().aliases.empty()) return std::strlen(path) <= kMaxChars && EmptyConvert(path, mode);
  SplitName split;
  FPAlias* alias = Lookup(path, split);
  if (alias == nullptr) return false;
  // Sources write into a separate buffer, so path changes only on success. The caller's buffer
  // needs FILEPATH_SIZE bytes, as the result can be longer than the aliased text.
  char out[FILEPATH_SIZE];
  for (const FPSource& entry : *alias) {
    out[0] = '\0';
    if (entry.source->ConvertFromAlias(out, split.path, mode)) {
      std::memcpy(path, out, std::strlen(out) + 1);
      return true;
    }
  }
  return false;
}

bool FilePath::MakePath(char* out, const char* alias, const char* folder, const char* name, const char* extension) {
  if (out == nullptr) return false;
  out[0] = '\0';
  if (alias == nullptr || alias[0] == '\0') return false;

  // The parts data, maps, a and txt give data:maps\a.txt; separators are added only where missing.
  std::string text = alias;
  if (text.back() != ':') text += ':';
  if (folder != nullptr && folder[0] != '\0') {
    text += folder[0] == '\\' ? folder + 1 : folder;
    if (text.back() != '\\') text += '\\';
  }
  if (name != nullptr) text += name;
  if (extension != nullptr && extension[0] != '\0') {
    if (extension[0] != '.' && text.back() != '.') text += '.';
    text += extension;
  }
  // The length is tested before normalising; on failure out stays empty.
  if (!CopyOut(out, text)) return false;
  PreparePath(out);
  return true;
}

bool FilePath::SplitPath(const char* path, char* alias, char* folder, char* name, char* extension) {
  for (char* out : {alias, folder, name, extension})
    if (out != nullptr) out[0] = '\0';
  if (path == nullptr || path[0] == '\0') return true;

  SplitName split;
  if (!Split(path, split)) return false;
  // The alias gains a colon, so it must leave room for it.
  if (!split.alias.empty() && split.alias.size() + 1 > kMaxChars) return false;

  // For data:maps/a.txt the parts are DATA:, maps\, a and .txt, which joined again give the
  // normalised path.
  const std::string_view rest = split.path;
  const size_t slash = rest.rfind('\\');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = rest.rfind('.');
  // A dot inside the folder part starts no extension: in v1.2\readme it lies before nameStart,
  // which is 5, so the extension is empty.
  if (dot == std::string_view::npos || dot < nameStart) dot = rest.size();

  if (alias != nullptr && !split.alias.empty()) CopyOut(alias, split.alias + ':');
  if (folder != nullptr) CopyOut(folder, rest.substr(0, nameStart));
  if (name != nullptr) CopyOut(name, rest.substr(nameStart, dot - nameStart));
  if (extension != nullptr) CopyOut(extension, rest.substr(dot));
  return true;
}

void FilePath::FullPath(char* out, const char* path, unsigned long size) {}
