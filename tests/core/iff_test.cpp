/*
 * Builds chunk files byte by byte and checks that IFF writes, walks, flattens and refuses them as
 * expected. The helpers data(), nrml() and form() produce the fixture bytes, and Reader puts a
 * stream and an IFF over them. Handlers are plain functions that reach a test's state through
 * context pointers, so results travel out through structs such as Visits. A FORM's inside is
 * walked when its handler calls parse() again, and a non-zero handler result ends that level and
 * is handed outwards. Traces are caught by a ReportCapture that has to exist before the parse it
 * watches.
 */
#include "core/iff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/streams/ramstream.h"
#include "support/report_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Puts the high byte first, so 0x10 becomes 0, 0, 0, 0x10. Chunk sizes and versions use this
// order, while the numbers inside the payloads of these tests are stored low byte first.
void appendBE(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the vector's growth inside libstdc++'s stl_algobase for a write into an
// empty region (a known false positive of -Wstringop-overflow).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
// Copies exactly four characters and no terminator, so id must point to at least four.
void appendId(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// File fixtures built independently of the writer.
Bytes data(const char* id, const Bytes& payload) {
  // The size field counts the payload alone, and no padding follows an odd size: three payload
  // bytes make a chunk of 11 bytes, and the next chunk starts right behind it.
  Bytes out;
  appendId(out, id);
  appendBE(out, static_cast<uint32_t>(payload.size()));
  append(out, payload);
  return out;
}
// Here the size also covers the inner id and the version, four bytes each. A payload of 4 bytes
// gives a size field of 12 and 20 bytes in total.
Bytes nrml(const char* id, uint32_t version, const Bytes& payload) {
  Bytes out;
  appendId(out, "NRML");
  appendBE(out, static_cast<uint32_t>(payload.size() + 8));
  appendId(out, id);
  appendBE(out, version);
  append(out, payload);
  return out;
}
// The children are joined first because the size in front of them depends on their total length.
// It includes the FORM's own id: one data chunk with 2 payload bytes is 10 bytes long, so the size
// field reads 14.
Bytes form(const char* id, const std::vector<Bytes>& children) {
  Bytes inner;
  for (const Bytes& child : children) append(inner, child);
  Bytes out;
  appendId(out, "FORM");
  appendBE(out, static_cast<uint32_t>(inner.size() + 4));
  appendId(out, id);
  append(out, inner);
  return out;
}

// A read-only stream over a copy of bytes, named "test.iff".
struct Reader {
  // The stream is attached to the memory of the member, not of the argument, so the bytes must be
  // moved into place first.
  explicit Reader(Bytes bytes) : buffer(std::move(bytes)) {
    stream.Attach(buffer.data(), buffer.size(), false, SM_Read);
    stream.SetStreamName("test.iff");
    iff.attach(&stream);
  }
  // Declared before stream and iff so that it is destroyed after them; the stream works directly
  // on this memory.
  Bytes buffer;
  RamStream stream;
  IFF iff;
};

// Records the id of every chunk it sees and returns the value at context2 (an int), if any.
struct Visits {
  // Kept in the order of the visits. An entry ending in "{" is a FORM that was entered; what
  // follows it may come from inside.
  std::vector<std::string> ids;
};
// Takes the top byte as the first letter: 0x48454144 gives "HEAD".
std::string idText(uint32_t id) {
  return {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8), static_cast<char>(id)};
}
// A null context2 yields 0, which lets the walk go on. The first context is used without a check,
// so it may be null only where the handler is sure not to be called.
int record(IFF*, IFFChunk* chunk, void* visits, void* result) {
  static_cast<Visits*>(visits)->ids.push_back(idText(chunk->id));
  return result ? *static_cast<int*>(result) : 0;
}
// Records the chunk and walks the inside of a FORM.
int recordAndDescend(IFF* iff, IFFChunk* chunk, void* visits, void*) {
  if (chunk->kind != IFF_FORM) {
    static_cast<Visits*>(visits)->ids.push_back(idText(chunk->id));
    return 0;
  }
  // The FORM is noted before its children are walked, so "OUTR{" comes ahead of anything found
  // inside it.
  static_cast<Visits*>(visits)->ids.push_back(idText(chunk->id) + "{");
  // Called from within a handler, parse() walks the chunks of this FORM. Returning its result
  // passes an error or an early stop on to the level outside.
  return iff->parse();
}

TEST(IFFWrite, FormWithOneDataChunkHasTheExactBytes) {
  RamStream stream;
  ASSERT_TRUE(stream.Open(0));
  IFF iff;
  iff.attach(&stream);
  uint32_t value = 0x01020304;
  ASSERT_TRUE(iff.push(IFF_FORM, IFFId("TEST")));
  ASSERT_TRUE(iff.push(IFFId("DATA")));
  // The arguments are element count, then element size: one value of four bytes. It reaches the
  // file low byte first, as 4, 3, 2, 1.
  ASSERT_TRUE(iff.write(&value, 1, 4, false));
  EXPECT_EQ(value, 0x01020304u);  // the caller's buffer is left as it was
  ASSERT_TRUE(iff.pop());
  ASSERT_TRUE(iff.pop());
  // Both chunks are closed by now, so a third pop has nothing to close and is refused.
  EXPECT_FALSE(iff.pop());
  // The FORM's size 0x10 is 4 for "TEST", 8 for the header of DATA and 4 for its payload. Sizes
  // are known only once a chunk's contents are written, so both pops must have happened before
  // this comparison.
  Bytes expected = {'F', 'O', 'R', 'M', 0, 0, 0, 0x10, 'T', 'E', 'S', 'T', 'D', 'A', 'T', 'A', 0, 0, 0, 4, 4, 3, 2, 1};
  ASSERT_EQ(stream.GetLen(), expected.size());
  EXPECT_EQ(Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetLen()), expected);
}

TEST(IFFWrite, NestedChunksMatchTheFixtureAndReadBack) {
  RamStream stream;
  ASSERT_TRUE(stream.Open(0));
  stream.SetStreamName("nested.iff");
  IFF writer;
  writer.attach(&stream);
  ASSERT_TRUE(writer.push(IFF_FORM, IFFId("OUTR")));
  ASSERT_TRUE(writer.push(IFF_NRML, IFFId("VERS"), 3));
  uint16_t shorts[2] = {0x0102, 0x0304};
  ASSERT_TRUE(writer.write(shorts, 2, 2, false));
  ASSERT_TRUE(writer.pop());
  ASSERT_TRUE(writer.push(IFF_FORM, IFFId("INNR")));
  ASSERT_TRUE(writer.push(IFFId("NAME")));
  // The typed write calls belong to the chunk, so the innermost open one is fetched after its
  // push.
  IFFChunk* chunk = writer.currentChunk();
  ASSERT_TRUE(chunk->write(std::string("ab")));
  ASSERT_TRUE(chunk->write(true));
  ASSERT_TRUE(writer.pop());
  ASSERT_TRUE(writer.pop());
  ASSERT_TRUE(writer.pop());

  // Spells out the typed encodings: a string is a four-byte length, low byte first, and its
  // letters without a terminator, and true is the single byte 0xFF. The shorts 0x0102 and 0x0304
  // turn into 2, 1, 4, 3.
  Bytes expected = form("OUTR", {nrml("VERS", 3, {2, 1, 4, 3}), form("INNR", {data("NAME", {2, 0, 0, 0, 'a', 'b', 0xFF})})});
  ASSERT_EQ(Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetLen()), expected);

  struct Seen {
    uint32_t version = 0;
    uint16_t shorts[2] = {};
    std::string name;
    bool flag = false;
  } seen;
  // Writer and reader share one stream, so it has to go back to the start before the walk.
  stream.SetPos(0);
  IFF reader;
  reader.attach(&stream);
  // Handlers for a FORM's children are added inside that FORM's handler, just before it calls
  // parse(), because a registration counts for the level it is made at. The lambdas capture
  // nothing, since they must convert to plain function pointers; &seen is therefore handed down as
  // context at every level. The closing 1 is the least number of such chunks required.
  reader.addHandler(
      IFFId("OUTR"), IFF_FORM,
      [](IFF* iff, IFFChunk*, void* ctx, void*) {
        iff->addHandler(
            IFFId("VERS"), IFF_NRML,
            [](IFF*, IFFChunk* c, void* s, void*) {
              auto* out = static_cast<Seen*>(s);
              out->version = c->version;
              // A failed read returns 1, which travels out through the nested parse() calls and
              // would show in the result checked at the end.
              return c->read(out->shorts, 2, 2) ? 0 : 1;
            },
            ctx, nullptr, 1);
        iff->addHandler(
            IFFId("INNR"), IFF_FORM,
            [](IFF* inner, IFFChunk*, void* s, void*) {
              inner->addHandler(
                  IFFId("NAME"),
                  [](IFF*, IFFChunk* c, void* s2, void*) {
                    auto* out = static_cast<Seen*>(s2);
                    return c->read(out->name) && c->read(out->flag) ? 0 : 1;
                  },
                  s, nullptr, 1);
              return inner->parse();
            },
            ctx, nullptr, 1);
        return iff->parse();
      },
      &seen, nullptr, 1);
  EXPECT_EQ(reader.parse(), 0);
  EXPECT_FALSE(reader.hasFailed());
  EXPECT_EQ(seen.version, 3u);
  EXPECT_EQ(seen.shorts[0], 0x0102);
  EXPECT_EQ(seen.shorts[1], 0x0304);
  EXPECT_EQ(seen.name, "ab");
  EXPECT_TRUE(seen.flag);
}

TEST(IFFWrite, RefusedPushesWriteNothing) {
  RamStream stream;
  ASSERT_TRUE(stream.Open(0));
  IFF iff;
  EXPECT_FALSE(iff.push(IFF_FORM, IFFId("TEST")));  // no stream
  iff.attach(&stream);
  EXPECT_FALSE(iff.push(IFFId("DATA")));  // the outermost chunk must be a FORM
  EXPECT_FALSE(iff.push(IFF_NRML, IFFId("DATA"), 1));
  // A refused push must leave no partial header behind, or the next successful one would start at
  // the wrong place.
  EXPECT_EQ(stream.GetLen(), 0u);

  Bytes buffer(16);
  RamStream readOnly;
  // The stream has 16 bytes of room, so the refusal below comes from its read-only mode and not
  // from a lack of space.
  readOnly.Attach(buffer.data(), buffer.size(), false, SM_Read);
  IFF reader;
  reader.attach(&readOnly);
  EXPECT_FALSE(reader.push(IFF_FORM, IFFId("TEST")));
  EXPECT_FALSE(reader.pop());
}

TEST(IFFRead, HandlerReturningNonZeroEndsItsLevel) {
  Reader r(form("LIST", {data("AAAA", {}), data("BBBB", {}), data("CCCC", {})}));
  Visits visits;
  // Reaches the default handler as its second context, and that handler returns it for BBBB alone.
  int stop = 1;
  r.iff.addHandler(IFFId("LIST"), IFF_FORM, recordAndDescend, &visits, nullptr, 0);
  // Handlers of the FORM's scope are registered from its handler in real use; here the
  // default handler sees the children.
  r.iff.setDefaultHandler(
      [](IFF*, IFFChunk* c, void* v, void* s) {
        static_cast<Visits*>(v)->ids.push_back(idText(c->id));
        return c->id == IFFId("BBBB") ? *static_cast<int*>(s) : 0;
      },
      &visits, &stop);
  // The value is the one that ended the inner level: recordAndDescend returned what its parse()
  // gave. CCCC is missing from the ids because the level stopped at BBBB.
  EXPECT_EQ(r.iff.parse(), 1);  // passed outwards by the FORM handler
  EXPECT_EQ(visits.ids, (std::vector<std::string>{"LIST{", "AAAA", "BBBB"}));
}

TEST(IFFRead, ScopesAndDefaultHandler) {
  // The payloads 1 to 4 tell the four HEAD chunks apart: 1 lies in OUTR, 2 in SKIP inside OUTR, 3
  // at the top and 4 in LOST. Only the third is in reach of a handler registered at the top level.
  Bytes file = form("OUTR", {data("HEAD", {1}), form("SKIP", {data("HEAD", {2})})});
  append(file, data("HEAD", {3}));
  append(file, form("LOST", {data("HEAD", {4})}));

  // A top-level handler is not called inside a FORM; unhandled FORMs are skipped whole.
  {
    Reader r(file);
    Visits visits;
    r.iff.addHandler(IFFId("HEAD"), record, &visits, nullptr, 0);
    r.iff.addHandler(IFFId("OUTR"), IFF_FORM, recordAndDescend, &visits, nullptr, 0);
    EXPECT_EQ(r.iff.parse(), 0);
    EXPECT_EQ(visits.ids, (std::vector<std::string>{"OUTR{", "HEAD"}));
  }
  // The default handler sees every chunk without its own, at every level it is asked about.
  {
    Reader r(file);
    Visits visits, defaults;
    r.iff.addHandler(IFFId("HEAD"), record, &visits, nullptr, 0);
    r.iff.setDefaultHandler(recordAndDescend, &defaults, nullptr);
    EXPECT_EQ(r.iff.parse(), 0);
    EXPECT_EQ(visits.ids, (std::vector<std::string>{"HEAD"}));
    // The default handler gets the HEAD chunks with payloads 1, 2 and 4. The top-level one,
    // between SKIP and LOST, went to its own handler and so leaves no entry here.
    EXPECT_EQ(defaults.ids, (std::vector<std::string>{"OUTR{", "HEAD", "SKIP{", "HEAD", "LOST{", "HEAD"}));
    // The default handler is gone after the outermost parse.
    r.stream.SetPos(0);
    // Cleared so that an entry after the second walk could only come from a default handler that
    // had survived the first.
    defaults.ids.clear();
    r.iff.parse();
    EXPECT_TRUE(defaults.ids.empty());
  }
}

TEST(IFFRead, SecondRegistrationReplacesTheFirst) {
  // A plain data chunk may stand at the top of a file that is read, although the writer insists on
  // a FORM there.
  Reader r(data("HEAD", {}));
  Visits first, second;
  r.iff.addHandler(IFFId("HEAD"), record, &first, nullptr, 0);
  r.iff.addHandler(IFFId("HEAD"), record, &second, nullptr, 0);
  r.iff.parse();
  EXPECT_TRUE(first.ids.empty());
  // A count of one also shows that the replaced registration does not cause a second call for the
  // same chunk.
  EXPECT_EQ(second.ids.size(), 1u);
}

TEST(IFFRead, PartialReadAndSkipKeepTheWalkOnChunkBounds) {
  Bytes file = data("AAAA", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  append(file, data("BBBB", {42}));
  Reader r(file);
  struct State {
    int remainBefore = 0, remainAfter = 0;
    uint8_t b = 0;
  } state;
  r.iff.addHandler(
      IFFId("AAAA"),
      [](IFF* iff, IFFChunk* c, void* s, void*) {
        auto* st = static_cast<State*>(s);
        uint16_t first = 0;
        c->read(&first, 1, 2);
        // Two of the 12 payload bytes are read, so 10 remain.
        st->remainBefore = iff->chunkRemain();
        // Asks for far more than the chunk holds. The skip stops at the chunk's end and not 1000
        // bytes on, which would leave BBBB behind.
        iff->skip(1000);
        st->remainAfter = iff->chunkRemain();
        iff->skip(5);  // at the end already: stays
        return 0;
      },
      &state, nullptr, 0);
  // Reading 42 here proves that the walk resumed exactly at the next header, whatever the handler
  // of AAAA had consumed.
  r.iff.addHandler(
      IFFId("BBBB"), [](IFF*, IFFChunk* c, void* s, void*) { return c->read(&static_cast<State*>(s)->b, 1, 1) ? 0 : 1; },
      &state, nullptr, 0);
  EXPECT_EQ(r.iff.parse(), 0);
  EXPECT_EQ(state.remainBefore, 10);
  EXPECT_EQ(state.remainAfter, 0);
  EXPECT_EQ(state.b, 42);
}

TEST(IFFRead, PayloadEncodings) {
  // Two flags of one byte each, then two characters of two bytes each, low byte first, whatever
  // the size of wchar_t: 7A 00 is z and E9 00 is 0xE9. A flag of 1 reads as true just like the
  // 0xFF that the writer stores.
  Bytes payload = {0x01, 0x00, 0x7A, 0x00, 0xE9, 0x00};
  Reader r(data("ENCS", payload));
  struct Out {
    // The starting values are the opposite of the expected ones, so a read that left them alone
    // would be noticed.
    bool flag = false, zero = true;
    wchar_t wide = 0, accent = 0;
  } out;
  r.iff.addHandler(
      IFFId("ENCS"),
      [](IFF*, IFFChunk* c, void* o, void*) {
        auto* v = static_cast<Out*>(o);
        return c->read(v->flag) && c->read(v->zero) && c->read(v->wide) && c->read(v->accent) ? 0 : 1;
      },
      &out, nullptr, 0);
  EXPECT_EQ(r.iff.parse(), 0);
  EXPECT_TRUE(out.flag);
  EXPECT_FALSE(out.zero);
  EXPECT_EQ(out.wide, L'z');
  EXPECT_EQ(out.accent, static_cast<wchar_t>(0xE9));
}

struct StringCase {
  const char* name;
  Bytes payload;
  // Counts the terminator too: "hello" needs 6, and a capacity of 5 is refused rather than cut.
  int capacity;
  bool ok;
  const char* text;
  // Null where no trace is checked.
  const char* trace;
};

TEST(IFFRead, StringReadsCheckLengths) {
  const StringCase cases[] = {
      {"fits", {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}, 6, true, "hello", nullptr},
      {"too long for buffer", {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}, 5, false, "", "Trying to read string of length 5 into buffer of length 5"},
      {"no length", {5, 0}, 16, false, "", "Can't read length of string.  Bad IFF format"},
      {"cut bytes", {5, 0, 0, 0, 'h', 'e'}, 16, false, "", "Can't read string of length 5.  Bad IFF format"},
  };
  for (const StringCase& c : cases) {
    Bytes file = data("STRS", c.payload);
    append(file, data("NEXT", {}));  // bytes beyond the chunk must not be taken for the string
    Reader r(file);
    // The buffer holds 16 characters, the largest capacity in the table. It starts as "x", so the
    // empty text expected after a failure has to come from the read itself.
    struct Out {
      int capacity;
      bool ok = false;
      char buffer[16] = "x";
    } out{c.capacity};
    r.iff.addHandler(
        IFFId("STRS"),
        [](IFF*, IFFChunk* ch, void* o, void*) {
          auto* v = static_cast<Out*>(o);
          v->ok = ch->read(v->capacity, v->buffer);
          // Returns 0 even after a failed read: the verdict is kept in ok, and the parse result is
          // not looked at.
          return 0;
        },
        &out, nullptr, 0);
    vr2test::ReportCapture capture;
    r.iff.parse();
    EXPECT_EQ(out.ok, c.ok) << c.name;
    EXPECT_STREQ(out.buffer, c.text) << c.name;
    if (c.trace) {
      EXPECT_TRUE(capture.contains(c.trace)) << c.name;
    }
  }
}

TEST(IFFRead, StringObjectsStopAtZeroAndRefuseForgedLengths) {
  struct Out {
    std::string text = "unchanged";
    bool ok = false;
    std::unique_ptr<char[]> array;
    // Starts as true so that the refusal expected for the forged length must really be stored.
    bool arrayOk = true;
  };
  auto handler = [](IFF*, IFFChunk* c, void* o, void*) {
    auto* v = static_cast<Out*>(o);
    v->ok = c->read(v->text);
    // Goes back to the start of the payload so that the same bytes can be read a second time, now
    // into a character array.
    c->owner->stream()->SetPos(c->start);
    v->arrayOk = c->read(v->array);
    return 0;
  };
  {
    // The string object ends at the zero and becomes "a". The array keeps all four bytes and gets
    // a terminator behind them, which is why index 4 may be read.
    Reader r(data("STRS", {4, 0, 0, 0, 'a', 0, 'b', 'c'}));
    Out out;
    r.iff.addHandler(IFFId("STRS"), handler, &out, nullptr, 0);
    r.iff.parse();
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.text, "a");
    ASSERT_TRUE(out.arrayOk);
    EXPECT_EQ(out.array[0], 'a');
    EXPECT_EQ(out.array[4], '\0');
  }
  {
    // A length of 0xFFFFFFF0 in a chunk of 8 bytes is refused before anything is allocated.
    Reader r(data("STRS", {0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'}));
    Out out;
    vr2test::ReportCapture capture;
    r.iff.addHandler(IFFId("STRS"), handler, &out, nullptr, 0);
    r.iff.parse();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, "unchanged");
    EXPECT_FALSE(out.arrayOk);
    EXPECT_TRUE(capture.contains("Can't read string of length 4294967280"));
  }
}

TEST(IFFRead, ShortCountOfARequiredChunkFailsTheLoad) {
  Reader r(form("MESH", {data("BODY", {})}));
  r.iff.addHandler(
      IFFId("MESH"), IFF_FORM,
      [](IFF* iff, IFFChunk*, void*, void*) {
        // The least count of 1 is checked when the level ends. The file has no HEAD, so record is
        // not called and its null context does no harm.
        iff->addHandler(IFFId("HEAD"), record, nullptr, nullptr, 1);
        return iff->parse();
      },
      nullptr, nullptr, 1);
  vr2test::ReportCapture capture;
  // The shortage is found inside MESH; the handler returns the inner result, which makes the outer
  // parse fail too.
  EXPECT_EQ(r.iff.parse(), IFF_PARSE_ERROR);
  EXPECT_TRUE(r.iff.hasFailed());
  EXPECT_TRUE(capture.contains("Found 0 < 1 'HEAD' chunks in 'test.iff'."));
}

TEST(IFFRead, BadStructureEndsTheLevelWithAnError) {
  Bytes overrunsForm = form("OUTR", {data("AAAA", {1, 2})});
  // Offset 19 is the low byte of the inner size: FORM, its size and OUTR fill 0 to 11, AAAA fills
  // 12 to 15 and its size 16 to 19.
  overrunsForm[19] = 9;  // AAAA claims 9 bytes inside a FORM that holds 2
  // A FORM's size includes its four-byte id, so 2 is below the least possible value.
  Bytes tinyForm = {'F', 'O', 'R', 'M', 0, 0, 0, 2, 'X', 'Y'};
  Bytes truncatedHeader = data("AAAA", {});
  // A header takes 8 bytes; 6 leave the id and half of the size.
  truncatedHeader.resize(6);
  Bytes pastStream = data("AAAA", {1});
  // The low byte of the size now claims 200 bytes where one follows.
  pastStream[7] = 200;
  Bytes trailing = data("AAAA", {1});
  trailing.push_back(0);

  const std::pair<const char*, Bytes> cases[] = {
      {"inner chunk overruns its FORM", overrunsForm},
      {"FORM smaller than its id", tinyForm},
      {"truncated header", truncatedHeader},
      {"chunk runs past the stream", pastStream},
      {"stray byte after the last chunk", trailing},
  };
  for (const auto& [name, bytes] : cases) {
    Reader r(bytes);
    Visits visits;
    // Descending by default is needed here, because the inner overrun comes to light only when the
    // FORM is entered.
    r.iff.setDefaultHandler(recordAndDescend, &visits, nullptr);
    vr2test::ReportCapture capture;
    EXPECT_EQ(r.iff.parse(), IFF_PARSE_ERROR) << name;
    EXPECT_TRUE(r.iff.hasFailed()) << name;
    EXPECT_TRUE(capture.contains("IFF -- ")) << name;
    EXPECT_TRUE(capture.contains("test.iff")) << name;
  }
}

// A stream that hands out one byte per read, as slow sources may.
class TrickleStream : public RamStream {
 public:
  // A request for nothing stays at nothing. For longer requests the caller has to keep asking
  // until it has its bytes; taking a short read for the end of the data would fail even the intact
  // file.
  unsigned long Read(void* dst, unsigned long len) override { return RamStream::Read(dst, len ? 1 : 0); }
};

TEST(IFFRead, EveryCutAndEveryFlippedByteEndsCleanly) {
  const Bytes good = form("OUTR", {nrml("VERS", 1, {1, 2}), form("INNR", {data("NAME", {2, 0, 0, 0, 'a', 'b'})})});
  // Takes the bytes by value, so callers can pass damaged copies and the memory stays alive until
  // parse() has returned.
  auto walk = [](Bytes bytes) {
    TrickleStream stream;
    stream.Attach(bytes.data(), bytes.size(), false, SM_Read);
    IFF iff;
    iff.attach(&stream);
    std::string text;
    iff.setDefaultHandler(
        [](IFF* i, IFFChunk* c, void* t, void*) {
          if (c->kind == IFF_FORM) return i->parse();
          // Tries every chunk that is not a FORM as a string, VERS included, whose two bytes
          // cannot even hold a length. The result is ignored, since a failed read must not disturb
          // the walk.
          c->read(*static_cast<std::string*>(t));
          return 0;
        },
        &text, nullptr);
    return iff.parse();
  };
  EXPECT_EQ(walk(good), 0);
  vr2test::ReportCapture capture;  // keeps the expected traces off the console
  for (size_t cut = 0; cut < good.size(); ++cut) {
    Bytes bytes(good.begin(), good.begin() + static_cast<long>(cut));
    // An empty stream is a walk without chunks and gives 0. Any other cut leaves either part of a
    // header or an outer FORM that claims more than is there.
    EXPECT_EQ(walk(bytes), cut == 0 ? 0 : IFF_PARSE_ERROR) << cut;
  }
  for (size_t at = 0; at < good.size(); ++at) {
    // The three masks flip the lowest bit, the highest bit and all bits of the byte. In a size
    // field that gives slightly wrong as well as huge values.
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      Bytes bytes = good;
      bytes[at] ^= flip;
      // The result is left open: a flipped id or payload byte can still make a well-formed file.
      walk(bytes);  // must end without touching memory it should not
    }
  }
}

TEST(IFFFlat, LoadAndSaveRoundTrip) {
  const Bytes file = form("LIST", {data("AAAA", {1, 2, 3}), data("BBBB", {}), data("CCCC", {9})});
  Reader r(file);
  std::unique_ptr<IFF::ChunkList> list = r.iff.load();
  ASSERT_TRUE(list);
  // The list is flat and in file order: the FORM itself comes first, then its three children.
  ASSERT_EQ(list->chunks.size(), 4u);
  EXPECT_EQ(list->chunks[0]->kind, IFF_FORM);
  EXPECT_EQ(list->chunks[1]->data, (Bytes{1, 2, 3}));
  uint8_t first = 0;
  // The loaded chunk serves reads from its own data, through the same call that handlers use on a
  // stream.
  EXPECT_TRUE(list->chunks[1]->read(&first, 1, 1));
  EXPECT_EQ(first, 1);

  RamStream out;
  ASSERT_TRUE(out.Open(0));
  IFF writer;
  writer.attach(&out);
  EXPECT_EQ(writer.save(*list), 0);
  // Byte equality covers the sizes as well, including that of the empty BBBB and that of the FORM
  // around its children.
  EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + out.GetLen()), file);
}

TEST(IFFFlat, LoadRefusesFilesWithoutLeadingFormAndStopsAtCuts) {
  Reader noForm(data("AAAA", {1}));
  EXPECT_EQ(noForm.iff.load(), nullptr);

  Bytes cut = form("LIST", {data("AAAA", {1, 2, 3})});
  // The same offset as the low size byte of a first child: 255 bytes are claimed where 3 follow.
  // What was loaded before the damage is kept, so the list holds the FORM and is not null.
  cut[19] = 0xFF;  // AAAA claims far more than the file holds
  Reader r(cut);
  auto list = r.iff.load();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->chunks.size(), 1u);
}

TEST(IFFByteOrder, Swaps) {
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  IFF::swap(bytes, 2, 4);
  EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
  // Elements of one byte have nothing to swap, and a size of 3 is not handled by swap(), so both
  // calls leave the bytes as they are.
  IFF::swap(bytes, 8, 1);
  IFF::swap(bytes, 2, 3);
  EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
  // Reverses a single element of any length in place, here the first three bytes: 4, 3, 2 becomes
  // 2, 3, 4.
  SwapReverseEndianness(bytes, 3);
  EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{2, 3, 4, 1, 8, 7, 6, 5}));
  uint8_t words[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Swap4AllBetween_internal(words, words + 10);  // the two trailing bytes are no word
  EXPECT_EQ(Bytes(words, words + 10), (Bytes{4, 3, 2, 1, 8, 7, 6, 5, 9, 10}));
}

}  // namespace
