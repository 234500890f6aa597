#pragma once
// The JPEG writer: baseline JPEG compression of red, green, blue pictures through libjpeg,
// for screenshots and recorded movie frames.
//
// libjpeg reports a fatal compressor error by jumping out of the library; JpegWrite (C code)
// catches that jump within its own frame, so it never crosses a C++ frame. Compressed bytes
// are made in memory and written through the core's safe file replacement, so a failed
// compression or write leaves no file and never a partial one. Nothing here reports; main
// thread only.

#ifdef __cplusplus
extern "C" {
#endif

/// The request and result of one compression.
struct _jpegdata {
  const unsigned char* pixels;  ///< 3 bytes a pixel (red, green, blue), top row first
  int width;
  int height;
  /// The compressed bytes: set by JpegWrite after a complete compression (else null), and
  /// freed with JpegFree.
  unsigned char* output;
  unsigned long outputSize;
  int arithmetic;  ///< arithmetic coding in place of Huffman coding
  int ccir601;     ///< CCIR 601 sampling
  int smoothing;   ///< smoothing factor, 0 to 100
  int quality;     ///< 0 to 100
  int result;      ///< 0 after a complete compression, 1 after a compressor error
};

/// Compresses the picture into data->output with optimised Huffman tables and baseline
/// quantisation tables at data->quality; sets data->result.
void JpegWrite(struct _jpegdata* data);
/// Frees compressed bytes of JpegWrite; null is ignored.
void JpegFree(unsigned char* output);

#ifdef __cplusplus
}

/// The quality of screenshots and movie frames.
inline constexpr int kScreenshotJpegQuality = 97;

/// Writes the picture (width × height × 3 bytes, bottom row first) as a JPEG file at path, a
/// real path; the buffer is left with its rows reversed. False, with nothing written and the
/// old file kept, when the size is not positive, the compression fails or the file cannot be
/// written (for example in a folder that does not exist).
bool screenshotSave(const char* path, unsigned char* pixels, int width, int height);
#endif
