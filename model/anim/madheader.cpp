/*
 * Loads an animation file made of IFF chunks into one MadHeader holding strings, curves and
 * animations. import opens the file and importStream runs the parser, whose handlers check and
 * copy one chunk each while sharing a Load that carries the header being built, the chunk order
 * and the first error. Chunks must follow the order in Rank, because curves and animations name
 * their strings by offset and animations refer to curves by index. Once parsing ends, importStream
 * compares the totals with those in INFO and turns the recorded slice starts into pointers.
 */
#include "model/anim/madheader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/byteio.h"
#include "core/filepath.h"
#include "core/iff.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

// Ranks of the data chunks in the order they must come.
enum Rank : int { kNone = 0, kVERS = 1, kINFO = 2, kSTRI = 3, kCURV = 4, kMARK = 5 };

}  // namespace

// What the handlers share while one file is read.
struct MadHeader::Load {
  // Null until INFO has been read and accepted.
  std::unique_ptr<MadHeader> header;
  HierarchyStatic* hierarchy = nullptr;
  std::string error;
  int lastRank = kNone;
  bool sawForm = false;
  // Where each animation's and entry's slice starts, fixed into pointers once all is read.
  std::vector<std::size_t> firstEntry;
  // Runs parallel to the header's m_entries, with one start per entry even when that entry has no
  // curves.
  std::vector<std::size_t> firstIndex;

  // Records the first failure; ends the level.
  int fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // Later failures are often consequences of the first, so the first text is kept. Text beyond
    // 255 characters is cut, and the result 1 lets a handler fail and return in one statement.
    if (error.empty()) {
      char text[256];
      va_list args;
      va_start(args, format);
      std::vsnprintf(text, sizeof text, format, args);
      va_end(args);
      error = text;
    }
    return 1;
  }
  // Checks the chunk's place in the order; false (failed) when it is out of order.
  bool enter(int rank, const char* id) {
    // Since ranks must rise, this refuses repeats as well as wrong order: a CURV (4) after MARK
    // (5) fails. Chunks may still be skipped, so a file without VERS passes.
    if (rank <= lastRank) {
      fail("the chunk %s is out of order or repeated", id);
      return false;
    }
    // The chunks after INFO write into the header, and the MARK test below reads it, so it must
    // exist by here.
    if (rank > kINFO && !header) {
      fail("the chunk %s comes before INFO", id);
      return false;
    }
    if (rank > kSTRI && lastRank < kSTRI) {
      fail("the chunk %s comes before STRI", id);
      return false;
    }
    // CURV may be missing only when INFO declares no curves; otherwise MARK would have nothing to
    // check its curve indices against.
    if (rank == kMARK && lastRank < kCURV && header->m_declaredCurves > 0) {
      fail("the chunk MARK comes before CURV");
      return false;
    }
    lastRank = rank;
    return true;
  }
  // The whole payload of the chunk; false (failed) when it cannot be read.
  bool body(IFF* iff, IFFChunk* chunk, const char* id, std::vector<uint8_t>& out) {
    const int remain = iff->chunkRemain();
    // Compares the size with what is left before the buffer is resized, so a damaged size cannot
    // ask for more memory than the chunk has data. A chunk of open size is refused.
    if (remain < 0 || static_cast<uint32_t>(remain) < chunk->size || chunk->size == IFF_OPEN_SIZE) {
      fail("the chunk %s is cut short", id);
      return false;
    }
    out.resize(chunk->size);
    if (chunk->size != 0 && !iff->read(out.data(), chunk->size, 1, true)) {
      fail("the chunk %s is cut short", id);
      return false;
    }
    return true;
  }
};

// The pointer stays valid while m_strings is unchanged. handle_STRI demands a final zero byte, so
// an offset inside the table reaches a terminated string, and one into the middle of a string
// gives its tail.
const char* MadHeader::stringAt(int32_t offset) const {
  if (offset < 0 || static_cast<std::size_t>(offset) >= m_strings.size()) return nullptr;
  return m_strings.data() + offset;
}

int MadHeader::handle_MAD(IFF* iff, IFFChunk*, void* slot, void* hierarchy) {
  Load& load = *static_cast<Load*>(slot);
  if (load.sawForm) return 0;  // only the first form counts
  load.sawForm = true;
  // The order of these calls does not matter, as Load::enter enforces the order in the file. The
  // inner parse then hands the form's chunks to these handlers.
  iff->addHandler(IFFId("VERS"), &handle_VERS, slot, hierarchy, 0);
  iff->addHandler(IFFId("INFO"), &handle_INFO, slot, hierarchy, 0);
  iff->addHandler(IFFId("CURV"), &handle_CURV, slot, hierarchy, 0);
  iff->addHandler(IFFId("MARK"), &handle_MARK, slot, hierarchy, 0);
  iff->addHandler(IFFId("STRI"), &handle_STRI, slot, hierarchy, 0);
  iff->parse();
  // Failures inside the form do not show in this result; they are in the Load, where importStream
  // looks.
  return 0;
}

int MadHeader::handle_VERS(IFF* iff, IFFChunk* chunk, void* slot, void*) {
  Load& load = *static_cast<Load*>(slot);
  std::vector<uint8_t> bytes;
  if (!load.enter(kVERS, "VERS") || !load.body(iff, chunk, "VERS", bytes)) return 1;
  // Every version reads the same way.
  if (bytes.size() != 4) return load.fail("the chunk VERS holds %zu bytes, not 4", bytes.size());
  return 0;
}

int MadHeader::handle_INFO(IFF* iff, IFFChunk* chunk, void* slot, void* hierarchy) {
  Load& load = *static_cast<Load*>(slot);
  std::vector<uint8_t> bytes;
  if (!load.enter(kINFO, "INFO") || !load.body(iff, chunk, "INFO", bytes)) return 1;
  // Five little-endian 32-bit integers, 5 * 4 = 20 bytes.
  if (bytes.size() != 20) return load.fail("the chunk INFO holds %zu bytes, not 20", bytes.size());
  ByteReader in(bytes.data(), bytes.size());
  auto header = std::make_unique<MadHeader>();
  header->m_infoValue = static_cast<float>(in.I32LE());
  header->m_declaredAnimations = in.I32LE();
  header->m_declaredCurves = in.I32LE();
  header->m_declaredEntries = in.I32LE();
  header->m_declaredIndices = in.I32LE();
  // With negative counts refused here, later handlers can convert them to unsigned sizes without
  // wrapping.
  if (header->m_declaredAnimations < 0 || header->m_declaredCurves < 0 || header->m_declaredEntries < 0 ||
      header->m_declaredIndices < 0)
    return load.fail("the chunk INFO holds a negative count");
  const auto* tree = static_cast<const HierarchyStatic*>(hierarchy);
  header->m_hierarchyJointCount = tree != nullptr ? static_cast<int>(tree->getJointList().size()) : 0;
  // Stored only after the checks, so a refused INFO leaves the header null and enter turns away
  // the chunks that need it.
  load.header = std::move(header);
  return 0;
}

int MadHeader::handle_STRI(IFF* iff, IFFChunk* chunk, void* slot, void*) {
  Load& load = *static_cast<Load*>(slot);
  std::vector<uint8_t> bytes;
  if (!load.enter(kSTRI, "STRI") || !load.body(iff, chunk, "STRI", bytes)) return 1;
  // An empty table passes, but every name looked up in it then fails.
  if (!bytes.empty() && bytes.back() != 0) return load.fail("the string table does not end with a zero byte");
  load.header->m_strings.assign(bytes.begin(), bytes.end());
  return 0;
}

int MadHeader::handle_CURV(IFF* iff, IFFChunk* chunk, void* slot, void*) {
  Load& load = *static_cast<Load*>(slot);
  std::vector<uint8_t> bytes;
  if (!load.enter(kCURV, "CURV") || !load.body(iff, chunk, "CURV", bytes)) return 1;
  MadHeader& header = *load.header;
  const int32_t count = header.m_declaredCurves;
  // 16 bytes is the least a curve takes: name offset, key count and two infinity modes, 4 bytes
  // each. The test precedes reserve, so a false count cannot reserve far more than the chunk could
  // fill.
  if (static_cast<uint64_t>(count) * 16u > bytes.size())
    return load.fail("the chunk CURV is too short for %d curves", count);
  ByteReader in(bytes.data(), bytes.size());
  header.m_curves.reserve(static_cast<std::size_t>(count));
  for (int32_t c = 0; c < count; ++c) {
    const int32_t nameOffset = in.I32LE();
    const int32_t keys = in.I32LE();
    if (!in.Ok()) return load.fail("the chunk CURV is too short for %d curves", count);
    const char* name = header.stringAt(nameOffset);
    if (name == nullptr) return load.fail("curve %d: the name offset %d lies outside the string table", c, nameOffset);
    // A key is two doubles and four floats, 32 bytes, and 8 more hold the infinity modes: 3 keys
    // need 3 * 32 + 8 = 104 bytes. The reads below can therefore not run out, and are not checked
    // one by one.
    if (keys < 0 || static_cast<uint64_t>(keys) * 32u + 8u > in.Remaining())
      return load.fail("curve %d ('%s'): %d keys do not fit the chunk", c, name, keys);
    AnimCurve& curve = header.m_curves.emplace_back();
    curve.setChannelByName(name);
    for (int32_t k = 0; k < keys; ++k) {
      const double time = in.F64LE();
      const double value = in.F64LE();
      const float inX = in.F32LE(), inY = in.F32LE(), outX = in.F32LE(), outY = in.F32LE();
      // Times are narrowed from double to float, so two close but different times can become
      // equal; firstKeyOutOfOrder accepts that.
      curve.addKey(static_cast<float>(time), static_cast<float>(value), inX, inY, outX, outY);
    }
    if (const int bad = curve.firstKeyOutOfOrder(); bad >= 0)
      return load.fail("curve %d ('%s'): key %d's time %g is not finite or comes before the key before it", c, name, bad,
                       static_cast<double>(curve.getKeyTime(static_cast<unsigned>(bad))));
    const int32_t pre = in.I32LE();
    const int32_t post = in.I32LE();
    // Checked as integers before the cast, so the curve receives only modes that
    // evaluateInfinities knows.
    if (pre < kInfinityConstant || pre > kInfinityOscillate || post < kInfinityConstant || post > kInfinityOscillate)
      return load.fail("curve %d ('%s'): the infinity modes %d and %d are not 0 to 4", c, name, pre, post);
    curve.setPreInfinity(static_cast<EtInfinityType>(pre));
    curve.setPostInfinity(static_cast<EtInfinityType>(post));
  }
  // Leftover bytes mean that the counts and the data disagree, so the file is refused.
  if (in.Remaining() != 0) return load.fail("the chunk CURV holds %zu bytes more than its %d curves", in.Remaining(), count);
  return 0;
}

int MadHeader::handle_MARK(IFF* iff, IFFChunk* chunk, void* slot, void* hierarchy) {
  Load& load = *static_cast<Load*>(slot);
  std::vector<uint8_t> bytes;
  if (!load.enter(kMARK, "MARK") || !load.body(iff, chunk, "MARK", bytes)) return 1;
  MadHeader& header = *load.header;
  auto* tree = static_cast<HierarchyStatic*>(hierarchy);
  const int32_t count = header.m_declaredAnimations;
  // 24 bytes is the least an animation takes: name offset, four times and joint count, 6 * 4.
  if (static_cast<uint64_t>(count) * 24u > bytes.size())
    return load.fail("the chunk MARK is too short for %d animations", count);
  const int32_t curveCount = static_cast<int32_t>(header.m_curves.size());
  ByteReader in(bytes.data(), bytes.size());
  header.m_animations.reserve(static_cast<std::size_t>(count));
  for (int32_t a = 0; a < count; ++a) {
    MadAnimation animation;
    const int32_t nameOffset = in.I32LE();
    animation.startTime = in.F32LE();
    animation.endTime = in.F32LE();
    animation.loopStart = in.F32LE();
    animation.loopEnd = in.F32LE();
    animation.jointCount = in.I32LE();
    if (!in.Ok()) return load.fail("the chunk MARK is too short for %d animations", count);
    animation.name = header.stringAt(nameOffset);
    if (animation.name == nullptr)
      return load.fail("animation %d: the name offset %d lies outside the string table", a, nameOffset);
    if (animation.jointCount < 0 || static_cast<uint64_t>(animation.jointCount) * 8u > in.Remaining())
      return load.fail("animation '%s': %d joints do not fit the chunk", animation.name, animation.jointCount);
    // Stored as a position, because m_entries may move in memory as it grows. Two animations with
    // 2 and 1 joints record 0 and 2; if those joints have 3, 1 and 2 curves, firstIndex receives
    // 0, 3 and 4.
    load.firstEntry.push_back(header.m_entries.size());
    for (int32_t j = 0; j < animation.jointCount; ++j) {
      MadJointMapEntry entry;
      const int32_t jointOffset = in.I32LE();
      entry.curveCount = in.I32LE();
      if (!in.Ok()) return load.fail("animation '%s': its joints do not fit the chunk", animation.name);
      entry.name = header.stringAt(jointOffset);
      if (entry.name == nullptr)
        return load.fail("animation '%s': the joint name offset %d lies outside the string table", animation.name,
                         jointOffset);
      if (entry.curveCount < 0 || static_cast<uint64_t>(entry.curveCount) * 4u > in.Remaining())
        return load.fail("animation '%s', joint '%s': %d curve indices do not fit the chunk", animation.name,
                         entry.name, entry.curveCount);
      // Without a hierarchy the joint stays null and the name is still kept.
      entry.joint = tree != nullptr ? tree->getJoint(entry.name) : nullptr;
      load.firstIndex.push_back(header.m_indices.size());
      for (int32_t n = 0; n < entry.curveCount; ++n) {
        const int32_t index = in.I32LE();
        // Each index kept is thus valid in m_curves, and users of the animation need not test it
        // again.
        if (index < 0 || index >= curveCount)
          return load.fail("animation '%s', joint '%s': the curve index %d is not below %d", animation.name, entry.name,
                           index, curveCount);
        header.m_indices.push_back(index);
      }
      // On a failure part-way the arrays stay partly filled; importStream then returns null and
      // the header goes with the Load.
      header.m_entries.push_back(entry);
    }
    header.m_animations.push_back(animation);
  }
  if (in.Remaining() != 0)
    return load.fail("the chunk MARK holds %zu bytes more than its %d animations", in.Remaining(), count);
  return 0;
}

std::unique_ptr<MadHeader> MadHeader::importStream(ByteStream& stream, HierarchyStatic* hierarchy, std::string* error) {
  Load load;
  load.hierarchy = hierarchy;
  {
    IFF iff;
    iff.attach(&stream);
    iff.addHandler(IFFId("MAD "), IFF_FORM, &handle_MAD, &load, hierarchy, 0);
    iff.parse();
    // A handler's own message is more exact, so the general one is used only when there is none.
    if (load.error.empty() && iff.hasFailed()) load.error = "the file's chunks are damaged";
  }
  const char* name = stream.GetStreamName() != nullptr ? stream.GetStreamName() : "";
  // Works for callers that pass no error string; they just receive null.
  auto failWith = [&](const std::string& why) {
    if (error != nullptr) *error = "animation file '" + std::string(name) + "': " + why;
    return nullptr;
  };
  // Recorded errors come first, because a refused INFO also leaves no header and would otherwise
  // be reported as missing.
  if (!load.error.empty()) return failWith(load.error);
  if (!load.sawForm) return failWith("no MAD form");
  if (!load.header) return failWith("no INFO chunk");
  MadHeader& header = *load.header;
  // Also catches missing chunks: with no CURV the count is 0, which passes only if INFO declares
  // 0. The same holds for MARK and the animations below.
  if (static_cast<int32_t>(header.m_curves.size()) != header.m_declaredCurves)
    return failWith("INFO declares " + std::to_string(header.m_declaredCurves) + " curves, the file holds " +
                    std::to_string(header.m_curves.size()));
  if (static_cast<int32_t>(header.m_animations.size()) != header.m_declaredAnimations)
    return failWith("INFO declares " + std::to_string(header.m_declaredAnimations) + " animations, the file holds " +
                    std::to_string(header.m_animations.size()));
  if (static_cast<int32_t>(header.m_entries.size()) != header.m_declaredEntries ||
      static_cast<int32_t>(header.m_indices.size()) != header.m_declaredIndices)
    return failWith("INFO's joint and curve index counts disagree with the animations");
  // The slices are fixed into pointers now that the arrays no longer grow.
  for (std::size_t a = 0; a < header.m_animations.size(); ++a)
    header.m_animations[a].joints = header.m_entries.data() + load.firstEntry[a];
  // An entry without curves gets the position where its slice would start, so curveCount must be
  // checked before reading through the pointer.
  for (std::size_t e = 0; e < header.m_entries.size(); ++e)
    header.m_entries[e].curves = header.m_indices.data() + load.firstIndex[e];
  // Moving the unique_ptr leaves the MadHeader where it is, so the pointers into its arrays stay
  // good. The explicit move is needed because load.header is a member, not a local variable.
  return std::move(load.header);
}

MadHeader* MadHeader::import(const char* path, HierarchyStatic* hierarchy, std::string* error) {
  ByteStreamProxy stream = FilePath::OpenStream(path, SM_Read);
  if (!stream) {
    if (error != nullptr) *error = std::string("animation file '") + path + "' cannot be opened";
    return nullptr;
  }
  // The caller owns the result and must delete it. It can outlive the stream, since the handlers
  // copied the data out of it.
  return importStream(*stream, hierarchy, error).release();
}

// Compares exactly, including case, and the first of several equal names wins. The result points
// into this header and must not outlive it.
const MadAnimation* MadHeader::findAnimationByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const MadAnimation& animation : m_animations)
    if (std::strcmp(animation.name, name) == 0) return &animation;
  return nullptr;
}
