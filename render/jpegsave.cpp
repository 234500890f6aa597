/*
 * Flips a bottom-up picture in place, compresses it in memory and only then opens the replacement
 * file, so a compressor error touches no file.
 */
#include <algorithm>
#include <cstddef>

#include "core/streams/replacementfile.h"
#include "render/jpegwrite.h"

bool screenshotSave(const char* path, unsigned char* pixels, int width, int height) {
  if (path == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
  const std::size_t stride = std::size_t(width) * 3;
  // With height 5, rows 0 and 1 trade places with 4 and 3, and row 2 stays.
  for (int j = 0; j < height / 2; ++j) {
    unsigned char* low = pixels + std::size_t(j) * stride;
    std::swap_ranges(low, low + stride, pixels + std::size_t(height - 1 - j) * stride);
  }

  _jpegdata data{};
  data.pixels = pixels;
  data.width = width;
  data.height = height;
  data.quality = kScreenshotJpegQuality;
  JpegWrite(&data);
  if (data.result != 0) return false;

  ReplacementFile file(path);
  const bool written = file.IsOpen() && file.Write(data.output, data.outputSize) == data.outputSize && file.Commit();
  JpegFree(data.output);
  return written;
}
