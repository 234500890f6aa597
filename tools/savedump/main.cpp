// savedump <file> [-text]: prints a save file (gzip or plain) for developers and failing tests:
// its header (finished flag, save type, CRC), whether the CRC matches the bytes, and every
// token in order, indented by how deep the chunks nest. -text reads a text-mode image. Exit
// status 0 for a finished save whose CRC matches, 1 for any other file.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "core/crc.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"

namespace {

bool isNameChar(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '[' ||
         c == ']' || c == '/' || c == '.';
}
bool isSeparator(uint8_t c) { return c == 0 || c == ' ' || c == ',' || c == '\n' || c == '\r'; }

// Lists the tokens of an image from its bytes. In the binary form a value is glued to the token
// after it, so a token is a run of name characters before a ":" that follows a separator or
// another token's ":"; a chunk's name is followed by a line end where a field's key is followed
// by its value, and the chunk closes where its name comes again. The records of
// the object lists ("[saveobj]", an index, a type name) are read as what they are.
class TokenLister {
 public:
  TokenLister(const std::vector<uint8_t>& bytes, bool text) : m_bytes(bytes), m_text(text) {}

  void list() {
    // Read every token first: a chunk's name comes again where it closes, while a field whose
    // value is empty is also followed by a line end, but only once.
    struct Entry {
      std::string line;
      bool chunkLike;
    };
    std::vector<Entry> entries;
    size_t at = 0;
    std::string token;
    while (next(at, token)) {
      if (token == "[HEADER_Token]") {
        at += m_text ? 24 : 12;
      } else if (token == "[saveobj]" || token == "[Objects]") {
        const uint32_t number = readNumber(at);
        std::string type;
        if (token == "[saveobj]" && nextAt(at, type)) {
          entries.push_back({token + " " + std::to_string(number) + " " + type, false});
        } else {
          entries.push_back({token + " " + std::to_string(number), false});
        }
      } else {
        entries.push_back({token, token[0] != '[' && token.compare(0, 2, "m_") != 0 && lineEndAt(at)});
      }
    }
    std::vector<bool> closedLater(entries.size(), false);
    std::set<std::string> later;
    for (size_t i = entries.size(); i-- > 0;) {
      if (!entries[i].chunkLike) continue;
      closedLater[i] = later.count(entries[i].line) != 0;
      later.insert(entries[i].line);
    }
    std::vector<std::string> open;
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& entry = entries[i];
      if (entry.chunkLike && !open.empty() && open.back() == entry.line) {
        open.pop_back();
        continue;
      }
      std::printf("%*s%s\n", static_cast<int>(2 * open.size()), "", entry.line.c_str());
      if (entry.chunkLike && closedLater[i]) open.push_back(entry.line);
    }
  }

 private:
  // The next token from at on; at moves past its ":".
  bool next(size_t& at, std::string& token) {
    for (size_t colon = at; colon < m_bytes.size(); ++colon) {
      if (m_bytes[colon] != ':') continue;
      size_t start = colon;
      while (start > at && isNameChar(m_bytes[start - 1])) --start;
      // A chunk saved as a field's value follows its key's ":" at once.
      if (start == colon || (start > 0 && !isSeparator(m_bytes[start - 1]) && m_bytes[start - 1] != ':')) continue;
      token.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(start), m_bytes.begin() + static_cast<std::ptrdiff_t>(colon));
      at = colon + 1;
      return true;
    }
    at = m_bytes.size();
    return false;
  }
  // The token that starts at at, after separators only.
  bool nextAt(size_t& at, std::string& token) {
    while (at < m_bytes.size() && isSeparator(m_bytes[at])) ++at;
    const size_t start = at;
    while (at < m_bytes.size() && isNameChar(m_bytes[at])) ++at;
    if (at == start || at == m_bytes.size() || m_bytes[at] != ':') return false;
    token.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(start), m_bytes.begin() + static_cast<std::ptrdiff_t>(at));
    ++at;
    return true;
  }
  // A 32-bit number: four bytes, most significant first, or eight hexadecimal digits.
  uint32_t readNumber(size_t& at) {
    uint32_t value = 0;
    if (m_text) {
      while (at < m_bytes.size() && m_bytes[at] == ' ') ++at;
      for (int i = 0; i < 8 && at < m_bytes.size() && getNibbleHex(static_cast<char>(m_bytes[at])) >= 0; ++i, ++at)
        value = value << 4 | static_cast<uint32_t>(getNibbleHex(static_cast<char>(m_bytes[at])));
      return value;
    }
    for (int i = 0; i < 4 && at < m_bytes.size(); ++i, ++at) value = value << 8 | m_bytes[at];
    return value;
  }
  bool lineEndAt(size_t at) const {
    if (m_text) return at < m_bytes.size() && m_bytes[at] == '\n';
    static const uint8_t kLineEnd[4] = {0x00, 0x00, 0x0A, 0x0D};
    return at + 4 <= m_bytes.size() && std::memcmp(m_bytes.data() + at, kLineEnd, 4) == 0;
  }
  const std::vector<uint8_t>& m_bytes;
  bool m_text;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: savedump <file> [-text]\n");
    return 2;
  }
  const bool text = argc > 2 && std::strcmp(argv[2], "-text") == 0;
  // No alias is added: while the alias table is empty the file service takes a name as a real
  // path, so the file is read under the name the user gave, whatever folder it is in.
  const char* path = argv[1];
  if (FilePathHDRaw::UnaliasedFileType(path) != FILEPATH_TYPE_FILE || !FilePathHDRaw::UnaliasedFileExists(path)) {
    std::fprintf(stderr, "savedump: %s cannot be read\n", path);
    return 1;
  }
  SaveGameData data(path, SM_Read, SST_ReadFile, text ? SSWM_Text : SSWM_Binary);
  const std::vector<uint8_t> bytes = data.stream()->bytes();
  std::printf("%s: %zu bytes uncompressed\n", argv[1], bytes.size());
  if (data.failed()) {
    std::printf("no header: %s\n", data.failure().c_str() + (data.failure()[0] == '\n' ? 1 : 0));
    return 1;
  }
  const SaveGameData::Header& header = data.getInfo();
  std::printf("header: finished %u, save type %u, CRC %08X\n", unsigned(header.finished), unsigned(header.saveType),
              unsigned(header.crc));
  int status = 0;
  if (!text) {
    std::vector<uint8_t> zeroed = bytes;
    const unsigned at = data.headerOffset();
    if (at + 12 <= zeroed.size()) std::memset(zeroed.data() + at, 0, 12);
    CRC crc;
    crc.AddValues(zeroed.data(), zeroed.size());
    const bool match = crc.GetCRC() == header.crc;
    std::printf("CRC of the bytes: %08X (%s)\n", unsigned(crc.GetCRC()), match ? "matches" : "DOES NOT MATCH");
    status = match && header.finished == 1 ? 0 : 1;
  }
  TokenLister(bytes, text).list();
  return status;
}
