/*
 * Records a match's orders to a temporary file and feeds a recorded file back into a match frame
 * by frame. When recording, startRecorderInGame sets the mode, saveGameSettings opens the stream
 * and writes a provisional header, savePacket appends orders, stepDone collects checksum lines,
 * and finishRecording fills in the header's lengths. For playback, loadRecordedBytes checks the
 * bytes and switches the mode, after which playRecordedGame moves a cursor through the records and
 * stepDone compares checksums. m_mode decides which half is active, so most methods return at once
 * in the wrong mode.
 */
#include "game/session/recorder.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "app/appsystems.h"
#include "app/gamesettings.h"
#include "core/byteio.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/streams/replacementfile.h"
#include "game/session/gameobj.h"
#include "game/session/order.h"
#include "game/session/syncchecking.h"
#include "game/world/universe.h"
#include "base/cmdline.h"

namespace {

// Owned here and created by i(). The destructor sets it back to null, so the functions that delete
// it do not have to.
GameRecorder* s_recorder = nullptr;
// Armed by enableRecorder for the next match.
bool s_armed = false;

// Five 32-bit fields come before the image: 5 * 4 = 20 bytes, which leaves 2576 - 20 = 2556 for
// the image.
constexpr uint32_t kImageOffset = 20;
// Where the rules' MD5 lies in the set-up image.
constexpr uint32_t kImageRulesOffset = 2323;
constexpr const char* kFolder = "player:playback\\";
constexpr const char* kSumExtension = ".sum";

// Frame 0 stands in while there is no universe.
uint32_t frameNow() { return universe != nullptr ? universe->getFrameCount() : 0; }

// Most significant byte first: 01 01 18 09 reads as 0x01011809. Each of the upper bytes is widened
// before its shift, so a top byte of 0x80 or more does not shift into the sign of an int.
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The caller must own four writable bytes at p; the header fields are patched in place this way.
void putBe32(uint8_t* p, uint32_t v) {
  ByteWriter w(p, 4);
  w.U32BE(v);
}

// The whole file at an aliased path; false when it cannot be opened or read.
bool readWhole(const char* path, std::vector<uint8_t>& bytes) {
  ByteStreamProxy in = FilePath::OpenStream(path, SM_Read);
  if (!in) return false;
  bytes.resize(in->GetLen());
  // A short read counts as a failure, though bytes has been resized by then, so callers must not
  // use it after false.
  return in->Read(bytes.data(), bytes.size()) == bytes.size();
}

// Replaces the file at path (aliased or host notation) by bytes, only once they are whole.
bool writeWhole(const std::string& path, const void* bytes, std::size_t size) {
  std::string real = path;
  if (FilePath::ContainsAlias(path.c_str())) {
    // ConvertFromAlias rewrites the path in place and needs a writable buffer. A path that fills
    // it without room for the terminating zero is refused before the copy.
    char buffer[FILEPATH_SIZE];
    if (path.size() >= sizeof(buffer)) return false;
    std::strcpy(buffer, path.c_str());
    if (!FilePath::ConvertFromAlias(buffer, SM_Write)) return false;
    real = buffer;
  }
  ReplacementFile out(real.c_str());
  // The && chain reaches Commit only after every byte was accepted, so a partial write is never
  // committed.
  return out.IsOpen() && out.Write(bytes, size) == size && out.Commit();
}

}  // namespace

// Creating the recorder also registers it with Recorder, which is how the rest of the match finds
// it.
GameRecorder& GameRecorder::i() {
  if (s_recorder == nullptr) {
    s_recorder = new GameRecorder();
    Recorder::set(s_recorder);
  }
  return *s_recorder;
}

bool GameRecorder::exists() { return s_recorder != nullptr; }

// Ends the recorder without finishRecording; that belongs to shutdownRecorderInGame. Deleting null
// is harmless, so it may run when no recorder was made.
bool GameRecorder::shutdown() {
  delete s_recorder;
  return true;
}

bool GameRecorder::startRecorderInGame() {
  GameRecorder& recorder = i();
  // Only an idle recorder starts to record. One already loaded for playback stays in Playback even
  // when recording is armed.
  if (recorder.m_mode == Idle && (s_armed || CmdLine::Exist("record"))) recorder.m_mode = Recording;
  // Cleared whether or not it was used, so enableRecorder arms a single match, while the command
  // line switch applies to each one.
  s_armed = false;
  return true;
}

bool GameRecorder::shutdownRecorderInGame() {
  if (s_recorder == nullptr) return true;
  // Must come before the delete, as the header's lengths and the checksum lines are still only in
  // this object.
  if (s_recorder->m_mode == Recording) s_recorder->finishRecording();
  delete s_recorder;
  return true;
}

GameRecorder::GameRecorder() = default;

GameRecorder::~GameRecorder() {
  if (s_recorder == this) s_recorder = nullptr;
  // Compared first, so that a different recorder registered in the meantime stays registered.
  if (Recorder::i() == this) Recorder::set(nullptr);
}

// Resets playback data only. m_mode, m_status and the recording stream are left alone, and the
// callers set the status themselves.
void GameRecorder::dropRecording() {
  m_header.clear();
  m_data.clear();
  m_cursor = 0;
  m_lastFrame = 0;
  m_sums.clear();
  m_nextSum = 0;
  m_checked = false;
  m_divergedAt = 0;
}

int GameRecorder::loadRecordedGame(const char* name, bool extreme) {
  m_extreme = extreme;
  dropRecording();
  // A null name is replaced by an empty string here because the path is still printed in the trace
  // below.
  const std::string path = std::string(kFolder) + (name != nullptr ? name : "");
  std::vector<uint8_t> bytes;
  if (name == nullptr || !readWhole(path.c_str(), bytes)) {
    dbTracef("Cannot load Recorded game '%s': it cannot be opened.", path.c_str());
    return m_status = CannotOpen;
  }
  const int status = loadRecordedBytes(std::move(bytes), extreme);
  // NoLength is a usable result too: an unfinished recording goes on to its checksums and the
  // start request.
  if (status != Loaded && status != NoLength) return status;
  // Has to follow loadRecordedBytes, whose dropRecording would clear the checksums again.
  loadChecksums(path + kSumExtension);
  if (AppObj::Instance() != nullptr) AppObj::Instance()->Request(AppObj::RequestStartGame);
  return m_status;
}

// Checks everything before it stores the header and data or changes m_mode. After a failed load
// the data is empty and m_lastFrame is 0, so a recorder still in Playback answers EndOfRecording
// at its next frame.
int GameRecorder::loadRecordedBytes(std::vector<uint8_t> bytes, bool extreme) {
  m_extreme = extreme;
  dropRecording();
  if (bytes.size() < 4 || be32(bytes.data()) != Magic) {
    dbTracef("Cannot load Recorded game. Version is too old.");
    return m_status = TooOld;
  }
  if (bytes.size() < HeaderSize) {
    dbTracef("Cannot load Recorded game: %zu bytes are shorter than its header", bytes.size());
    return m_status = WrongSize;
  }
  m_localPlayer = be32(bytes.data() + 8);
  // Cannot wrap, since shorter input has returned above. A file of 3000 bytes holds 3000 - 2576 =
  // 424 bytes of orders, and the header must state 424 or Unfinished.
  const std::size_t length = bytes.size() - HeaderSize;
  const uint32_t stated = be32(bytes.data() + 4);
  if (stated != Unfinished && stated != length) {
    dbTracef("Cannot load Recorded game: it states %u bytes of orders and holds %zu", stated, length);
    return m_status = WrongSize;
  }
  GameSettings* settings = GameSettings::Instance();
  if (settings == nullptr) {
    // No set-up yet: one for the recording's rules.
    uint8_t digest[MD5::DIGEST_SIZE];
    // Reads 16 bytes from offset 20 + 2323 = 2343, well inside the header whose size was checked
    // above.
    std::memcpy(digest, bytes.data() + kImageOffset + kImageRulesOffset, sizeof(digest));
    GameSettings::Restart(MD5Hash(digest));
    settings = GameSettings::Instance();
  }
  std::string error;
  if (settings == nullptr || !settings->ReadImage(bytes.data() + kImageOffset, error)) {
    dbTracef("Cannot load Recorded game: its game set-up %s", settings == nullptr ? "names no rules" : error.c_str());
    return m_status = WrongSize;
  }
  if (extreme) settings->setSyncCheckingLevel(SCL_ExtremeText);
  m_lastFrame = be32(bytes.data() + 12);
  m_header.assign(bytes.begin(), bytes.begin() + HeaderSize);
  m_data.assign(bytes.begin() + HeaderSize, bytes.end());
  m_mode = Playback;
  // Loaded and NoLength are both negative, as are the failures, so callers compare with the names
  // and not with zero.
  return m_status = stated == Unfinished ? NoLength : Loaded;
}

void GameRecorder::loadChecksums(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!readWhole(path.c_str(), bytes)) {
    dbTracef("Recorded game: no checksums beside it (%s); it plays unchecked", path.c_str());
    return;
  }
  // Set before the rows are parsed, so a bad row further down still leaves the good ones before it
  // in use.
  m_checked = true;
  const std::string text(bytes.begin(), bytes.end());
  std::size_t at = 0;
  for (unsigned line = 1; at < text.size(); ++line) {
    std::size_t end = text.find('\n', at);
    // The last row may lack its newline.
    if (end == std::string::npos) end = text.size();
    const std::string row = text.substr(at, end - at);
    at = end + 1;
    unsigned frame = 0, sum = 0;
    char extra = 0;
    // The third conversion catches trailing text: "12 beef" converts two fields and passes, "12
    // beef x" converts three and is refused. Frames must also rise strictly, because stepDone
    // walks the list forward only.
    if (std::sscanf(row.c_str(), "%u %x %c", &frame, &sum, &extra) != 2 ||
        (!m_sums.empty() && frame <= m_sums.back().first)) {
      dbTracef("Recorded game: line %u of %s (\"%.40s\") is no frame and checksum; frames from there on are unchecked",
               line, path.c_str(), row.c_str());
      break;
    }
    m_sums.emplace_back(frame, sum);
  }
}

uint32_t GameRecorder::getMaxFrame() const { return m_lastFrame; }

int GameRecorder::playRecordedGame(uint32_t frame) {
  // The end is final: once reached, later calls repeat the answer until another load sets a new
  // status.
  if (m_status == EndOfRecording) return EndOfRecording;
  // m_lastFrame itself is not played: with a last frame of 100, frame 99 is the last one to send
  // orders.
  if (m_mode != Playback || frame >= m_lastFrame) return m_status = EndOfRecording;
  int visited = 0;
  while (m_cursor < m_data.size()) {
    const std::size_t left = m_data.size() - m_cursor;
    const uint8_t* record = m_data.data() + m_cursor;
    // Stops at the first record of another frame and leaves it for a later call. Frames must
    // therefore be asked for in rising order, without skipping one that has records.
    if (left >= 8 && be32(record) != frame) break;
    // The sum is made in 64 bits, as 8 + 0xFFFFFFFF would wrap to 7 in 32 bits and seem to fit.
    // With 20 bytes left, a length of 12 just fits and 13 ends the playback.
    if (left < 8 || 8 + static_cast<uint64_t>(be32(record + 4)) > left) {
      dbTracef("Recorded game: the record at byte %zu runs past the end of the orders (%zu bytes left); playback ends",
               m_cursor + HeaderSize, left);
      m_cursor = m_data.size();
      return m_status = EndOfRecording;
    }
    const uint32_t length = be32(record + 4);
    ByteReader in(record + 8, length);
    std::unique_ptr<Order> order = ExtractOrder(in);
    // An order that cannot be extracted is passed over, yet its record still counts in the answer
    // and moves the cursor.
    if (order && GameObj::Instance() != nullptr) GameObj::Instance()->SendOrder(std::move(order), true);
    m_cursor += 8 + length;
    ++visited;
  }
  return visited;
}

void GameRecorder::updateSwitchPlayer() {
  // The request is taken once and cleared, so each one switches a single time.
  if (!m_switchPlayer) return;
  m_switchPlayer = false;
  if (universe != nullptr) universe->switchCurrentPlayer();
}

bool GameRecorder::enableRecorder(bool on) {
  s_armed = on;
  return on;
}

void GameRecorder::saveGameSettings() {
  if (m_mode != Recording) return;
  m_sumLines.clear();
  m_stream.reset();
  {
    // The proxy is destroyed at the end of this block, so the file is created and released before
    // it is opened for both reading and writing. snapshot needs the read access.
    ByteStreamProxy created = FilePath::OpenStream(TempFile, SM_Write);
  }
  m_stream = FilePath::OpenStream(TempFile, SM_ReadWrite);
  GameSettings* settings = GameSettings::Instance();
  if (!m_stream || settings == nullptr) {
    // The match goes on unrecorded.
    dbTracef("GameSettings file '%s' could not be opened\n", TempFile);
    m_stream.reset();
    m_mode = Idle;
    return;
  }
  // Zero-filled, so the last frame and the snapshot's frame read 0 until they are patched.
  uint8_t header[HeaderSize] = {};
  ByteWriter w(header, sizeof(header));
  w.U32BE(Magic);
  // Stands in for the data length until finishRecording knows it; loadRecordedBytes accepts it as
  // an unfinished recording.
  w.U32BE(Unfinished);
  w.U32BE(static_cast<uint32_t>(settings->GetLocalPlayerIndex()));
  settings->WriteImage(header + kImageOffset);
  m_stream->Write(header, sizeof(header));
  m_stream->Flush();
}

void GameRecorder::savePacket(const Order& order) {
  if (m_mode != Recording || !m_stream) return;
  if (order.getType() == OT_Pause || order.getType() == OT_Unpause) return;
  ByteWriter w;
  w.U32BE(frameNow());
  // Holds the place of the length, which is known only once the order has been serialized.
  w.U32BE(0);
  order.Serialize(w);
  std::vector<uint8_t> bytes = w.Take();
  // The two leading fields are not counted: an order of 30 wire bytes makes a 38-byte record with
  // the length 30.
  putBe32(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 8));
  m_stream->Write(bytes.data(), bytes.size());
}

void GameRecorder::stepDone(uint32_t frame) {
  if (m_mode == Recording) {
    // Ten digits, a space, eight hex digits, a newline and the terminating zero take 21
    // characters, so 32 suffice.
    char line[32];
    std::snprintf(line, sizeof(line), "%u %08x\n", frame, SyncChecking::syncCheckingMinimal(true));
    m_sumLines += line;
    return;
  }
  // Comparing stops at the first difference, so m_divergedAt keeps the earliest frame and the
  // trace appears once.
  if (m_mode != Playback || !m_checked || m_divergedAt != 0) return;
  while (m_nextSum < m_sums.size() && m_sums[m_nextSum].first < frame) ++m_nextSum;
  // A frame without a recorded checksum is left uncompared, and the checksum is then not computed
  // either.
  if (m_nextSum == m_sums.size() || m_sums[m_nextSum].first != frame) return;
  const uint32_t played = SyncChecking::syncCheckingMinimal(true);
  if (played == m_sums[m_nextSum].second) return;
  m_divergedAt = frame;
  dbTracef("Recorded game diverges at frame %u: %08x recorded, %08x played", frame, m_sums[m_nextSum].second, played);
}

void GameRecorder::finishRecording() {
  if (!m_stream) {
    m_mode = Idle;
    return;
  }
  m_stream->Flush();
  const unsigned long length = m_stream->GetLen();
  uint8_t field[4];
  putBe32(field, static_cast<uint32_t>(length - HeaderSize));
  // Offset 4 is the data length and offset 12 the last frame. Both are overwritten in place, and
  // the stream is closed straight afterwards, so the moved position does not matter.
  m_stream->SetPos(4);
  m_stream->Write(field, 4);
  putBe32(field, frameNow());
  m_stream->SetPos(12);
  m_stream->Write(field, 4);
  m_stream->Flush();
  m_stream.reset();
  // A failure here costs only the checksums; the recording is already complete and will play
  // unchecked.
  if (!writeWhole(std::string(TempFile) + kSumExtension, m_sumLines.data(), m_sumLines.size()))
    dbTracef("Recorded game: its checksums could not be written beside %s", TempFile);
  m_sumLines.clear();
  m_mode = Idle;
}

bool GameRecorder::snapshot(uint32_t frame, bool flagged) {
  if (m_mode != Recording || !m_stream) return false;
  m_stream->Flush();
  // savePacket writes at the current position, so it is remembered here and restored below even
  // when the read fails. Otherwise the next order would overwrite earlier data.
  const unsigned long end = m_stream->GetPos();
  std::vector<uint8_t> bytes(m_stream->GetLen());
  const bool read = m_stream->SetPos(0) && m_stream->Read(bytes.data(), bytes.size()) == bytes.size();
  m_stream->SetPos(end);
  if (!read || bytes.size() < HeaderSize) return false;
  // Only the copy in memory is patched; the running file keeps its Unfinished length.
  putBe32(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - HeaderSize));
  putBe32(bytes.data() + (flagged ? 16 : 12), frame);
  char name[64];
  // The longest name has 16 + 8 + 10 + 13 = 47 characters, which fits with its terminating zero.
  std::snprintf(name, sizeof(name), "%srecGame-%08" PRIu32 "-snapshot.rec", kFolder, frame);
  return writeWhole(name, bytes.data(), bytes.size());
}

bool GameRecorder::saveRecordedGameAs(const char* file) const {
  if (file == nullptr || file[0] == '\0') return false;
  std::vector<uint8_t> bytes;
  if (!readWhole(TempFile, bytes) || !writeWhole(file, bytes.data(), bytes.size())) return false;
  const std::string sums = std::string(TempFile) + kSumExtension;
  // A recording without checksums still counts as saved, since playback can do without them.
  if (!FilePath::FileExists(sums.c_str())) return true;
  return readWhole(sums.c_str(), bytes) && writeWhole(std::string(file) + kSumExtension, bytes.data(), bytes.size());
}

bool recorderInstall() {
  // The row passes no result back; the outcome stays readable through getStatus.
  AppCall::RecorderLoadRecordedGame.install([](const char* file, bool extreme) {
    GameRecorder::i().loadRecordedGame(file, extreme);
  });
  // The chain stops at the first row that fails and leaves the rows before it installed.
  return AppSystemInstall<bool()>(CallName::Recorder_shutdown, GameRecorder::shutdown) &&
         AppSystemInstall<bool()>(CallName::Recorder_startRecorderInGame, GameRecorder::startRecorderInGame) &&
         AppSystemInstall<bool()>(CallName::Recorder_shutdownRecorderInGame, GameRecorder::shutdownRecorderInGame);
}
