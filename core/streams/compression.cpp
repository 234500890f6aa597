#include "core/streams/compression.h"

#include <zlib.h>

#include <atomic>
#include <climits>
#include <cstdlib>

#include "core/debug.h"

namespace {

voidpf ZLibMemAlloc(voidpf, uInt items, uInt size) {
  if (size != 0 && items > SIZE_MAX / size) return Z_NULL;
  return std::malloc(static_cast<std::size_t>(items) * size);
}

void ZLibMemFree(voidpf, voidpf address) { std::free(address); }

// zlib counts in uInt, so longer inputs and outputs are handed to it in parts of at most this
// many bytes.
std::atomic<uInt> s_partSize{UINT_MAX};

uInt part(unsigned long len) {
  const uInt limit = s_partSize.load(std::memory_order_relaxed);
  return len > limit ? limit : static_cast<uInt>(len);
}

}  // namespace

struct CompressionStream::Data {
  bool compress = true;
  z_stream zs{};
  bool ready = false;       // zlib initialised
  bool finishOrEnd = false; // compress: the input is the last; expand: the stream ended
  bool done = true;
  bool outputFull = false;
  bool lastInput = false;
  bool failed = false;
  bool compressedEnd = false;  // deflate has written the end of the stream
  unsigned long inputLeft = 0;  // input after zlib's share, handed over as zlib takes it

  // Hands zlib the next part of the input once it has taken what it held.
  void FeedInput() {
    if (zs.avail_in != 0 || inputLeft == 0) return;
    zs.avail_in = part(inputLeft);
    inputLeft -= zs.avail_in;
  }
  bool InputLeft() const { return zs.avail_in != 0 || inputLeft != 0; }

  // One zlib call (call) on the next part of the input and of dst from produced to capacity;
  // adds what it wrote to produced and tells whether it took or wrote anything.
  template <class Call>
  int Step(void* dst, unsigned long capacity, unsigned long& produced, bool& moved, Call call) {
    FeedInput();
    zs.next_out = static_cast<Bytef*>(dst) + produced;
    zs.avail_out = part(capacity - produced);
    const uInt room = zs.avail_out;
    const uInt given = zs.avail_in;
    const int result = call();
    produced += room - zs.avail_out;
    moved = zs.avail_out != room || zs.avail_in != given;
    return result;
  }
};

void CompressionStreamSetPartSize(unsigned long bytes) {
  s_partSize = bytes == 0 || bytes > UINT_MAX ? UINT_MAX : static_cast<uInt>(bytes);
}

CompressionStream::CompressionStream(Mode mode) : m_data(std::make_unique<Data>()) {
  Data& d = *m_data;
  d.compress = mode == eCompress;
  d.zs.zalloc = ZLibMemAlloc;
  d.zs.zfree = ZLibMemFree;
  d.zs.opaque = Z_NULL;
  int result = d.compress ? deflateInit(&d.zs, 9) : inflateInit(&d.zs);
  d.ready = result == Z_OK;
  if (!d.ready) {
    d.failed = true;
    dbTracef("CompressionStream: zlib could not start (%d)", result);
  }
}

CompressionStream::~CompressionStream() {
  if (!m_data->ready) return;
  if (m_data->compress) {
    deflateEnd(&m_data->zs);
  } else {
    inflateEnd(&m_data->zs);
  }
}

CompressionStream& CompressionStream::SetCompressInput(const void* data, unsigned long len, bool finish) {
  Data& d = *m_data;
  d.zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  d.zs.avail_in = 0;
  d.inputLeft = len;
  d.FeedInput();
  d.finishOrEnd = finish;
  d.done = false;
  return *this;
}

unsigned long CompressionStream::ReadCompressed(void* dst, unsigned long capacity) {
  Data& d = *m_data;
  if (!d.compress || !d.ready || d.failed || capacity == 0) return 0;
  // A finishing call still has to write the stream's end when no input is left (empty data,
  // or a last input of no bytes).
  bool endPending = d.finishOrEnd && !d.compressedEnd;
  if (!d.InputLeft() && !d.outputFull && !endPending) {
    d.done = true;
    return 0;
  }
  unsigned long produced = 0;
  for (;;) {
    bool moved = false;
    // zlib must see the finishing flush only once it holds the whole of the last input.
    const int result = d.Step(dst, capacity, produced, moved, [&d] {
      return deflate(&d.zs, d.finishOrEnd && d.inputLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
    });
    if (result == Z_STREAM_ERROR) {
      d.failed = true;
      dbTracef("CompressionStream: zlib refused to compress (%d)", result);
      return 0;
    }
    if (result == Z_STREAM_END) d.compressedEnd = true;
    if (!moved || result == Z_STREAM_END) break;
    if (d.zs.avail_out == 0 ? produced < capacity : d.zs.avail_in == 0 && d.inputLeft != 0) continue;
    break;
  }
  if (produced < capacity) {
    d.outputFull = false;
    if (produced == 0) d.done = true;
  } else {
    d.outputFull = true;
  }
  return produced;
}

void CompressionStream::SetExpandInput(const void* data, unsigned long len, bool last) {
  Data& d = *m_data;
  d.zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  d.zs.avail_in = 0;
  d.inputLeft = len;
  d.FeedInput();
  d.lastInput = last;
  d.done = false;
}

unsigned long CompressionStream::ReadExpanded(void* dst, unsigned long capacity) {
  Data& d = *m_data;
  if (d.compress || !d.ready || d.failed || capacity == 0 || d.done) return 0;
  unsigned long produced = 0;
  for (;;) {
    bool moved = false;
    const int result = d.Step(dst, capacity, produced, moved, [&d] { return inflate(&d.zs, Z_SYNC_FLUSH); });
    if (result == Z_DATA_ERROR || result == Z_STREAM_ERROR || result == Z_MEM_ERROR || result == Z_NEED_DICT) {
      d.failed = true;
      dbTracef("CompressionStream: corrupt compressed data (%s)", d.zs.msg ? d.zs.msg : "zlib error");
      return 0;
    }
    if (result == Z_STREAM_END) {
      d.finishOrEnd = true;
      return produced;
    }
    if (!moved) break;
    if (d.zs.avail_out == 0 && produced < capacity) continue;
    // zlib given the whole input at once would go on reading it after a full output (up to
    // the end of the stream, which needs no room), so the next part goes on too.
    if (d.zs.avail_in == 0 && d.inputLeft != 0) continue;
    break;
  }
  if (produced < capacity) {
    d.outputFull = false;
    // Only an unfilled output means zlib stopped for want of input; with a full output more
    // bytes may still be pending inside it.
    if (!d.InputLeft()) {
      d.done = true;
      if (d.lastInput) {
        d.failed = true;
        dbTracef("CompressionStream: compressed data ends before the end of its stream");
        return 0;
      }
    }
  } else {
    d.outputFull = true;
  }
  return produced;
}

bool CompressionStream::IsEnd() const { return !m_data->compress && m_data->finishOrEnd; }

bool CompressionStream::IsFailed() const { return m_data->failed; }
