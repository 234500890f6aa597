// savedump <file> [-text]: prints a save file (gzip or plain) for developers and failing tests:
// its header (finished flag, save type, CRC), whether the CRC matches the bytes, and every
// token in order, indented by how deep the chunk names nest. -text reads a text-mode image.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "core/crc.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"

namespace {

bool printable(const char* token) {
  for (const char* c = token; *c != '\0'; ++c) {
    if (*c < 0x21 || *c > 0x7E) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: savedump <file> [-text]\n");
    return 2;
  }
  const bool text = argc > 2 && std::strcmp(argv[2], "-text") == 0;
  FilePath::AddAlias("host", "hd", 10, FilePathHD::Create("/", SM_Read));
  const std::string path = "host:" + std::filesystem::absolute(argv[1]).string();
  SaveGameData data(path.c_str(), SM_Read, SST_ReadFile, text ? SSWM_Text : SSWM_Binary);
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
  // A name seen a second time closes its chunk; others open one or name a field.
  std::vector<std::string> open;
  char token[SaveStream::TOKEN_CAPACITY + 1];
  while (data.stream()->getNextToken(token, SaveStream::TOKEN_CAPACITY)) {
    if (!printable(token)) continue;
    if (!open.empty() && open.back() == token) {
      open.pop_back();
      continue;
    }
    std::printf("%*s%s\n", static_cast<int>(2 * open.size()), "", token);
    if (std::strncmp(token, "m_", 2) != 0 && token[0] != '[') open.emplace_back(token);
  }
  if (data.failed()) {
    std::printf("stopped: %s\n", data.failure().c_str());
    status = 1;
  }
  return status;
}
