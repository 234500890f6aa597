#pragma once
// The animation-file writer: curves and animations described in memory (MadFile) written as a
// "MAD " form in the layout MadHeader::import reads, and the small text description madtool
// reads. The tests' fixtures and the bundled animation files are made with it.
//
// Text description, one statement a line ("#" starts a comment):
//   version <int>                       the VERS value (default 1)
//   info <int>                          the first INFO value (default 0)
//   curve <name> [<pre> [<post>]]       a curve; infinity modes 0 to 4 or constant, linear,
//                                       cycle, offset, oscillate (default constant)
//   key <time> <value> [<inX> <inY> <outX> <outY>]   a key of the last curve (tangents
//                                       default to (1, 0), a flat segment)
//   anim <name> <start> <end> [<loopStart> <loopEnd>]  an animation (loop defaults to start, end)
//   joint <joint> <curve>...            a joint of the last animation and its curves, each by
//                                       name or by zero-based number
// Names are single words. Failures name the line.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ByteStream;
class MadHeader;

struct MadKeyDesc {
  double time = 0.0;
  double value = 0.0;
  float inX = 1.0f, inY = 0.0f, outX = 1.0f, outY = 0.0f;
};

struct MadCurveDesc {
  std::string name;
  std::vector<MadKeyDesc> keys;
  int32_t preInfinity = 0;
  int32_t postInfinity = 0;
};

struct MadJointDesc {
  std::string joint;
  std::vector<int32_t> curves;
};

struct MadAnimationDesc {
  std::string name;
  float start = 0.0f, end = 0.0f, loopStart = 0.0f, loopEnd = 0.0f;
  std::vector<MadJointDesc> joints;
};

struct MadFile {
  int32_t version = 1;
  int32_t info = 0;
  std::vector<MadCurveDesc> curves;
  std::vector<MadAnimationDesc> animations;
};

/// The five chunks' ids and bodies in the order the reader wants them.
std::vector<std::pair<std::string, std::vector<uint8_t>>> madChunks(const MadFile& file);
/// A "MAD " form of the given chunks, in the given order (fixtures of damaged files use it).
std::vector<uint8_t> madFormBytes(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks);
/// The whole file in memory.
std::vector<uint8_t> madBytes(const MadFile& file);
/// Writes the file at realPath through a replacement; false with error when it cannot.
bool madWriteFile(const MadFile& file, const char* realPath, std::string& error);

/// Reads the text description; false with error naming the line.
bool madParseText(const std::string& text, MadFile& file, std::string& error);
/// A listing of a loaded file: its animations with their times and joints, its curves with
/// channels, keys and infinity modes.
std::string madDump(const MadHeader& header);
