// Moving and mesh-carrying space objects, their bodies and latch managers saved and loaded.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "core/byteio.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/physics/zeromassbody.h"
#include "moving_save.h"
#include "support/report_capture.h"
#include "support/save_image.h"

namespace {

using vr2test::After;
using vr2test::IndexOf;
using vr2test::Patch32;
using vr2test::restored;
using vr2test::SavedMarker;
using vr2test::SavedShip;
using vr2test::SavedShot;

// A carrier with one object latching to it and one latched at once, a free shot and a
// turned marker, a few steps into the game.
struct Scene {
  // The members' order is the order of creation, and so of the image's object list: after a load,
  // objects[0] is the carrier and objects[1] the docker.
  SavedShip carrier{"Carrier"};
  SavedShip docker{"Docker"};
  SavedShip clamp{"Clamp"};
  SavedShot shot;
  SavedMarker marker;

  // frame is the fixture's counter, which MovingWorld installs as the rigid bodies' frame source;
  // the loop raises it before each solve so that every step is a new frame.
  explicit Scene(uint32_t& frame) {
    carrier.setPosition(vector3(10.0f, -4.0f, 250.0f));
    carrier.setVelocity(vector3(3.0f, 0.5f, -1.25f));
    carrier.setAngularVelocity(vector3(0.01f, 0.2f, 0.0f));
    docker.setPosition(vector3(-40.0f, 12.0f, 200.0f));
    shot.setPosition(vector3(1.0f, 2.0f, 3.0f));
    shot.setVelocity(vector3(0.0f, 0.0f, 100.0f));
    shot.setAngularVelocity(vector3(0.5f, 0.0f, 0.0f));
    matrix3 turned;
    turned.MakeRotateXYZ(0.2f, 0.4f, -0.3f);
    marker.setTransform(vector3(7.0f, 8.0f, 9.0f), turned);
    // Latched before the clamp, the docker holds record 0, the one the round trip test advances
    // after the load.
    carrier.getLatchManager()->latchObject(&docker, vector3(0.0f, 15.0f, -30.0f), turned, false);
    carrier.getLatchManager()->latchObject(&clamp, vector3(5.0f, -5.0f, 0.0f), matrix3::ident, true);
    for (int step = 0; step < 3; ++step) {
      ++frame;
      PhysicsEngine::i().solve(0.1f);
      for (SobWithMesh* ship : {&carrier, &docker, &clamp}) ship->update(0.1f);
      shot.update(0.1f);
    }
    marker.getCoordSysQuat();
  }
};

// The bits of everything the objects saved that the simulation reads, ships first.
std::vector<uint32_t> Snapshot(const std::vector<Sob*>& objects) {
  std::vector<uint32_t> out;
  // Appends a value's raw bytes as 32-bit words: a vector3 of three floats adds 12 / 4 = 3. The
  // size must be a multiple of 4, or the copy would run past the words added, hence the bools
  // widened to uint32_t. Comparing bits also tells +0 from -0 and lets identical NaNs match.
  auto add = [&out](const auto& value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof value / 4);
    std::memcpy(out.data() + at, &value, sizeof value);
  };
  for (Sob* sob : objects) {
    add(sob->getSobID().getID());
    add(sob->getPosition());
    add(sob->getCoordSysQuat());
    add(sob->getVelocity());
    add(sob->getAngularVelocity());
    add(sob->getOldPosition());
    add(sob->getOldCoordSysQuat());
    add(sob->getCoordSys());
    // Objects without a mesh stop at the eight values above.
    if (SobWithMesh* mesh = sob->getSobMeshPtr()) {
      add(static_cast<uint32_t>(mesh->isLatched()));
      // A load makes new objects at new addresses, so the link is compared by id, with 0 for an
      // object latched to nothing.
      const Sob* to = mesh->getWhatWeAreLatchedTo();
      add(to != nullptr ? to->getSobID().getID() : 0u);
      add(mesh->getSobDieTimeLeft());
      const LatchManager& latches = *mesh->getLatchManager();
      add(static_cast<uint32_t>(latches.getLatchedSelection().size()));
      for (const auto& r : latches.getRecords()) {
        add(r->id.getID());
        // An id equal in number could still lead nowhere after a load, so whether it finds its
        // object is recorded too.
        add(static_cast<uint32_t>(r->id.getSobPtr() != nullptr));
        add(r->targetPosition);
        add(r->targetOrientation);
        add(r->startPosition);
        add(r->startOrientation);
        add(r->progress);
      }
    }
  }
  return out;
}

class MovingSave : public vr2test::MovingSaveWorld {};

TEST_F(MovingSave, ObjectsBodiesAndLatchesRoundTripInEveryForm) {
  for (SaveType type : {ST_Normal, ST_Deterministic}) {
    for (SaveStreamWriteMode mode : {SSWM_Binary, SSWM_Text}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " mode " << mode);
      std::vector<uint8_t> image;
      std::vector<uint32_t> before;
      {
        // The scene ends with this block, so the originals and their bodies are gone before
        // NewGame restarts the ids and the engine; only the words and the image outlive it.
        Scene scene(frame());
        before = Snapshot({&scene.carrier, &scene.docker, &scene.clamp, &scene.shot, &scene.marker});
        image = Save(type, mode);
      }
      NewGame();
      SaveGameData data(image, mode, "moving.sav");
      ASSERT_TRUE(Load(data)) << data.failure();
      ASSERT_EQ(restored().size(), 5u);
      std::vector<Sob*> objects;
      for (auto& sob : restored()) objects.push_back(sob.get());
      EXPECT_EQ(Snapshot(objects), before);
      // The restored bodies are the ones the engine steps.
      EXPECT_EQ(PhysicsEngine::i().deterministicObjects().size(), 4u);
      auto* carrier = static_cast<SobWithMesh*>(objects[0]);
      EXPECT_EQ(carrier->getLatchManager()->getLatchedSelection()[0], objects[1]);
      // The loaded carrier's step goes on moving the object latching to it.
      const float progress = carrier->getLatchManager()->getRecords()[0]->progress;
      carrier->update(0.1f);
      // One update adds one latchStep, capped at 1: with a step of 0.1, a progress of 0.3 would
      // become 0.4 and 0.95 would become 1.
      EXPECT_EQ(carrier->getLatchManager()->getRecords()[0]->progress,
                std::min(progress + ITweak::i()->docking.latchStep, 1.0f));
      // Loads append to restored(); left uncleared, the next pass would find 10 objects where it
      // expects 5.
      DeleteRestored();
      NewGame();
    }
  }
}

TEST_F(MovingSave, TheOriginalTeamColourIsInNormalSavesOnly) {
  std::vector<uint8_t> normal, determ;
  {
    Scene scene(frame());
    // Both images come from one unchanged scene, so the save type alone accounts for a field found
    // in one and not the other.
    normal = Save(ST_Normal, SSWM_Binary);
    determ = Save(ST_Deterministic, SSWM_Binary);
  }
  // Even the binary form spells out its keys, so a text search over the bytes finds them.
  const std::string n(normal.begin(), normal.end()), d(determ.begin(), determ.end());
  EXPECT_NE(n.find("m_origTeamColourHandle:"), std::string::npos);
  EXPECT_EQ(d.find("m_origTeamColourHandle:"), std::string::npos);
  // Shows that the deterministic image does hold the ships' fields, so the missing colour is not
  // just a missing ship.
  EXPECT_NE(d.find("m_latchManager:"), std::string::npos);
}

// A damaged image fails its load with a message naming the field, and the program goes on.
TEST_F(MovingSave, BadAndCutChunksFailTheLoadNamingTheField) {
  std::vector<uint8_t> image;
  {
    Scene scene(frame());
    image = Save(ST_Normal, SSWM_Binary);
  }
  // The number by which the first ship names its body, stored high byte first; written into the
  // second ship's field, it makes both claim one body.
  const auto firstBody = [&] { return ByteReader(image.data() + After(image, "m_rigidBody:"), 4).U32BE(); };
  // Start of the first latch record's data: the id is at 0 and the progress at 60, after the id's
  // 4 bytes, two positions of 12 and two orientations of 16.
  const std::size_t record = After(image, "LatchData:");
  struct Case {
    const char* what;
    std::size_t at;
    uint32_t value;
    const char* message;
  };
  // Each case overwrites one 32-bit field at its offset and expects message as a part of the
  // failure. 0x7FFFFFFF is 2147483647, the largest signed count, as the expected texts spell it; a
  // float goes in by its bits.
  const Case cases[] = {
      {"a shot's body as a ship's", After(image, "m_rigidBody:"), IndexOf(image, "ZeroMassBody"),
       "m_rigidBody names a ZeroMassBody, not a RigidBody"},
      {"no body", After(image, "m_rigidBody:"), 0, "m_rigidBody names no RigidBody"},
      {"one body for two ships", After(image, "m_rigidBody:", After(image, "m_rigidBody:")), firstBody(),
       "m_rigidBody names a RigidBody another object took already"},
      {"a ship's body as a shot's", After(image, "m_zeroMassBody:"), IndexOf(image, "RigidBody"),
       "m_zeroMassBody names a RigidBody, not a ZeroMassBody"},
      {"a body as a latch manager", After(image, "m_latchManager:"), IndexOf(image, "RigidBody"),
       "m_latchManager names a RigidBody, not a LatchManager"},
      {"a latch manager as the owner", After(image, "m_playerOwner:"), IndexOf(image, "LatchManager"),
       "m_playerOwner names a LatchManager, not a Player"},
      {"too many animators", After(image, "m_animators:"), 0x7FFFFFFF, "m_animators lists 2147483647 animators"},
      {"a bad present flag", After(image, "m_madState:"), 7, "m_madState has the present flag 7"},
      {"too many latch records", After(image, "m_latchedSobs:"), 0x7FFFFFFF, "count 2147483647 of m_latchedSobs"},
      {"a progress beyond the target", record + 60, std::bit_cast<uint32_t>(1.5f), "outside 0 to 1"},
      {"an id past the serials", record, SobID::MaxSerial << 4, "of m_latchedSobs cannot be given out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one case's damage out of the next.
    std::vector<uint8_t> bad = image;
    Patch32(bad, c.at, c.value);
    NewGame();
    vr2test::ReportCapture capture;
    SaveGameData data(bad, SSWM_Binary, "bad.sav");
    EXPECT_FALSE(Load(data));
    EXPECT_NE(data.failure().find(c.message), std::string::npos) << data.failure();
    // A failed load may have made some objects already, among them bodies no ship took; they go
    // before the next case starts its own game.
    DeleteRestored();
  }
  // Cut inside a field: the place names the chunk and the key.
  const std::pair<std::size_t, const char*> cuts[] = {
      {After(image, "m_latchedSobs:") + 2, "the chunk LatchManager, key m_latchedSobs"},
      {record + 30, "the chunk LatchManager, key m_latchedSobs"},
      {After(image, "m_zeroMassBody:") + 1, "the chunk SobZeroMassBody, key m_zeroMassBody"},
      {After(image, "m_cachedQuat:") + 5, "the chunk SobUnmoveable, key m_cachedQuat"},
  };
  // Each image keeps only the bytes before its offset. The first cut leaves 2 of the count's 4
  // bytes; record + 30 falls in the target orientation, bytes 16 to 31 of the record.
  for (const auto& [at, place] : cuts) {
    SCOPED_TRACE(place);
    NewGame();
    vr2test::ReportCapture capture;
    SaveGameData data(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(at)), SSWM_Binary,
                      "cut.sav");
    EXPECT_FALSE(Load(data));
    // The place must match in full, unlike the messages above, where a part is enough.
    EXPECT_EQ(data.failurePlace(), place) << data.failure();
    DeleteRestored();
  }
}

}  // namespace
