/*
 * Turns a MadFile into the bytes of a "MAD " form, reads the text description into a MadFile, and
 * lists a loaded MadHeader as text. Writing runs in two stages: madChunks builds the five chunk
 * bodies, then writeForm wraps them in the form, into memory for madFormBytes or into a
 * replacement file for madWriteFile. Names go through one string table shared by curves,
 * animations and joints, so the table is complete only after the last animation has been laid out.
 * madParseText only fills the description; nothing is written until one of the writers is called
 * with it.
 */
#include "model/anim/madwriter.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "core/byteio.h"
#include "core/iff.h"
#include "core/streams/ramstream.h"
#include "core/streams/replacementfile.h"
#include "model/anim/madheader.h"

namespace {

// The string table: each distinct name once, in first-use order.
class Strings {
 public:
  // A name's offset is the table's size before it is added, and each name takes its length plus a
  // final zero. Adding "walk" and then "hip" gives 0 and 5, and the next new name gets 9; asking
  // for "walk" again gives 0 and adds nothing.
  int32_t offset(const std::string& name) {
    const auto found = m_offsets.find(name);
    if (found != m_offsets.end()) return found->second;
    const auto at = static_cast<int32_t>(m_bytes.size());
    m_bytes.insert(m_bytes.end(), name.begin(), name.end());
    m_bytes.push_back(0);
    m_offsets.emplace(name, at);
    return at;
  }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }

 private:
  std::map<std::string, int32_t> m_offsets;
  std::vector<uint8_t> m_bytes;
};

// The form is pushed first and popped last, with each chunk pushed, written and popped in between.
// Once a step fails, ok keeps the later stream calls from running. An empty body still gets its
// chunk, just without a write.
bool writeForm(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks, ByteStream& stream) {
  IFF iff;
  iff.attach(&stream);
  bool ok = iff.push(IFF_FORM, IFFId("MAD "));
  for (const auto& [id, body] : chunks) {
    if (id.size() != 4) return false;
    const char text[5] = {id[0], id[1], id[2], id[3], 0};
    ok = ok && iff.push(IFF_DATA, IFFId(text));
    if (!body.empty()) ok = ok && iff.write(body.data(), static_cast<unsigned>(body.size()), 1, true);
    ok = ok && iff.pop();
  }
  return ok && iff.pop();
}

// The position in kNames is the number stored in the file, so "cycle" and "2" both give 2. The
// flag is only ever cleared here, which lets a caller set it once, convert both modes and test it
// afterwards.
int32_t infinityMode(const std::string& word, bool& ok) {
  static const char* const kNames[] = {"constant", "linear", "cycle", "offset", "oscillate"};
  for (int32_t i = 0; i < 5; ++i)
    if (word == kNames[i] || word == std::to_string(i)) return i;
  ok = false;
  return 0;
}

// The whole word has to be used up: "1.5" passes, while "1.5x" stops at the x and fails.
bool number(const std::string& word, double& out) {
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  return !word.empty() && end != nullptr && *end == 0;
}

// madDump indexes this with a curve's channel number, so the order must follow those numbers.
const char* const kChannelNames[] = {"none", "translateX", "translateY", "translateZ", "rotateX", "rotateY", "rotateZ"};

}  // namespace

// The curve and animation bodies are built before INFO because its last two totals are counted
// while the animations are laid out. Two animations of three joints with two curves each give 6
// entries and 12 indices.
std::vector<std::pair<std::string, std::vector<uint8_t>>> madChunks(const MadFile& file) {
  Strings strings;
  ByteWriter curves;
  for (const MadCurveDesc& curve : file.curves) {
    // A curve is its name offset, key count, keys of 32 bytes (two doubles, four floats) and two
    // infinity modes. With two keys it takes 4 + 4 + 64 + 4 + 4 = 80 bytes.
    curves.I32LE(strings.offset(curve.name));
    curves.I32LE(static_cast<int32_t>(curve.keys.size()));
    for (const MadKeyDesc& key : curve.keys) {
      curves.F64LE(key.time);
      curves.F64LE(key.value);
      curves.F32LE(key.inX);
      curves.F32LE(key.inY);
      curves.F32LE(key.outX);
      curves.F32LE(key.outY);
    }
    curves.I32LE(curve.preInfinity);
    curves.I32LE(curve.postInfinity);
  }
  ByteWriter marks;
  int32_t entries = 0, indices = 0;
  for (const MadAnimationDesc& animation : file.animations) {
    // An animation takes 24 bytes, followed by 8 for each joint and 4 for each of that joint's
    // curve numbers. One joint with two curves makes 24 + 8 + 8 = 40 bytes.
    marks.I32LE(strings.offset(animation.name));
    marks.F32LE(animation.start);
    marks.F32LE(animation.end);
    marks.F32LE(animation.loopStart);
    marks.F32LE(animation.loopEnd);
    marks.I32LE(static_cast<int32_t>(animation.joints.size()));
    for (const MadJointDesc& joint : animation.joints) {
      marks.I32LE(strings.offset(joint.joint));
      marks.I32LE(static_cast<int32_t>(joint.curves.size()));
      for (int32_t index : joint.curves) marks.I32LE(index);
      ++entries;
      indices += static_cast<int32_t>(joint.curves.size());
    }
  }
  ByteWriter vers;
  vers.I32LE(file.version);
  ByteWriter info;
  // The counts come from the same vectors the bodies were written from, so they agree with the
  // chunks that follow.
  info.I32LE(file.info);
  info.I32LE(static_cast<int32_t>(file.animations.size()));
  info.I32LE(static_cast<int32_t>(file.curves.size()));
  info.I32LE(entries);
  info.I32LE(indices);
  // The string bytes are taken here, after the curves and animations have added their names,
  // although STRI stands before both in the file.
  return {{"VERS", vers.Buffer()},
          {"INFO", info.Buffer()},
          {"STRI", strings.bytes()},
          {"CURV", curves.Buffer()},
          {"MARK", marks.Buffer()}};
}

// An empty result means the form could not be written, for instance because an id was not four
// characters long. The bytes are copied out, since the stream ends with this function.
std::vector<uint8_t> madFormBytes(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
  RamStream stream;
  stream.Open(0);
  if (!writeForm(chunks, stream)) return {};
  const uint8_t* data = stream.GetBuffer();
  return std::vector<uint8_t>(data, data + stream.GetLen());
}

std::vector<uint8_t> madBytes(const MadFile& file) { return madFormBytes(madChunks(file)); }

// Commit is the last link of the chain, so it is reached only when the file opened and the whole
// form was written. All three failures give the same message.
bool madWriteFile(const MadFile& file, const char* realPath, std::string& error) {
  ReplacementFile out(realPath);
  if (!out.IsOpen() || !writeForm(madChunks(file), out) || !out.Commit()) {
    error = std::string("cannot write '") + realPath + "'";
    return false;
  }
  return true;
}

// The description is reset first, then filled as the lines are read, so after a failure it still
// holds the statements before the bad line. A key belongs to the latest curve and a joint to the
// latest animation, which makes the order of statements matter.
bool madParseText(const std::string& text, MadFile& file, std::string& error) {
  file = MadFile();
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    // The comment is cut before the line is split into words, so a "#" inside a name ends it too:
    // "arm#2" reads as "arm".
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string& verb = w[0];
    // Six slots are enough for the longest statement, a key with its tangents. Each branch checks
    // the word count before its loop, which keeps the loop's index inside this array.
    double v[6] = {};
    if (verb == "version" || verb == "info") {
      if (w.size() != 2 || !number(w[1], v[0])) return fail(verb + " takes one number");
      (verb == "version" ? file.version : file.info) = static_cast<int32_t>(v[0]);
    } else if (verb == "curve") {
      if (w.size() < 2 || w.size() > 4) return fail("curve takes a name and up to two infinity modes");
      MadCurveDesc curve;
      curve.name = w[1];
      bool ok = true;
      if (w.size() > 2) curve.preInfinity = infinityMode(w[2], ok);
      if (w.size() > 3) curve.postInfinity = infinityMode(w[3], ok);
      if (!ok) return fail("an infinity mode is 0 to 4 or constant, linear, cycle, offset, oscillate");
      file.curves.push_back(curve);
    } else if (verb == "key") {
      if (file.curves.empty()) return fail("key before any curve");
      if (w.size() != 3 && w.size() != 7) return fail("key takes a time, a value and optionally four tangent values");
      for (std::size_t i = 1; i < w.size(); ++i)
        if (!number(w[i], v[i - 1])) return fail("'" + w[i] + "' is not a number");
      MadKeyDesc key;
      key.time = v[0];
      key.value = v[1];
      if (w.size() == 7) {
        key.inX = static_cast<float>(v[2]);
        key.inY = static_cast<float>(v[3]);
        key.outX = static_cast<float>(v[4]);
        key.outY = static_cast<float>(v[5]);
      }
      auto& keys = file.curves.back().keys;
      // Equal times are refused as well: after a key at 1, the next must be later than 1. Only
      // keys of the same curve are compared.
      if (!keys.empty() && keys.back().time >= key.time) return fail("keys must come in increasing time");
      keys.push_back(key);
    } else if (verb == "anim") {
      if (w.size() != 4 && w.size() != 6) return fail("anim takes a name, start and end, and optionally the loop");
      for (std::size_t i = 2; i < w.size(); ++i)
        if (!number(w[i], v[i - 2])) return fail("'" + w[i] + "' is not a number");
      MadAnimationDesc animation;
      animation.name = w[1];
      animation.start = static_cast<float>(v[0]);
      animation.end = static_cast<float>(v[1]);
      // Without loop times the whole animation loops: "anim walk 0 30" gives a loop of 0 to 30,
      // while "anim walk 0 30 5 25" loops from 5 to 25.
      animation.loopStart = w.size() == 6 ? static_cast<float>(v[2]) : animation.start;
      animation.loopEnd = w.size() == 6 ? static_cast<float>(v[3]) : animation.end;
      file.animations.push_back(animation);
    } else if (verb == "joint") {
      if (file.animations.empty()) return fail("joint before any anim");
      if (w.size() < 2) return fail("joint takes a joint name and its curves");
      MadJointDesc joint;
      joint.joint = w[1];
      for (std::size_t i = 2; i < w.size(); ++i) {
        int32_t index = -1;
        // Only curves stated above this line can be found. The search runs to the end, so of
        // several curves with one name the last is taken. Names go before numbers: a curve named
        // "2" is chosen over the curve at position 2.
        for (std::size_t c = 0; c < file.curves.size(); ++c)
          if (file.curves[c].name == w[i]) index = static_cast<int32_t>(c);
        if (index < 0 && number(w[i], v[0]) && v[0] >= 0 && v[0] < static_cast<double>(file.curves.size()))
          index = static_cast<int32_t>(v[0]);
        if (index < 0) return fail("no curve '" + w[i] + "'");
        joint.curves.push_back(index);
      }
      file.animations.back().joints.push_back(joint);
    } else {
      return fail("unknown statement '" + verb + "'");
    }
  }
  return true;
}

// Each formatted piece is limited to 511 characters by the buffer. A joint's curve numbers are
// appended straight to the result instead, so that list can be of any length.
std::string madDump(const MadHeader& header) {
  std::string out;
  char line[512];
  std::snprintf(line, sizeof line, "info %g, %d animations, %d curves\n", static_cast<double>(header.getInfoValue()),
                header.getAnimationCount(), header.getCurveCount());
  out += line;
  for (int a = 0; a < header.getAnimationCount(); ++a) {
    const MadAnimation& animation = header.getAnimation(a);
    std::snprintf(line, sizeof line, "anim %s %g %g loop %g %g, %d joints\n", animation.name,
                  static_cast<double>(animation.startTime), static_cast<double>(animation.endTime),
                  static_cast<double>(animation.loopStart), static_cast<double>(animation.loopEnd), animation.jointCount);
    out += line;
    for (int j = 0; j < animation.jointCount; ++j) {
      const MadJointMapEntry& entry = animation.joints[j];
      std::snprintf(line, sizeof line, "  joint %s%s:", entry.name, entry.joint == nullptr ? " (not in the model)" : "");
      out += line;
      for (int c = 0; c < entry.curveCount; ++c) out += " " + std::to_string(entry.curves[c]);
      out += "\n";
    }
  }
  // The same words in the same order as in infinityMode, so a mode printed here can be used in a
  // text description.
  static const char* const kModes[] = {"constant", "linear", "cycle", "offset", "oscillate"};
  for (int c = 0; c < header.getCurveCount(); ++c) {
    const AnimCurve& curve = *header.getCurve(c);
    std::snprintf(line, sizeof line, "curve %d %s channel %s, %d keys, %s %s\n", c, curve.getName().c_str(),
                  kChannelNames[curve.getChannel()], curve.getKeyCount(), kModes[curve.getPreInfinity()],
                  kModes[curve.getPostInfinity()]);
    out += line;
    for (int k = 0; k < curve.getKeyCount(); ++k) {
      const AnimKey& key = curve.getKey(static_cast<unsigned>(k));
      std::snprintf(line, sizeof line, "  key %g %g  in (%g, %g) out (%g, %g)\n", static_cast<double>(key.time),
                    static_cast<double>(key.value), static_cast<double>(key.inTanX), static_cast<double>(key.inTanY),
                    static_cast<double>(key.outTanX), static_cast<double>(key.outTanY));
      out += line;
    }
  }
  return out;
}
