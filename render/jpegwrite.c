// C on purpose: libjpeg's fatal-error exit jumps back here with longjmp, which must not
// cross C++ frames.
#include "render/jpegwrite.h"

#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

struct jpegErrorManager {
  struct jpeg_error_mgr standard;
  jmp_buf resume;
};

static void my_error_exit(j_common_ptr info) {
  struct jpegErrorManager* manager = (struct jpegErrorManager*)info->err;
  longjmp(manager->resume, 1);
}

// The library's messages would go to standard error; a failure is the caller's result.
static void silentOutput(j_common_ptr info) { (void)info; }

void JpegWrite(struct _jpegdata* data) {
  struct jpeg_compress_struct info;
  struct jpegErrorManager errors;
  // Written by the library after setjmp, read after the jump: kept in memory, not registers.
  unsigned char* volatile output = NULL;
  volatile unsigned long outputSize = 0;

  data->output = NULL;
  data->outputSize = 0;
  info.err = jpeg_std_error(&errors.standard);
  errors.standard.error_exit = my_error_exit;
  errors.standard.output_message = silentOutput;
  if (setjmp(errors.resume)) {
    jpeg_destroy_compress(&info);
    free(output);
    data->result = 1;
    return;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, (unsigned char**)&output, (unsigned long*)&outputSize);

  info.image_width = (JDIMENSION)data->width;
  info.image_height = (JDIMENSION)data->height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  info.data_precision = 8;
  info.arith_code = data->arithmetic ? TRUE : FALSE;
  info.optimize_coding = TRUE;
  info.CCIR601_sampling = data->ccir601 ? TRUE : FALSE;
  info.smoothing_factor = data->smoothing;
  jpeg_set_quality(&info, data->quality, TRUE);
  jpeg_default_colorspace(&info);

  jpeg_start_compress(&info, TRUE);
  const size_t stride = (size_t)data->width * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = (JSAMPROW)(data->pixels + (size_t)info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  data->output = output;
  data->outputSize = outputSize;
  data->result = 0;
}

void JpegFree(unsigned char* output) { free(output); }
