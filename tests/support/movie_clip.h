#pragma once
// Writes small movie clips for the movie tests and benchmarks, encoded with libavcodec. Each
// frame is a pattern that tells frames and positions apart (clipPixel).
//
// Header-only so that the benchmarks use the same writer without the test support library.

#include <array>
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

struct MovieClip {
  int width = 16;
  int height = 8;
  int frames = 5;
  int rateNum = 15;  ///< frames per second is rateNum / rateDen
  int rateDen = 1;
  /// "ffv1" keeps the pixels exact; "mpeg4" is the usual lossy kind.
  const char* encoder = "ffv1";
  const char* container = "avi";
};

/// The pattern's pixel (x, y) of frame (0-based), as bytes blue, green, red, alpha.
inline std::array<uint8_t, 4> clipPixel(int frame, int x, int y) {
  return {static_cast<uint8_t>(x * 8 + frame), static_cast<uint8_t>(y * 16 + 3), static_cast<uint8_t>(frame * 40 + 7),
          255};
}

/// Writes the clip to path; false (with nothing useful at path) when a step fails.
inline bool writeMovieClip(const std::string& path, const MovieClip& clip) {
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, clip.container, path.c_str()) < 0) return false;
  const AVCodec* codec = avcodec_find_encoder_by_name(clip.encoder);
  AVCodecContext* encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVStream* stream = encoder ? avformat_new_stream(out, nullptr) : nullptr;
  AVFrame* source = av_frame_alloc();
  AVFrame* picture = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  SwsContext* convert = nullptr;
  bool ok = stream && source && picture && packet;
  if (ok) {
    encoder->width = clip.width;
    encoder->height = clip.height;
    encoder->time_base = AVRational{clip.rateDen, clip.rateNum};
    encoder->framerate = AVRational{clip.rateNum, clip.rateDen};
    encoder->pix_fmt = std::string(clip.encoder) == "ffv1" ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P;
    encoder->gop_size = 12;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(encoder, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
  }
  if (ok) {
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = encoder->framerate;
    ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
  }
  if (ok) {
    source->format = AV_PIX_FMT_BGRA;
    source->width = picture->width = clip.width;
    source->height = picture->height = clip.height;
    picture->format = encoder->pix_fmt;
    ok = av_frame_get_buffer(source, 0) >= 0 && av_frame_get_buffer(picture, 0) >= 0;
    convert = sws_getContext(clip.width, clip.height, AV_PIX_FMT_BGRA, clip.width, clip.height, encoder->pix_fmt,
                             SWS_POINT, nullptr, nullptr, nullptr);
    ok = ok && convert;
  }
  auto drain = [&]() {
    while (avcodec_receive_packet(encoder, packet) == 0) {
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(out, packet) < 0) ok = false;
    }
  };
  for (int f = 0; ok && f < clip.frames; ++f) {
    ok = av_frame_make_writable(source) >= 0 && av_frame_make_writable(picture) >= 0;
    for (int y = 0; ok && y < clip.height; ++y)
      for (int x = 0; x < clip.width; ++x) {
        std::array<uint8_t, 4> p = clipPixel(f, x, y);
        std::copy(p.begin(), p.end(), source->data[0] + y * source->linesize[0] + x * 4);
      }
    if (!ok) break;
    sws_scale(convert, source->data, source->linesize, 0, clip.height, picture->data, picture->linesize);
    picture->pts = f;
    ok = avcodec_send_frame(encoder, picture) >= 0;
    drain();
  }
  if (ok) {
    avcodec_send_frame(encoder, nullptr);
    drain();
    ok = av_write_trailer(out) >= 0;
  }
  if (out->pb) avio_closep(&out->pb);
  sws_freeContext(convert);
  av_packet_free(&packet);
  av_frame_free(&picture);
  av_frame_free(&source);
  avcodec_free_context(&encoder);
  avformat_free_context(out);
  return ok;
}
