#include "core/configfile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/filepath_hd.h"
#include "core/streams/bytestream.h"
#include "core/streams/replacementfile.h"
#include "base/tkstring.h"

namespace {

// A line is at most this many bytes; a longer one is read as several.
constexpr size_t LINE_SPAN = 1023;
static_assert(ConfigFile::MAX_LINE_LENGTH + 2 == LINE_SPAN, "a saved line and its CR LF fill one read");

bool isIniSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string trim(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && isIniSpace(text[first])) ++first;
  size_t last = text.size();
  while (last > first && isIniSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Whether text reads back the same from a saved line: the reader ends lines at line feeds,
// strips white space around keys and values, and takes a line that starts with "[" as a header.
bool survivesSaving(const std::string& text, bool isKey) {
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  if (!text.empty() && (isIniSpace(text.front()) || isIniSpace(text.back()))) return false;
  return !isKey || text.front() != '[';
}

}  // namespace

ConfigFile::ConfigFile(const char* fileName) {
  if (!fileName) return;
  m_fileName = fileName;
  std::unique_ptr<ByteStream> stream = FilePathHDRaw::UnaliasedFileOpen(fileName, SM_Read);
  Load(stream.get());
}

bool ConfigFile::Load(ByteStream* stream) {
  m_sections.clear();
  m_section.clear();
  m_loaded = false;
  if (!stream) return false;

  // A line ends at LF (so CR LF and LF-only files both read); a line with no end within
  // LINE_SPAN bytes is taken as it stands and the rest follows as further lines.
  std::string pending;
  char buffer[16384];
  bool atEnd = false;
  while (!atEnd || !pending.empty()) {
    if (!atEnd && pending.size() < LINE_SPAN) {
      unsigned long got = stream->Read(buffer, sizeof(buffer));
      if (got == 0) atEnd = true;
      pending.append(buffer, got);
      continue;
    }
    size_t window = std::min(pending.size(), LINE_SPAN);
    size_t lineEnd = pending.find('\n');
    if (lineEnd != std::string::npos && lineEnd < window) {
      ParseLine(pending.substr(0, lineEnd));
      pending.erase(0, lineEnd + 1);
    } else {
      ParseLine(pending.substr(0, window));
      pending.erase(0, window);
    }
  }
  m_section = m_sections.empty() ? std::string() : m_sections.begin()->first;
  m_loaded = true;
  return true;
}

void ConfigFile::ParseLine(std::string line) {
  // Text after a zero byte does not count.
  line.resize(std::strlen(line.c_str()));
  line = trim(line);
  if (line.empty() || line[0] == ';') return;
  if (line[0] == '[') {
    if (line.back() != ']' || line.size() < 2) return;
    m_section = lower(trim(line.substr(1, line.size() - 2)));
    m_sections[m_section];
    return;
  }
  size_t equals = line.find('=', 1);
  if (equals == std::string::npos) return;
  auto section = m_sections.find(m_section);
  if (section == m_sections.end()) return;  // keys before the first section header
  section->second.emplace(lower(trim(line.substr(0, equals))), trim(line.substr(equals + 1)));
}

bool ConfigFile::GetString(const char* key, char* out, unsigned long size) const {
  if (!key || key[0] == '\0' || !out || size == 0) return false;
  out[0] = '\0';
  auto section = m_sections.find(m_section);
  if (section == m_sections.end()) return false;
  auto entry = section->second.find(lower(std::string(key).substr(0, MAX_KEY_LENGTH)));
  if (entry == section->second.end() || entry->second.size() >= size) return false;
  std::memcpy(out, entry->second.c_str(), entry->second.size() + 1);
  return true;
}

bool ConfigFile::SetString(const char* key, const char* value) {
  if (!key || key[0] == '\0' || !value) return false;
  if (std::strpbrk(key, "=;") || std::strpbrk(value, "=;")) return false;
  std::string stored = lower(std::string(key).substr(0, MAX_KEY_LENGTH));
  if (!survivesSaving(stored, true) || !survivesSaving(value, false) ||
      stored.size() + 1 + std::strlen(value) > MAX_LINE_LENGTH)
    return false;
  m_sections[m_section][std::move(stored)] = value;
  return true;
}

bool ConfigFile::Save(const char* fileName) const {
  std::string path = fileName ? fileName : m_fileName;
  if (path.empty()) return false;
  convertPathSeparator(path.data(), '/', '\\');
  if (!FilePathHDRaw::UnaliasedDirCreate(path.c_str())) return false;

  std::string text;
  for (const auto& [name, keys] : m_sections) {
    text += "[" + name + "]\r\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\r\n";
  }
  text += "\r\n";

  ReplacementFile file(path.c_str());
  return file.Write(text.data(), static_cast<unsigned long>(text.size())) == text.size() && file.Commit();
}
