// The game recorder: loading recorded games (every status), playing their orders back at their
// frames, recording a match with its checksum companion, snapshots and copies, and the
// recordings that are outside input (lengths past the data, damaged set-up images).

#include "game/session/recorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/gamesettings.h"
#include "core/byteio.h"
#include "game/session/gameobj.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/session/syncchecking.h"
#include "running_match.h"
#include "support/report_capture.h"

namespace vr2test {
namespace {

// Builds recordings byte by byte and feeds them to the recorder, then has the recorder write its
// own and takes those apart, so that reading and writing are checked against one layout: a
// 2576-byte header with the set-up image from byte 20, followed by records of frame, length and
// serialised order. A match that plays or records needs the load or the arming done before Start.
// The recorder and the researched() list are shared state, so what one round leaves behind can
// reach the next unless it is reset.
struct Record {
  uint32_t frame;
  uint32_t item;  // a research order of this item
};

// A recording as the recorder writes it: the header with the live set-up's image, then one
// research order per record. length: the data length to state (-1: the true one).
std::vector<uint8_t> Recording(uint32_t lastFrame, const std::vector<Record>& records, int64_t length = -1,
                               uint32_t magic = GameRecorder::Magic) {
  // The orders are serialised before the header because the header states their total size.
  ByteWriter data;
  for (const Record& r : records) {
    ByteWriter order;
    ResearchOrder(0, r.item).Serialize(order);
    data.U32BE(r.frame);
    data.U32BE(static_cast<uint32_t>(order.Buffer().size()));
    data.Bytes(order.Buffer().data(), order.Buffer().size());
  }
  std::vector<uint8_t> bytes(GameRecorder::HeaderSize);
  // This writer fills the vector in place; bytes it does not reach keep the zeros the vector was
  // created with.
  ByteWriter header(bytes.data(), bytes.size());
  header.U32BE(magic);
  // As an int64_t, -1 stays distinct from the 0xFFFFFFFF of an unfinished recording: the first
  // yields the real data size, the second goes into the field unchanged.
  header.U32BE(length < 0 ? static_cast<uint32_t>(data.Buffer().size()) : static_cast<uint32_t>(length));
  header.U32BE(0);
  header.U32BE(lastFrame);
  // Four 32-bit fields take bytes 0 to 15 and a fifth, left at zero here, takes 16 to 19, so the
  // image starts at 20.
  GameSettings::Instance()->WriteImage(bytes.data() + 20);
  bytes.insert(bytes.end(), data.Buffer().begin(), data.Buffer().end());
  return bytes;
}

class Recorded : public RunningMatch {
 protected:
  void SetUp() override {
    RunningMatch::SetUp();
    ASSERT_TRUE(recorderInstall());
  }
  void TearDown() override {
    // The base tear-down exits a match that is still running, so it comes first, while the
    // recorder still exists.
    RunningMatch::TearDown();
    GameRecorder::shutdown();
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The iterator pair keeps zero bytes, which the big-endian fields contain; a C string would
    // stop at the first one.
    m_player.write("playback/" + name, std::string(bytes.begin(), bytes.end()));
  }
  std::string Read(const std::string& relative) const { return m_player.read(relative); }
};

TEST_F(Recorded, LoadingAnswersWhatTheFileHolds) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: no file
    int status;
    const char* trace;
  };
  const std::vector<uint8_t> empty = Recording(5, {});
  // An empty recording is the header alone, so this pins HeaderSize to the 2576 that later checks
  // write out.
  ASSERT_EQ(empty.size(), 2576u);
  std::vector<uint8_t> cut = Recording(5, {{1, 1}});
  // The header was filled in before this byte went, so it states one byte more than the file
  // holds.
  cut.pop_back();
  const Case cases[] = {
      {"empty.rec", empty, GameRecorder::Loaded, nullptr},
      {"old.rec", Recording(5, {}, -1, 0x01011808), GameRecorder::TooOld, "Cannot load Recorded game. Version is too old."},
      {"cut.rec", cut, GameRecorder::WrongSize, "states"},
      {"unfinished.rec", Recording(5, {{1, 1}}, 0xFFFFFFFF), GameRecorder::NoLength, nullptr},
      {"missing.rec", {}, GameRecorder::CannotOpen, "cannot be opened"},
  };
  for (const Case& c : cases) {
    // missing.rec has no bytes and is therefore never written, which leaves nothing to open.
    if (!c.bytes.empty()) Put(c.name, c.bytes);
    ReportCapture capture;
    GameRecorder& recorder = GameRecorder::i();
    EXPECT_EQ(recorder.loadRecordedGame(c.name, false), c.status) << c.name;
    EXPECT_EQ(recorder.isPlayingBack(), c.status == GameRecorder::Loaded || c.status == GameRecorder::NoLength) << c.name;
    EXPECT_TRUE(c.trace == nullptr || capture.contains(c.trace)) << c.name;
    // Without this, a recording loaded by one case would still be playing in the next. A later i()
    // gives a usable recorder again.
    GameRecorder::shutdown();
  }
}

TEST_F(Recorded, ARecordingPlaysItsOrdersInTheStepAfterTheirFrameAndEndsAtItsLastFrame) {
  // Unfinished recordings play too, up to the last frame their header states.
  for (int64_t length : {int64_t(-1), int64_t(0xFFFFFFFF)}) {
    // Each match goes on from the world's frame.
    const uint32_t f = universe->getFrameCount();
    Put("three.rec", Recording(f + 6, {{f, 10}, {f + 3, 30}, {f + 3, 31}, {f + 5, 50}}, length));
    // Loaded and NoLength must both pass, since the second round's header states no true length.
    ASSERT_LE(GameRecorder::i().loadRecordedGame("three.rec", false), GameRecorder::Loaded);
    GameObj& game = Start();
    EXPECT_EQ(game.getUIProxy(), nullptr);  // no feedback while a recording plays
    game.SendOrder(std::make_unique<ResearchOrder>(0, 99u));  // not the recording's: dropped
    // Eight runs are two more than the recording lasts, so a frame count of f + 6 afterwards shows
    // that the world stopped at its end.
    Run(game, 8);
    // An order recorded at frame n runs at n + 1. With f = 0, the recorded frames 0, 3, 3 and 5
    // give 1, 4, 4 and 6.
    EXPECT_EQ(researched(), (std::vector<std::pair<uint32_t, uint32_t>>{{10, f + 1}, {30, f + 4}, {31, f + 4}, {50, f + 6}}));
    EXPECT_EQ(universe->getFrameCount(), f + 6);
    EXPECT_EQ(GameRecorder::i().playRecordedGame(f + 6), Recorder::EndOfRecording);
    game.ExitGame();
    EXPECT_FALSE(GameRecorder::exists());
    // The list is static and would carry this round's four orders into the next comparison.
    researched().clear();
  }
}

TEST_F(Recorded, AnEmptyRecordingPlaysToItsLastFrameWithoutOrders) {
  GameRecorder& recorder = GameRecorder::i();
  ASSERT_EQ(recorder.loadRecordedBytes(Recording(3, {}), false), GameRecorder::Loaded);
  for (uint32_t frame = 0; frame < 3; ++frame) EXPECT_EQ(recorder.playRecordedGame(frame), 0) << frame;
  EXPECT_EQ(recorder.playRecordedGame(3), Recorder::EndOfRecording);
  // The end is final: asking for an earlier frame does not start the orders again.
  EXPECT_EQ(recorder.playRecordedGame(0), Recorder::EndOfRecording);
}

TEST_F(Recorded, ARecordRunningPastTheDataEndsThePlaybackThere) {
  std::vector<uint8_t> bytes = Recording(9, {{1, 1}, {2, 2}}, 0xFFFFFFFF);
  // The second record claims more bytes than follow it.
  const std::size_t second = GameRecorder::HeaderSize + (bytes.size() - GameRecorder::HeaderSize) / 2;
  // Both records hold a research order of the same size, so the second starts halfway through the
  // data. Its length field follows the 4-byte frame.
  ByteWriter patch(bytes.data() + second + 4, 4);
  patch.U32BE(1000);
  GameRecorder& recorder = GameRecorder::i();
  ASSERT_EQ(recorder.loadRecordedBytes(bytes, false), GameRecorder::NoLength);
  // The result is the number of orders played at that frame, so the intact first record gives 1.
  EXPECT_EQ(recorder.playRecordedGame(1), 1);
  ReportCapture capture;
  EXPECT_EQ(recorder.playRecordedGame(2), Recorder::EndOfRecording);
  EXPECT_TRUE(capture.contains("runs past the end of the orders"));
}

TEST_F(Recorded, ADamagedSetUpImageFailsTheLoadAndKeepsTheSetUp) {
  struct Case {
    const char* what;
    std::size_t offset;  // in the image
    std::vector<uint8_t> bytes;
  };
  // The numeric cases overwrite one big-endian 32-bit field, so {0, 0, 0, 7} reads as seven. The
  // script file case fills 1024 bytes without a terminating zero.
  const Case cases[] = {
      {"seven players", 1176, {0, 0, 0, 7}},
      {"a slot of type 9", 1180, {0, 0, 0, 9}},
      {"an unterminated script file", 16, std::vector<uint8_t>(1024, 'x')},
      {"sync checking level 5", 2308, {0, 0, 0, 5}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Recording(3, {});
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + 20 + c.offset);
    ReportCapture capture;
    EXPECT_EQ(GameRecorder::i().loadRecordedBytes(bytes, false), GameRecorder::WrongSize) << c.what;
    EXPECT_TRUE(capture.contains("its game set-up")) << c.what;
    // Two is what the fixture set before the load. Another value would mean that the damaged image
    // had reached the live settings before it was rejected.
    EXPECT_EQ(GameSettings::Instance()->getMaxPlayers(), 2u) << c.what;
    EXPECT_FALSE(GameRecorder::i().isPlayingBack()) << c.what;
  }
}

TEST_F(Recorded, ExtremeCheckingRaisesTheSyncLevel) {
  ASSERT_EQ(GameRecorder::i().loadRecordedBytes(Recording(3, {}), true), GameRecorder::Loaded);
  EXPECT_EQ(GameSettings::Instance()->getSyncCheckingLevel(), SCL_ExtremeText);
}

// A recorded match: its file holds the header, the set-up and its orders (pause never), its
// companion each frame's checksum; a copy is byte for byte, a snapshot names its frame.
TEST_F(Recorded, ARecordedMatchWritesItsOrdersChecksumsCopiesAndSnapshots) {
  // Arming has to come before Start, which settles whether the match is recorded.
  EXPECT_TRUE(GameRecorder::i().enableRecorder(true));
  GameObj& game = Start();
  ASSERT_TRUE(GameRecorder::i().isRecording());
  sendResearchOrder(7, 0);
  sendPauseUniverse(true, 0);
  // Two runs take the match from frame 0 to 2, so item 8 is recorded at frame 2 and the third run
  // ends at frame 3.
  Run(game, 2);
  sendPauseUniverse(false, 0);
  sendResearchOrder(8, 1);
  Run(game, 1);
  // Taken while the world still stands at frame 3, because it must equal the checksum on the
  // companion's last line.
  const uint32_t last = SyncChecking::syncCheckingMinimal(true);
  ASSERT_TRUE(GameRecorder::i().snapshot(1234, false));
  ASSERT_TRUE(GameRecorder::i().snapshot(2, true));
  game.ExitGame();
  ASSERT_FALSE(GameRecorder::exists());

  const std::string rec = Read("playback/temp/recGame-temp.rec");
  ASSERT_GT(rec.size(), 2576u);
  ByteReader in(rec.data(), rec.size());
  EXPECT_EQ(in.U32BE(), GameRecorder::Magic);
  EXPECT_EQ(in.U32BE(), rec.size() - 2576);
  EXPECT_EQ(in.U32BE(), 0u);  // the local player
  EXPECT_EQ(in.U32BE(), 3u);  // the last frame
  in.Seek(2576);
  std::vector<std::pair<uint32_t, uint32_t>> records;  // frame, item
  while (in.Remaining() > 0) {
    const uint32_t frame = in.U32BE();
    const uint32_t length = in.U32BE();
    ByteReader order = in.Slice(in.Position(), length);
    // The slice is a reader of its own and leaves this one where it was, so the order's bytes have
    // to be skipped here.
    in.Skip(length);
    auto decoded = ExtractOrder(order);
    ASSERT_NE(decoded, nullptr);
    // This also proves that neither pause nor unpause was recorded, as either would fail here.
    ASSERT_EQ(decoded->getType(), OT_Research);
    records.emplace_back(frame, static_cast<const ResearchOrder&>(*decoded).getItem());
  }
  EXPECT_EQ(records, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 7}, {2, 8}}));

  const std::string sums = Read("playback/temp/recGame-temp.rec.sum");
  char line[32];
  std::snprintf(line, sizeof(line), "3 %08x\n", last);
  EXPECT_EQ(sums.substr(0, 2), "1 ");
  EXPECT_EQ(sums.substr(sums.size() - std::string(line).size()), line);

  const std::string snapshot = Read("playback/recGame-00001234-snapshot.rec");
  ASSERT_GE(snapshot.size(), 2576u);
  ByteReader head(snapshot.data(), 20);
  head.Skip(4);
  EXPECT_EQ(head.U32BE(), snapshot.size() - 2576);
  head.Skip(4);
  EXPECT_EQ(head.U32BE(), 1234u);
  const std::string second = Read("playback/recGame-00000002-snapshot.rec");
  ByteReader flagged(second.data(), 20);
  // With true as the second argument, the last-frame field stays 0 and the frame number goes into
  // the fifth field instead.
  flagged.Skip(12);
  EXPECT_EQ(flagged.U32BE(), 0u);
  EXPECT_EQ(flagged.U32BE(), 2u);

  // The match is over and its recorder gone, yet the temporary recording can still be copied, and
  // its companion goes along.
  EXPECT_TRUE(GameRecorder::i().saveRecordedGameAs("player:kept.rec"));
  EXPECT_EQ(Read("kept.rec"), rec);
  EXPECT_EQ(Read("kept.rec.sum"), sums);
}

TEST_F(Recorded, ARecordingThatCannotBeCreatedLeavesTheMatchUnrecorded) {
  // The temporary folder's place is taken by a file.
  m_player.write("playback/temp", "");
  GameRecorder::i().enableRecorder(true);
  // The file is opened during Start, so the capture has to exist before it.
  ReportCapture capture;
  GameObj& game = Start();
  EXPECT_TRUE(capture.contains("GameSettings file 'player:playback\\temp\\recGame-temp.rec' could not be opened"));
  EXPECT_FALSE(GameRecorder::i().isRecording());
  sendResearchOrder(7, 0);
  Run(game);
  EXPECT_EQ(researched().size(), 1u);
}

TEST_F(Recorded, TheNextMatchRecordsOnlyWhenArmed) {
  GameObj& game = Start();
  EXPECT_FALSE(GameRecorder::i().isRecording());
  game.ExitGame();
  EXPECT_FALSE(GameRecorder::i().enableRecorder(false));
  Start();
  EXPECT_FALSE(GameRecorder::i().isRecording());
}

// A playback compares each frame's checksum with the companion: the first difference is
// reported once; a companion cut short or broken off checks what it has.
TEST_F(Recorded, APlaybackReportsTheFirstFrameItsChecksumDiffersFrom) {
  struct Case {
    const char* what;
    std::string companion;  // "": none
    uint32_t diverged;
    std::string trace;
  };
  // The world stands still (no match steps it): each frame the playback is told of has the
  // same checksum.
  const uint32_t sum = SyncChecking::syncCheckingMinimal(true);
  char good[16], bad[16];
  std::snprintf(good, sizeof(good), "%08x", sum);
  // Flipping the lowest bit guarantees a different value: 0000000a would become 0000000b.
  std::snprintf(bad, sizeof(bad), "%08x", sum ^ 1u);
  const std::string g = good, b = bad;
  const Case cases[] = {
      {"agreeing", "1 " + g + "\n2 " + g + "\n3 " + g + "\n4 " + g + "\n", 0, ""},
      {"changed at 3", "1 " + g + "\n2 " + g + "\n3 " + b + "\n4 " + b + "\n", 3, ": " + b + " recorded"},
      {"cut short", "1 " + g + "\n2 " + g + "\n", 0, ""},
      {"broken off", "1 " + g + "\nnonsense\n3 " + b + "\n", 0, "line 2"},
      {"absent", "", 0, "it plays unchecked"},
  };
  for (const Case& c : cases) {
    Put("c.rec", Recording(5, {}));
    // The folder outlives the round, so without the removal the "absent" case would read the
    // companion of the case before it.
    std::filesystem::remove(m_player.path() / "playback/c.rec.sum");
    if (!c.companion.empty()) m_player.write("playback/c.rec.sum", c.companion);
    ReportCapture capture;
    GameRecorder& recorder = GameRecorder::i();
    ASSERT_EQ(recorder.loadRecordedGame("c.rec", false), GameRecorder::Loaded) << c.what;
    for (uint32_t frame = 1; frame <= 4; ++frame) recorder.stepDone(frame);
    EXPECT_EQ(recorder.divergedFrame(), c.diverged) << c.what;
    int reports = 0;
    for (const std::string& line : capture.lines()) reports += line.find("diverges") != std::string::npos;
    EXPECT_EQ(reports, c.diverged != 0 ? 1 : 0) << c.what;
    EXPECT_TRUE(c.trace.empty() || capture.contains(c.trace)) << c.what;
    GameRecorder::shutdown();
  }
}

}  // namespace
}  // namespace vr2test
