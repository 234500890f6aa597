#pragma once
// Small writers of the sound files the sound tests read: RIFF and IFF chunks, WAVE and AIFF
// (AIFC) files with hand-chosen header fields, and the 80-bit extended rate field, over the
// tree's byte writer. Each returns the file's bytes as a string for TempDir::write.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/byteio.h"

namespace soundtest {

/// A chunk: four-character id, size (in the file's byte order) and data padded to even length.
/// sizeOverride, when not -1, is written in place of the data's size.
inline std::string chunk(const char* id, const std::string& data, bool bigEndian, int64_t sizeOverride = -1) {
  ByteWriter out;
  out.Bytes(id, 4);
  const uint32_t size = sizeOverride >= 0 ? static_cast<uint32_t>(sizeOverride) : static_cast<uint32_t>(data.size());
  bigEndian ? out.U32BE(size) : out.U32LE(size);
  out.Bytes(data.data(), data.size());
  if (data.size() % 2 != 0) out.U8(0);
  const std::vector<uint8_t>& bytes = out.Buffer();
  return std::string(bytes.begin(), bytes.end());
}

/// A whole file: "RIFF" or "FORM", the size of what follows, the form type, then the chunks.
inline std::string form(const char* magic, const char* type, const std::string& chunks, bool bigEndian) {
  return chunk(magic, std::string(type, 4) + chunks, bigEndian);
}

/// The ten bytes of an 80-bit extended value (positive, finite).
inline std::string extended(double value) {
  ByteWriter out;
  if (value == 0.0) {
    out.Zeros(10);
  } else {
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);  // value = mantissa * 2^exponent, mantissa in [0.5, 1)
    out.U16BE(static_cast<uint16_t>(exponent - 1 + 16383));
    out.U64BE(static_cast<uint64_t>(std::ldexp(mantissa, 64)));
  }
  const std::vector<uint8_t>& bytes = out.Buffer();
  return std::string(bytes.begin(), bytes.end());
}

/// Bytes of a number written by the writer's operation.
template <class Write>
std::string bytes(Write write) {
  ByteWriter out;
  write(out);
  const std::vector<uint8_t>& b = out.Buffer();
  return std::string(b.begin(), b.end());
}

/// A "fmt " chunk: tag, channels, rate, then bits for tag 1.
inline std::string waveFmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  return chunk("fmt ", bytes([&](ByteWriter& w) {
                 w.U16LE(tag);
                 w.U16LE(channels);
                 w.U32LE(rate);
                 w.U32LE(rate * channels * 2);
                 w.U16LE(static_cast<uint16_t>(channels * 2));
                 if (tag == 1) w.U16LE(bits);
               }),
               false);
}

/// A plain 16-bit PCM WAVE file of the given sample data.
inline std::string wave(uint16_t channels, uint32_t rate, const std::string& data) {
  return form("RIFF", "WAVE", waveFmt(1, channels, rate, 16) + chunk("data", data, false), false);
}

/// A "COMM" chunk; compression (AIFC only) is the type and, for "COMP", the counted name.
inline std::string aiffComm(int16_t channels, uint32_t frames, int16_t bits, double rate,
                            const std::string& compression = "") {
  return chunk("COMM", bytes([&](ByteWriter& w) {
                 w.I16BE(channels);
                 w.U32BE(frames);
                 w.I16BE(bits);
                 const std::string rate80 = extended(rate);
                 w.Bytes(rate80.data(), rate80.size());
                 w.Bytes(compression.data(), compression.size());
               }),
               true);
}

/// A counted name as AIFC compression names are written (count byte, then the text).
inline std::string counted(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }

/// An "SSND" chunk: offset and block size 0, then the data.
inline std::string aiffSsnd(const std::string& data) { return chunk("SSND", std::string(8, '\0') + data, true); }

/// "FVER" with the version value.
inline std::string aifcVersion(uint32_t version) {
  return chunk("FVER", bytes([&](ByteWriter& w) { w.U32BE(version); }), true);
}

/// "MARK" with count markers at positions 100, 200, 300, ... named "m".
inline std::string aiffMark(uint16_t count) {
  return chunk("MARK", bytes([&](ByteWriter& w) {
                 w.U16BE(count);
                 for (uint16_t i = 0; i < count; ++i) {
                   w.U16BE(static_cast<uint16_t>(i + 1));
                   w.U32BE(100u * (i + 1u));
                   w.U8(1);
                   w.U8('m');  // count byte and one character: already even
                 }
               }),
               true);
}

/// A 16-bit AIFF file of the given frames of mono data.
inline std::string aiff(uint32_t frames, double rate, const std::string& data) {
  return form("FORM", "AIFF", aiffComm(1, frames, 16, rate) + aiffSsnd(data), true);
}

}  // namespace soundtest
