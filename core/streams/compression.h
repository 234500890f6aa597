#pragma once
// CompressionStream: the zlib compressor and expander between memory buffers (zlib format,
// level 9). It is not a ByteStream and keeps no sizes of its own: whoever stores compressed
// data keeps the lengths it needs.
//
// Inputs and outputs of any length are handed to zlib, whose counters are 32-bit, in parts.
//
// Damaged input is bad data from outside: the expansion fails with a trace and produces no
// further bytes; IsFailed tells a failure from the end of the data.

#include <cstdint>
#include <memory>

class CompressionStream {
 public:
  enum Mode : int32_t {
    eCompress = 0,
    eExpand = 1,  ///< any non-zero value expands
  };

  /// A compressor (eCompress) or expander (any other mode) with no input yet.
  explicit CompressionStream(Mode mode);
  ~CompressionStream();
  CompressionStream(const CompressionStream&) = delete;
  CompressionStream& operator=(const CompressionStream&) = delete;

  /// Sets the next input to compress (not copied: it must stay valid while it is read); finish
  /// marks it as the end of the data. Returns this stream.
  CompressionStream& SetCompressInput(const void* data, unsigned long len, bool finish);
  /// Compresses into dst; the bytes produced, 0 once everything given so far is out.
  unsigned long ReadCompressed(void* dst, unsigned long capacity);

  /// Sets the next compressed input (not copied). last marks it as the end of the compressed
  /// data, so that running out of it before the stream's end fails as truncated.
  void SetExpandInput(const void* data, unsigned long len, bool last = false);
  /// Expands into dst; the bytes produced, 0 when the input is used up, at the end of the
  /// stream, when capacity is 0, or after a failure.
  unsigned long ReadExpanded(void* dst, unsigned long capacity);

  /// True once the expander has met the end of the compressed stream.
  bool IsEnd() const;
  /// True once zlib refused the data (corrupt or truncated input) or could not start.
  bool IsFailed() const;

 private:
  struct Data;
  std::unique_ptr<Data> m_data;
};

/// Test hook: the most bytes handed to zlib in one call, in and out (0: zlib's own limit).
void CompressionStreamSetPartSize(unsigned long bytes);
