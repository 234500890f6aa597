/*
 * Wraps a file stream in byte-counted reads and writes, and adds folder paths, wildcard directory
 * searches and path building. A search gathers its matching names up front in the caller's
 * finddata_t, so findnext only moves an index and findclose empties the list. PathString joins its
 * parts with backslashes, while TKPath::cd and findfirst pass their text through
 * convertPathSeparator.
 */
#include "platform/base/tkfile.h"

#include <dirent.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/base/tkconsole.h"
#include "platform/base/tkstring.h"

// --- TKFile ---

TKFile::~TKFile() { Close(); }

bool TKFile::Open(const char* name, std::ios_base::openmode mode) {
  if (m_stream.is_open()) Close();
  m_mode = mode;
  if (!name) {
    m_stream.setstate(std::ios_base::failbit);
    return false;
  }
  m_stream.open(name, mode);
  if (!m_stream.is_open()) {
    // Marks the stream itself as failed, so code that tests the stream sees the failed open too.
    m_stream.setstate(std::ios_base::failbit);
    return false;
  }
  m_name = name;
  return true;
}

void TKFile::Close() {
  if (m_stream.is_open()) m_stream.close();
  m_stream.clear();
  m_name.clear();
}

int TKFile::Read(void* buffer, int count) {
  if (!buffer || count < 0) return -1;
  if (!m_stream.is_open()) {
    tkPrintf("TKFILE ERROR: read %d / %d bytes in file %s", 0, count, m_name.c_str());
    return 0;
  }
  m_stream.read(static_cast<char*>(buffer), count);
  int moved = static_cast<int>(m_stream.gcount());
  // A short read sets eofbit and failbit, which would block later reads. With 40 bytes left, a
  // request for 100 returns 40.
  m_stream.clear();
  return moved;
}

int TKFile::Write(const void* buffer, int count) {
  if (!buffer || count < 0) return -1;
  std::streampos before = m_stream.tellp();
  m_stream.write(static_cast<const char*>(buffer), count);
  if (m_stream.good()) return count;
  // tellp answers -1 while the stream is failed, so the state is cleared before measuring how far
  // the position moved.
  m_stream.clear();
  std::streampos after = m_stream.tellp();
  int written = (before >= 0 && after >= before) ? static_cast<int>(after - before) : 0;
  tkPrintf("TKFILE ERROR: wrote %d / %d bytes in file %s", written, count, m_name.c_str());
  return written;
}

// --- TKPath ---

TKPath::TKPath() {
  // The link names the running executable, whose folder becomes the base; if it cannot be read,
  // the base is the current directory.
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  m_path = error ? std::string(".") : executable.parent_path().string();
}

bool TKPath::cd(const char* relative) {
  if (!relative) return false;
  std::string folder = m_path + "/" + relative;
  // Checked before m_path changes, so a refused folder leaves the old path in place.
  if (folder.size() > MAX_PATH_TEXT) return false;
  convertPathSeparator(folder.data(), '/', '\\');
  m_path = std::move(folder);
  return true;
}

int TKPath::makeCurrent() const { return chdir(m_path.c_str()); }

// --- TKFileMatching ---

const char* TKFileMatching::finddata_t::name() const {
  if (index < 0 || index >= count || static_cast<std::size_t>(index) >= entries.size()) return "";
  return entries[static_cast<std::size_t>(index)].c_str();
}

bool TKFileMatching::findfirst(const char* pattern, finddata_t* data) {
  if (!data) return false;
  findclose(data);
  if (!pattern || strnlen(pattern, MAX_PATTERN + 1) > MAX_PATTERN) return false;
  std::string text(pattern);
  convertPathSeparator(text.data(), '/', '\\');
  std::string folder = "./";
  std::string namePattern = text;
  if (std::size_t slash = text.rfind('/'); slash != std::string::npos) {
    folder = text.substr(0, slash + 1);
    namePattern = text.substr(slash + 1);
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    // Matching ignores case and keeps readdir's order, which is unsorted. Without FNM_PERIOD, "*"
    // also matches "." and "..".
    if (fnmatch(namePattern.c_str(), entry->d_name, FNM_CASEFOLD) == 0) data->entries.emplace_back(entry->d_name);
  }
  closedir(dir);
  data->count = static_cast<int>(data->entries.size());
  return data->count > 0;
}

bool TKFileMatching::findnext(finddata_t* data) {
  if (!data) return false;
  // The index stops at count, so calls after the last match keep answering false.
  if (data->index < data->count) ++data->index;
  return data->index < data->count;
}

void TKFileMatching::findclose(finddata_t* data) {
  if (!data) return;
  data->entries.clear();
  data->entries.shrink_to_fit();
  data->index = 0;
  data->count = 0;
}

// --- PathString ---

PathString::PathString(const char* path) { addDir(path); }

void PathString::addDir(const char* path) {
  if (!path) return;
  const char* start = path;
  // The terminator also ends a folder, which keeps the last one; empty parts are skipped, so
  // "/a//b" gives a and b.
  for (const char* p = path;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      if (p > start) m_folders.emplace_back(start, p);
      if (*p == '\0') break;
      start = p + 1;
    }
  }
}

std::string PathString::str() const {
  std::string text;
  for (const std::string& folder : m_folders) {
    text += folder;
    text += '\\';
  }
  if (!m_file.empty()) {
    text += m_file;
  } else if (!text.empty()) {
    // With no file name, the last separator is dropped: folders a and b give a\b.
    text.pop_back();
  }
  return text;
}
