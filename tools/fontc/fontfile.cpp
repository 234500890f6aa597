/*
 * Serialises a font record tree depth first into nested IFF chunks, on a caller's stream, in
 * memory or to a file. Each chunk's payload is built in a ByteWriter and then written in one go
 * between a push and its pop. Success is carried in a chain of ok flags whose short-circuiting
 * skips all later chunks once one fails, so a false result can leave a partial image in the
 * stream.
 */
#include "fontfile.h"

#include "core/byteio.h"
#include "core/iff.h"
#include "core/streams/ramstream.h"
#include "core/streams/replacementfile.h"

namespace {

// An empty payload skips the write but still pushes and pops, leaving a chunk of no bytes.
bool chunk(IFF& iff, uint32_t id, const ByteWriter& bytes) {
  const std::vector<uint8_t>& data = bytes.Buffer();
  return iff.push(id) && (data.empty() || iff.write(data.data(), static_cast<unsigned>(data.size()), 1, true)) &&
         iff.pop();
}

bool nameChunk(IFF& iff, const std::string& text) {
  ByteWriter out;
  out.String32LE(text);
  return chunk(iff, IFFId("NAME"), out);
}

bool writePage(IFF& iff, const FontPageRecord& page) {
  bool ok = iff.push(IFF_FORM, IFFId("IMAG")) && nameChunk(iff, "");
  ByteWriter attr;
  // Only the declared number changes: 16 bytes of pixels with declaredSize 20 put 20 in ATTR,
  // while DATA still holds 16.
  const uint32_t size =
      page.declaredSize < 0 ? static_cast<uint32_t>(page.pixels.size()) : static_cast<uint32_t>(page.declaredSize);
  attr.U32LE(page.type);
  attr.U32LE(page.width);
  attr.U32LE(page.height);
  attr.U32LE(size);
  ok = ok && chunk(iff, IFFId("ATTR"), attr);
  ByteWriter data;
  data.Bytes(page.pixels.data(), page.pixels.size());
  return ok && chunk(iff, IFFId("DATA"), data) && iff.pop();
}

bool writeGlyph(IFF& iff, const FontGlyphRecord& glyph) {
  ByteWriter out;
  out.U16LE(glyph.code);
  out.I32LE(glyph.page);
  out.U32LE(glyph.x);
  out.U32LE(glyph.y);
  out.U32LE(glyph.width);
  out.U32LE(glyph.height);
  // The fields above take 2 + 5 * 4 = 22 bytes; these 25 zeros bring the record to 47.
  out.Zeros(6 * 4 + 1);
  std::vector<uint8_t> bytes = out.Take();
  // Only shortens: chunkBytes 10 ends the chunk right after x, and 60 still gives 47.
  bytes.resize(glyph.chunkBytes < bytes.size() ? glyph.chunkBytes : bytes.size());
  ByteWriter cut;
  cut.Bytes(bytes.data(), bytes.size());
  return chunk(iff, IFFId("GLPH"), cut);
}

bool writeTypeface(IFF& iff, const FontTypefaceRecord& face) {
  bool ok = iff.push(IFF_FORM, IFFId("TYPE")) && nameChunk(iff, face.name);
  ByteWriter attr;
  attr.String32LE(face.attr);
  ok = ok && chunk(iff, IFFId("ATTR"), attr);
  if (face.glyphsFirst)
    for (const FontGlyphRecord& glyph : face.glyphs) ok = ok && writeGlyph(iff, glyph);
  for (std::size_t page = 0; page < face.pages.size(); ++page) {
    ok = ok && writePage(iff, face.pages[page]);
    if (face.glyphsFirst) continue;
    for (const FontGlyphRecord& glyph : face.glyphs)
      if (glyph.page == static_cast<int32_t>(page)) ok = ok && writeGlyph(iff, glyph);
  }
  // Glyphs whose page index matched no page above: with two pages, -1 and 2 land here, so each
  // glyph is written once.
  if (!face.glyphsFirst)
    for (const FontGlyphRecord& glyph : face.glyphs)
      if (glyph.page < 0 || glyph.page >= static_cast<int32_t>(face.pages.size())) ok = ok && writeGlyph(iff, glyph);
  return ok && iff.pop();
}

}  // namespace

bool fontWrite(const FontFileRecord& font, ByteStream& stream) {
  IFF iff;
  iff.attach(&stream);
  bool ok = iff.push(IFF_FORM, IFFId("FONT")) && nameChunk(iff, font.name);
  ByteWriter attr;
  attr.U16LE(0);
  attr.U8(font.bold ? 1 : 0);
  attr.U8(font.italic ? 1 : 0);
  attr.U8(font.underline ? 1 : 0);
  ok = ok && chunk(iff, IFFId("ATTR"), attr);
  for (const FontTypefaceRecord& face : font.typefaces) ok = ok && writeTypeface(iff, face);
  return ok && iff.pop();
}

std::vector<uint8_t> fontWriteBytes(const FontFileRecord& font) {
  RamStream stream;
  stream.Open(0);
  fontWrite(font, stream);
  const uint8_t* data = stream.GetBuffer();
  return data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + stream.GetLen());
}

bool fontWriteFile(const FontFileRecord& font, const char* realPath, std::string& error) {
  ReplacementFile file(realPath);
  // Commit comes last and is reached only after a complete write.
  if (!file.IsOpen() || !fontWrite(font, file) || !file.Commit()) {
    error = std::string("cannot write '") + realPath + "'";
    return false;
  }
  return true;
}
