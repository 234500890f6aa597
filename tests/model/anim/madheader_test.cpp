/*
 * Checks the animation importer and the text parser and dump by building files in memory and
 * comparing what comes back. Several tests fill a MadFile, turn it into bytes and pass them to
 * ImportMad, with a joint tree to bind to or with null. The damage test works one level lower: it
 * takes the chunks of TwoJointFile, spoils them at fixed byte offsets and reassembles the form.
 * The last two tests start from text, and one of them carries it on through file, importer and
 * dump.
 */
#include "model/anim/madheader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mad_fixture.h"

namespace {

// The damage cases patch this file by byte offset and count, so a change here must be carried over
// to them. It holds two curves of two keys, three animations and four joint entries (2 + 1 + 1).
// Two animations share a name, and "Nowhere" is a joint that Tree() lacks.
MadFile TwoJointFile() {
  MadFile file;
  file.curves.push_back(LineCurve("Door_rotateY", 0, 0, 2, 1.5));
  file.curves.push_back(LineCurve("Arm_translateX", 0, 0, 2, 4));
  file.animations.push_back(Animation("Open", 0, 2, 0, 2, {{"Door", {0}}, {"Arm", {1}}}));
  file.animations.push_back(Animation("Open", 1, 3, 1, 3, {{"Door", {0}}}));
  file.animations.push_back(Animation("Close", 0, 1, 0, 1, {{"Nowhere", {0, 1}}}));
  return file;
}

std::vector<VodJoint> Tree() { return {Joint("Root", ""), Joint("Door", "Root"), Joint("Arm", "Root")}; }

}  // namespace

TEST(MadHeader, FindsAnimationsByExactNameTheFirstOfTwo) {
  // The imported joints are pointers into this tree, so it has to outlive the header.
  ImportedTree tree = ImportTree(Tree());
  const auto header = ImportMad(madBytes(TwoJointFile()), tree.hierarchy.get());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->getAnimationCount(), 3);
  EXPECT_EQ(header->getHierarchyJointCount(), 3);
  const MadAnimation* open = header->findAnimationByName("Open");
  ASSERT_NE(open, nullptr);
  // Animation 1 is also called "Open" but has one joint, so both the address and the joint count
  // of 2 show that the lower index wins.
  EXPECT_EQ(open, &header->getAnimation(0));
  EXPECT_EQ(open->jointCount, 2);
  EXPECT_EQ(open->joints[0].joint, tree.hierarchy->getJoint("Door"));
  // Arm's only curve is entry 0 of its own list, and the stored value 1 is the curve's position in
  // the whole file.
  EXPECT_EQ(open->joints[1].curves[0], 1);
  EXPECT_EQ(header->findAnimationByName("open"), nullptr);
  EXPECT_EQ(header->findAnimationByName("OPEN"), nullptr);
  EXPECT_EQ(header->findAnimationByName(""), nullptr);
  // A joint the tree lacks is kept without a joint.
  const MadAnimation* close = header->findAnimationByName("Close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->joints[0].joint, nullptr);
  EXPECT_STREQ(close->joints[0].name, "Nowhere");
}

TEST(MadHeader, AFileWithoutAnimationsLoadsAndFindsNothing) {
  MadFile file;
  file.curves.push_back(LineCurve("a_rotateX", 0, 0, 1, 1));
  // A null hierarchy is accepted: the file still loads, with no joints to bind to.
  const auto header = ImportMad(madBytes(file), nullptr);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->getAnimationCount(), 0);
  for (const char* name : {"Open", "", "a_rotateX"}) EXPECT_EQ(header->findAnimationByName(name), nullptr) << name;
  // Goes one step further than the file above: here the curve list is empty as well.
  const auto empty = ImportMad(madBytes(MadFile()), nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->getCurveCount(), 0);
}

TEST(MadHeader, CurveNamesChooseTheirChannelByTheTextAfterTheLastUnderscore) {
  // The channel needs an underscore and an exact, case-sensitive suffix. "a_b_translateY" is split
  // at its second underscore, "_rotateX" works with nothing before it, while "rotateZ" and
  // "rotatey" give no channel.
  const struct {
    const char* name;
    int channel;
  } cases[] = {
      {"x_rotateZ", kChannelRotateZ},        {"rotateZ", kChannelNone},
      {"a_b_translateY", kChannelTranslateY}, {"Door_translateX", kChannelTranslateX},
      {"Door_rotatey", kChannelNone},        {"_rotateX", kChannelRotateX},
      {"Door_scaleX", kChannelNone},         {"x_rotateY", kChannelRotateY},
  };
  MadFile file;
  for (const auto& c : cases) file.curves.push_back(LineCurve(c.name, 0, 0, 1, 1));
  const auto header = ImportMad(madBytes(file), nullptr);
  ASSERT_NE(header, nullptr);
  // Curves keep their file order, which lets index i pair each one with its case.
  for (int i = 0; i < header->getCurveCount(); ++i) {
    EXPECT_EQ(header->getCurve(i)->getChannel(), cases[i].channel) << cases[i].name;
    EXPECT_EQ(header->getCurve(i)->getName(), cases[i].name);
  }
}

TEST(MadHeader, KeysAreReadFromDoublesAndTheVersionIsNotTested) {
  MadFile file;
  MadCurveDesc curve;
  curve.name = "j_translateZ";
  // One third has no exact binary form, so the double written and the float read differ. The
  // expected value is therefore the double narrowed to float, not the double itself.
  curve.keys.push_back({0.25, 1.0 / 3.0, 1.0f, 2.0f, 3.0f, 4.0f});
  curve.preInfinity = 4;
  curve.postInfinity = 2;
  file.curves.push_back(curve);
  // Only the version changes between rounds, and zero, negative and large values must all give the
  // same import.
  for (int32_t version : {0, 1, -7, 123456}) {
    file.version = version;
    file.info = 42;
    const auto header = ImportMad(madBytes(file), nullptr);
    ASSERT_NE(header, nullptr) << version;
    const AnimKey& key = header->getCurve(0)->getKey(0);
    EXPECT_EQ(key.time, 0.25f);
    EXPECT_EQ(key.value, static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(key.outTanY, 4.0f);
    EXPECT_EQ(header->getCurve(0)->getPreInfinity(), kInfinityOscillate);
    EXPECT_EQ(header->getCurve(0)->getPostInfinity(), kInfinityCycle);
    EXPECT_EQ(header->getInfoValue(), 42.0f);
  }
}

// Damaged files are outside input: each fails the import with a message and reads nothing
// outside its chunk.
TEST(MadHeader, MalformedFilesFailWithAMessage) {
  using Chunks = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
  // Indices into this list follow the order in the file: 0 VERS, 1 INFO, 2 STRI, 3 CURV, 4 MARK.
  const Chunks good = madChunks(TwoJointFile());
  // Each case edits its own copy of the chunks, so damage never carries over. The form is put
  // together after the edit, which lets a case resize, drop or repeat chunks.
  auto with = [&](auto edit) {
    Chunks chunks = good;
    edit(chunks);
    return madFormBytes(chunks);
  };
  // Writes the low byte first whatever the host's byte order. The cast to unsigned turns -1 into
  // four FF bytes before shifting.
  auto setWord = [](std::vector<uint8_t>& body, std::size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) body[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  };
  // Copies the bit pattern rather than converting the number, so a NaN reaches the file as a NaN.
  auto setDouble = [](std::vector<uint8_t>& body, std::size_t at, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i) body[at + i] = static_cast<uint8_t>(bits >> (8 * i));
  };
  // Offsets follow from the layout. A curve has its name offset at 0, its key count at 4 and
  // 32-byte keys from 8, so the second key's time is at 8 + 32 and the infinity modes start at 8 +
  // 64. An animation has its joint count at 20 and its first joint at 24, whose first curve index
  // lies 8 bytes further on. Index 2 is the smallest bad one, as the file has two curves.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"MARK before CURV", with([](Chunks& c) { std::swap(c[3], c[4]); }), "MARK comes before CURV"},
      {"CURV after MARK", with([](Chunks& c) { c.push_back(c[3]); c.erase(c.begin() + 3); }), "MARK comes before CURV"},
      {"VERS after INFO", with([](Chunks& c) { std::swap(c[0], c[1]); }), "out of order"},
      {"STRI after CURV", with([](Chunks& c) { std::swap(c[2], c[3]); }), "before STRI"},
      {"no INFO", with([](Chunks& c) { c.erase(c.begin() + 1); }), "before INFO"},
      {"INFO twice", with([](Chunks& c) { c.insert(c.begin() + 2, c[1]); }), "out of order or repeated"},
      {"a short INFO", with([](Chunks& c) { c[1].second.resize(16); }), "not 20"},
      {"more animations declared", with([&](Chunks& c) { setWord(c[1].second, 4, 4); }), "too short for 4 animations"},
      {"fewer animations declared", with([&](Chunks& c) { setWord(c[1].second, 4, 2); }), "more than its 2 animations"},
      {"a huge curve count", with([&](Chunks& c) { setWord(c[1].second, 8, 0x7FFFFFFF); }), "too short"},
      {"joint entries miscounted", with([&](Chunks& c) { setWord(c[1].second, 12, 5); }), "counts disagree"},
      {"no final zero", with([](Chunks& c) { c[2].second.back() = 'x'; }), "zero byte"},
      {"a name outside the strings", with([&](Chunks& c) { setWord(c[3].second, 0, 9999); }), "outside the string table"},
      {"a negative name offset", with([&](Chunks& c) { setWord(c[4].second, 0, -1); }), "outside the string table"},
      {"a curve index beyond", with([&](Chunks& c) { setWord(c[4].second, 24 + 8, 2); }), "not below 2"},
      {"a negative curve index", with([&](Chunks& c) { setWord(c[4].second, 24 + 8, -1); }), "not below 2"},
      {"a key count beyond the chunk", with([&](Chunks& c) { setWord(c[3].second, 4, 1000); }), "do not fit"},
      {"keys out of time order", with([&](Chunks& c) { setDouble(c[3].second, 8 + 32, -5.0); }), "comes before the key"},
      {"a key time not finite", with([&](Chunks& c) { setDouble(c[3].second, 8, std::nan("")); }), "key 0's time nan"},
      {"a bad infinity mode", with([&](Chunks& c) { setWord(c[3].second, 8 + 64, 9); }), "infinity modes"},
      {"a joint count beyond", with([&](Chunks& c) { setWord(c[4].second, 20, 1 << 28); }), "do not fit"},
      {"CURV cut short", with([](Chunks& c) { c[3].second.resize(c[3].second.size() - 3); }), "do not fit"},
      {"another form", [&] {
         // Bytes 8 to 11 hold the form's type, after the FORM id and its size. The chunks inside
         // stay intact, so the type alone causes the refusal.
         std::vector<uint8_t> bytes = madFormBytes(good);
         bytes[8] = 'V', bytes[9] = 'R', bytes[10] = 'M', bytes[11] = 'D';
         return bytes;
       }(), "no MAD form"},
  };
  for (const auto& c : cases) {
    std::string error;
    ImportedTree tree = ImportTree(Tree());
    EXPECT_EQ(ImportMad(c.bytes, tree.hierarchy.get(), &error), nullptr) << c.what;
    // The reason is checked as well as the null result, since a case could otherwise pass by
    // failing for some other damage. The stream's name must appear too.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("test.mad"), std::string::npos) << c.what << ": " << error;
  }
}

TEST(MadHeader, AFileThatCannotBeOpenedGivesNull) {
  std::string error;
  EXPECT_EQ(MadHeader::import("nowhere/none.mad", nullptr, &error), nullptr);
  EXPECT_NE(error.find("none.mad"), std::string::npos);
}

TEST(MadWriter, TheTextDescriptionRoundTripsThroughTheFile) {
  // The text mixes the ways to say the same thing: infinity modes as words or numbers (1 4 is
  // linear oscillate), curves by name or index (joint Arm lists 1 and then Door_rotateY, which is
  // 0), and keys with or without tangents, which default to (1, 0).
  const char* text =
      "# a door\n"
      "version 3\ninfo 7\n"
      "curve Door_rotateY linear cycle\nkey 0 0\nkey 2 1.5 1 0.75 1 0.75\n"
      "curve Arm_translateX 1 4\nkey 0 0\n"
      "anim Open 0 2 0.5 1.5\njoint Door Door_rotateY\njoint Arm 1 Door_rotateY\n";
  MadFile file;
  std::string error;
  ASSERT_TRUE(madParseText(text, file, error)) << error;
  // With no hierarchy to search, the dump marks both joints as not in the model.
  const auto header = ImportMad(madBytes(file), nullptr);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(madDump(*header),
            "info 7, 1 animations, 2 curves\n"
            "anim Open 0 2 loop 0.5 1.5, 2 joints\n"
            "  joint Door (not in the model): 0\n"
            "  joint Arm (not in the model): 1 0\n"
            "curve 0 Door_rotateY channel rotateY, 2 keys, linear cycle\n"
            "  key 0 0  in (1, 0) out (1, 0)\n"
            "  key 2 1.5  in (1, 0.75) out (1, 0.75)\n"
            "curve 1 Arm_translateX channel translateX, 1 keys, linear oscillate\n"
            "  key 0 0  in (1, 0) out (1, 0)\n");
}

TEST(MadWriter, BadDescriptionsNameTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"key 0 0\n", "line 1: key before any curve"},
      {"curve a_rotateX\nkey 1 0\nkey 1 2\n", "line 3: keys must come in increasing time"},
      {"curve a_rotateX sideways\n", "line 1: an infinity mode"},
      {"anim A 0 x\n", "line 1: 'x' is not a number"},
      {"anim A 0 1\njoint J nothing\n", "line 2: no curve 'nothing'"},
      {"\n\njoint J\n", "line 3: joint before any anim"},
      {"wobble\n", "line 1: unknown statement 'wobble'"},
  };
  for (const auto& c : cases) {
    MadFile file;
    std::string error;
    EXPECT_FALSE(madParseText(c.text, file, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}
