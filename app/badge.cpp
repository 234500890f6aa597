/*
 * Keeps a player badge as a source index and a fixed 32-byte name, and serves the built-in images
 * from memory. A badge turns into a path by joining the source's folder and the name. A path turns
 * into a badge only if its folder matches one of the three, and the default badge remains
 * otherwise. BuiltinSource looks names up in the null-terminated BADGES table.
 */
#include "app/badge.h"

#include <cstring>

#include "core/streams/ramstream.h"
#include "base/tkstring.h"

// The declaration carries the array size because sizeof in the table below needs a complete array
// type.
#define BADGE(n) extern const uint8_t kBadge_##n[16428];
BADGE(default) BADGE(0) BADGE(1) BADGE(2) BADGE(3) BADGE(4) BADGE(5) BADGE(6) BADGE(7) BADGE(8)
#undef BADGE

const BuiltinFile BADGES[] = {
    {"badges\\default.tga", kBadge_default, sizeof(kBadge_default)},
    {"badges\\0.tga", kBadge_0, sizeof(kBadge_0)},
    {"badges\\1.tga", kBadge_1, sizeof(kBadge_1)},
    {"badges\\2.tga", kBadge_2, sizeof(kBadge_2)},
    {"badges\\3.tga", kBadge_3, sizeof(kBadge_3)},
    {"badges\\4.tga", kBadge_4, sizeof(kBadge_4)},
    {"badges\\5.tga", kBadge_5, sizeof(kBadge_5)},
    {"badges\\6.tga", kBadge_6, sizeof(kBadge_6)},
    {"badges\\7.tga", kBadge_7, sizeof(kBadge_7)},
    {"badges\\8.tga", kBadge_8, sizeof(kBadge_8)},
    {nullptr, nullptr, 0},
};

void Badge::SetDefault() {
  m_source = 2;
  std::memset(m_name, 0, sizeof(m_name));
  // Copies the 11 characters without a terminator; the zeros written just before supply it.
  std::memcpy(m_name, "default.tga", 11);
}

void Badge::setRaw(uint8_t source, const char* name) {
  if (source > 2) {
    SetDefault();
    return;
  }
  m_source = source;
  // Reads the full 32 bytes whatever the name's length, so name must point to a whole record
  // field, not to a short string.
  std::memcpy(m_name, name, sizeof(m_name));
}

void Badge::SetFromPath(const char* path) {
  // Set first, so that every early return below leaves the default badge.
  SetDefault();
  if (path == nullptr || path[0] == '\0') return;
  char alias[FILEPATH_SIZE], folder[FILEPATH_SIZE], name[FILEPATH_SIZE], extension[FILEPATH_SIZE];
  if (!FilePath::SplitPath(path, alias, folder, name, extension)) return;
  std::string where = std::string(alias) + folder;
  if (!where.empty()) where.pop_back();
  const std::string file = std::string(name) + extension;
  // Exactly 32 characters still fit, filling the field with no terminator.
  if (file.size() > NAME_SIZE) return;
  for (int i = 0; i < 3; ++i) {
    if (lstrcmpi(where.c_str(), LOCATION_PATHS[i]) == 0) {
      m_source = static_cast<uint8_t>(i);
      std::memset(m_name, 0, sizeof(m_name));
      std::memcpy(m_name, file.data(), file.size());
      return;
    }
  }
}

// The bounded length is what makes a full 32-character name readable.
std::string Badge::GetName() const { return std::string(m_name, strnlen(m_name, NAME_SIZE)); }

std::string Badge::GetPath() const { return std::string(LOCATION_PATHS[m_source]) + "\\" + GetName(); }

bool BuiltinSource::ConvertFromAlias(char* out, const char* path, StreamMode) {
  std::strncpy(out, path, FILEPATH_SIZE - 1);
  out[FILEPATH_SIZE - 1] = '\0';
  return true;
}

bool BuiltinSource::ConvertToAlias(char* out, const char* path) { return ConvertFromAlias(out, path, SM_Read); }

std::unique_ptr<ByteStream> BuiltinSource::FileOpen(const char* path, StreamMode mode) {
  if ((mode & SM_Read) == 0 || (mode & SM_Write) != 0) return nullptr;
  for (const BuiltinFile* file = BADGES; file->name != nullptr; ++file) {
    if (lstrcmpi(path, file->name) != 0) continue;
    auto stream = std::make_unique<RamStream>();
    // The images are const, so the cast relies on the stream being opened for reading only.
    if (!stream->Attach(const_cast<uint8_t*>(file->data), file->size, false, SM_Read)) return nullptr;
    stream->SetStreamName(file->name);
    return stream;
  }
  return nullptr;
}

bool BuiltinSource::FileDel(const char*) { return false; }

int BuiltinSource::FileType(const char*, StreamMode) { return FILEPATH_TYPE_FILE; }

void BuiltinSource::FileList(const char* pattern, std::vector<std::string>& names) {
  if (std::strchr(pattern, '*') != nullptr) return;
  for (const BuiltinFile* file = BADGES; file->name != nullptr; ++file) {
    if (lstrcmpi(pattern, file->name) == 0) names.emplace_back(file->name);
  }
}
