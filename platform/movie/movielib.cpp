/*
 * Turns a movie file or memory block into a sequence of BGRA pictures. Opening wraps the bytes in
 * a Source, which the demuxer reads through callbacks, and yields a record whose decoder owns the
 * FFmpeg objects. For a frame, Wait compares the clock with its due time, DoFrame pulls packets
 * through the codec until the picture for FrameNum is held, CopyToBuffer clips it into the
 * caller's memory, and NextFrame advances the number. The FFmpeg calls go through one table, which
 * must be loaded before a movie is opened.
 */
#include "platform/movie/movielib.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/tktimer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace {

// FFmpeg's libraries are loaded the first time a movie or their versions are asked for, by the
// file names of the major versions this library was built against (whose structures it reads),
// so a program that plays no movie never loads them and the hundred-odd libraries they bring
// along. Once loaded they stay until the process ends.
#define VR2_FF_AVUTIL(X)                                                                                  \
  X(av_free) X(av_freep) X(av_malloc) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_rescale) \
  X(av_log_set_level) X(avutil_version)
#define VR2_FF_SWSCALE(X) X(sws_getCachedContext) X(sws_scale) X(sws_freeContext) X(swscale_version)
#define VR2_FF_AVCODEC(X)                                                                                    \
  X(avcodec_alloc_context3) X(avcodec_parameters_to_context) X(avcodec_open2) X(avcodec_free_context)       \
  X(avcodec_receive_frame) X(avcodec_send_packet) X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) \
  X(avcodec_version)
#define VR2_FF_AVFORMAT(X)                                                                                \
  X(avio_alloc_context) X(avio_context_free) X(avformat_alloc_context) X(avformat_open_input)            \
  X(avformat_find_stream_info) X(av_find_best_stream) X(av_read_frame) X(avformat_close_input) \
  X(avformat_version)

// Holds one pointer per listed call, typed by decltype from FFmpeg's own headers. The same lists
// drive the lookups in loadFFmpeg, so adding a name to a list both declares and binds it.
struct FFmpeg {
#define VR2_FF_DECLARE(name) decltype(&::name) name = nullptr;
  VR2_FF_AVUTIL(VR2_FF_DECLARE)
  VR2_FF_SWSCALE(VR2_FF_DECLARE)
  VR2_FF_AVCODEC(VR2_FF_DECLARE)
  VR2_FF_AVFORMAT(VR2_FF_DECLARE)
#undef VR2_FF_DECLARE
  bool loaded = false;
};

// The four libraries' calls; none (loaded false) when a library or a call is missing.
FFmpeg loadFFmpeg() {
  constexpr int MODE = RTLD_LAZY | RTLD_LOCAL;
  // The file name carries the major version from the headers: a major of 58 asks for
  // libavutil.so.58. On success the handles are dropped without dlclose, which keeps the libraries
  // loaded.
  void* avutil = dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), MODE);
  void* swscale = dlopen("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), MODE);
  void* avcodec = dlopen("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), MODE);
  void* avformat = dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), MODE);
  FFmpeg calls;
  bool complete = avutil && swscale && avcodec && avformat;
  if (complete) {
#define VR2_FF_BIND(library, name)                                         \
  calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(library, #name)); \
  complete = complete && calls.name != nullptr;
#define VR2_FF_BIND_AVUTIL(name) VR2_FF_BIND(avutil, name)
#define VR2_FF_BIND_SWSCALE(name) VR2_FF_BIND(swscale, name)
#define VR2_FF_BIND_AVCODEC(name) VR2_FF_BIND(avcodec, name)
#define VR2_FF_BIND_AVFORMAT(name) VR2_FF_BIND(avformat, name)
    VR2_FF_AVUTIL(VR2_FF_BIND_AVUTIL)
    VR2_FF_SWSCALE(VR2_FF_BIND_SWSCALE)
    VR2_FF_AVCODEC(VR2_FF_BIND_AVCODEC)
    VR2_FF_AVFORMAT(VR2_FF_BIND_AVFORMAT)
#undef VR2_FF_BIND_AVFORMAT
#undef VR2_FF_BIND_AVCODEC
#undef VR2_FF_BIND_SWSCALE
#undef VR2_FF_BIND_AVUTIL
#undef VR2_FF_BIND
  }
  if (!complete) {
    for (void* library : {avformat, avcodec, swscale, avutil})
      if (library) dlclose(library);
    return FFmpeg{};
  }
  // Damaged movies fail to open or stop early; the libraries' own complaints add nothing.
  calls.av_log_set_level(AV_LOG_QUIET);
  calls.loaded = true;
  return calls;
}

// The static is initialised once, even when threads race for it. A failed load is kept too, so it
// is not tried again within the process.
const FFmpeg& ff() {
  static const FFmpeg calls = loadFFmpeg();
  return calls;
}

constexpr int IO_BUFFER_SIZE = 32768;

// Where the demuxer's bytes come from.
class Source {
 public:
  virtual ~Source() = default;
  virtual int Read(uint8_t* buffer, int size) = 0;
  virtual int64_t Seek(int64_t offset, int whence) = 0;
};

class FileSource : public Source {
 public:
  explicit FileSource(std::FILE* file) : m_file(file) {}
  ~FileSource() override { std::fclose(m_file); }
  int Read(uint8_t* buffer, int size) override {
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), m_file);
    // A short read is passed on as it is; zero bytes, whether from the end or a read error,
    // becomes AVERROR_EOF, because FFmpeg does not take 0 as an end marker.
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }
  int64_t Seek(int64_t offset, int whence) override {
    // AVSEEK_SIZE asks for the length without moving, so the position is saved, the end measured,
    // and the position put back.
    if (whence == AVSEEK_SIZE) {
      long here = std::ftell(m_file);
      if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0) return -1;
      long size = std::ftell(m_file);
      std::fseek(m_file, here, SEEK_SET);
      return size;
    }
    if (std::fseek(m_file, static_cast<long>(offset), whence) != 0) return -1;
    return std::ftell(m_file);
  }

 private:
  std::FILE* m_file;
};

// Reads from the caller's block without owning it. m_position stays between 0 and m_size, so the
// remaining length m_size - m_position cannot wrap.
class MemorySource : public Source {
 public:
  MemorySource(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
  int Read(uint8_t* buffer, int size) override {
    size_t count = std::min(static_cast<size_t>(size), m_size - m_position);
    if (count == 0) return AVERROR_EOF;
    std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return static_cast<int>(count);
  }
  int64_t Seek(int64_t offset, int whence) override {
    int64_t base = 0;
    switch (whence) {
      case AVSEEK_SIZE: return static_cast<int64_t>(m_size);
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = static_cast<int64_t>(m_position); break;
      case SEEK_END: base = static_cast<int64_t>(m_size); break;
      default: return -1;
    }
    // Checks the offset against the room on either side of base rather than adding first, which
    // could overflow. With 100 bytes and SEEK_CUR at 40, offsets from -40 to 60 pass; landing
    // exactly on 100 is allowed, and the next read reports the end.
    if (offset < -base || offset > static_cast<int64_t>(m_size) - base) return -1;
    m_position = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(m_position);
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_position = 0;
};

int readSource(void* opaque, uint8_t* buffer, int size) { return static_cast<Source*>(opaque)->Read(buffer, size); }

int64_t seekSource(void* opaque, int64_t offset, int whence) {
  // The demuxer may ask for the size with AVSEEK_FORCE added.
  return static_cast<Source*>(opaque)->Seek(offset, whence & ~AVSEEK_FORCE);
}

// A movie file may name other files or addresses (playlists, references); they are never
// followed, so a movie from a mod reads nothing but itself.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// Rejects an unknown rate such as 0/1 and keeps zero out of the divisions that use the rate.
bool validRate(AVRational rate) { return rate.num > 0 && rate.den > 0; }

}  // namespace

// Pointers start null so that a decoder whose opening stopped halfway can be destroyed like a
// complete one.
struct MovieDecoder {
  // Members are destroyed after the destructor's body, so the source outlives the I/O context that
  // calls into it.
  std::unique_ptr<Source> source;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  std::vector<uint8_t> picture;  // Width x Height pixels, 4 bytes each
  uint32_t decoded = 0;           // the frame whose picture is held; 0 for none
  bool inputEnded = false;        // the decoder has been told the input ended
  bool exhausted = false;         // no picture will come any more
  bool clockStarted = false;
  int64_t clockStart = 0;

  ~MovieDecoder() {
    CloseStreams();
    ff().sws_freeContext(scaler);
    ff().av_packet_free(&packet);
    ff().av_frame_free(&frame);
  }

  // The format context goes before the I/O context it reads through. The buffer is freed through
  // io->buffer because FFmpeg may have replaced the one first allocated. The pointers end up null,
  // so OpenStreams can run again and the destructor can repeat this call.
  void CloseStreams() {
    ff().avcodec_free_context(&codec);
    ff().avformat_close_input(&format);
    if (io) ff().av_freep(&io->buffer);
    ff().avio_context_free(&io);
  }

  // Opens the container from the source's start and the decoder of its best video stream.
  bool OpenStreams() {
    // Matters on reopening: counting frames leaves the source at its end.
    if (source->Seek(0, SEEK_SET) != 0) return false;
    auto* buffer = static_cast<uint8_t*>(ff().av_malloc(IO_BUFFER_SIZE));
    if (!buffer) return false;
    io = ff().avio_alloc_context(buffer, IO_BUFFER_SIZE, 0, source.get(), readSource, nullptr, seekSource);
    // Until the context exists the buffer is still this function's to free; after that
    // CloseStreams frees it. Later failures just return false and leave the cleanup to the
    // destructor.
    if (!io) {
      ff().av_free(buffer);
      return false;
    }
    format = ff().avformat_alloc_context();
    if (!format) return false;
    format->pb = io;
    format->io_open = refuseNestedOpen;
    // On failure FFmpeg also sets format to null, so CloseStreams does not free it twice.
    if (ff().avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) return false;  // frees format
    if (ff().avformat_find_stream_info(format, nullptr) < 0) return false;
    const AVCodec* decoderDef = nullptr;
    stream = ff().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoderDef, 0);
    if (stream < 0 || !decoderDef) return false;
    codec = ff().avcodec_alloc_context3(decoderDef);
    if (!codec) return false;
    if (ff().avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0) return false;
    return ff().avcodec_open2(codec, decoderDef, nullptr) >= 0;
  }

  // Counts the stream's packets, one per frame, for containers that do not store the count.
  int64_t CountFrames() {
    // Leaves the demuxer at the end of its input, so the streams must be reopened before decoding.
    int64_t count = 0;
    while (ff().av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream) ++count;
      ff().av_packet_unref(packet);
    }
    return count;
  }

  // Decodes the next picture into the movie's picture; false when none comes any more.
  bool DecodeNext(const BINK& movie) {
    while (!exhausted) {
      // Asks for a picture before feeding more input, as the codec may already hold one. EAGAIN
      // means it needs another packet; other errors, including the end after draining, finish the
      // movie.
      int received = ff().avcodec_receive_frame(codec, frame);
      if (received == 0) {
        Convert(movie);
        ff().av_frame_unref(frame);
        return true;
      }
      if (received != AVERROR(EAGAIN)) {
        exhausted = true;
        break;
      }
      if (ff().av_read_frame(format, packet) < 0) {
        // Drain what the decoder still holds; a second end can only follow an error.
        if (inputEnded) {
          exhausted = true;
          break;
        }
        inputEnded = true;
        // A null packet starts draining: the next receive calls return the delayed pictures and
        // then AVERROR_EOF, which sets exhausted.
        ff().avcodec_send_packet(codec, nullptr);
        continue;
      }
      // A damaged packet is dropped; the next one may decode.
      if (packet->stream_index == stream) ff().avcodec_send_packet(codec, packet);
      ff().av_packet_unref(packet);
    }
    return false;
  }

  // An unusable frame or a failed scaler leaves the previous picture in place. DecodeNext still
  // returns true, so the frame counts and the numbering stays in step with the stream.
  void Convert(const BINK& movie) {
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0) return;
    // Reuses the scaler until the stream changes size or pixel format; the output keeps the
    // movie's size, so picture never needs resizing.
    scaler = ff().sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  static_cast<int>(movie.Width), static_cast<int>(movie.Height), AV_PIX_FMT_BGRA,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return;
    uint8_t* planes[4] = {picture.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(movie.Width * 4), 0, 0, 0};
    ff().sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
  }
};

namespace {

// Takes over the source. Until the last lines the decoder is held by a unique_ptr, so an early
// return closes whatever had been opened.
HBINK openFrom(std::unique_ptr<Source> source) {
  auto decoder = std::make_unique<MovieDecoder>();
  decoder->source = std::move(source);
  decoder->packet = ff().av_packet_alloc();
  decoder->frame = ff().av_frame_alloc();
  if (!decoder->packet || !decoder->frame || !decoder->OpenStreams()) return nullptr;

  const AVStream* stream = decoder->format->streams[decoder->stream];
  const int width = decoder->codec->width;
  const int height = decoder->codec->height;
  // The limit also bounds the memory: 4096 x 4096 x 4 is 67108864 bytes, and a row of 16384 bytes
  // fits an int.
  if (width <= 0 || height <= 0 || width > static_cast<int>(movielib::MAX_SIDE) ||
      height > static_cast<int>(movielib::MAX_SIDE))
    return nullptr;
  AVRational rate = validRate(stream->avg_frame_rate) ? stream->avg_frame_rate : stream->r_frame_rate;
  if (!validRate(rate)) return nullptr;

  int64_t frames = stream->nb_frames;
  // Zero means the container gives no count. Counting uses up the input, so the streams are closed
  // and opened afresh, and must show the same size because width and height were taken from the
  // first opening.
  if (frames <= 0) {
    frames = decoder->CountFrames();
    decoder->CloseStreams();
    if (!decoder->OpenStreams() || decoder->codec->width != width || decoder->codec->height != height) return nullptr;
  }
  if (frames <= 0 || frames > INT32_MAX) return nullptr;

  auto* movie = new BINK{};
  movie->Width = static_cast<uint32_t>(width);
  movie->Height = static_cast<uint32_t>(height);
  movie->Frames = static_cast<uint32_t>(frames);
  movie->FrameNum = 1;
  movie->FrameRate = static_cast<uint32_t>(rate.num);
  movie->FrameRateDiv = static_cast<uint32_t>(rate.den);
  decoder->picture.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  // From here the record owns the decoder, and Close deletes both.
  movie->decoder = decoder.release();
  return movie;
}

}  // namespace

namespace movielib {

Versions BuiltVersions() {
  return {LIBAVFORMAT_VERSION_INT, LIBAVCODEC_VERSION_INT, LIBSWSCALE_VERSION_INT, LIBAVUTIL_VERSION_INT};
}

Versions RunningVersions() {
  const FFmpeg& calls = ff();
  // Zero versions cannot match the built ones, so binding fails when loading did.
  if (!calls.loaded) return {0, 0, 0, 0};
  return {calls.avformat_version(), calls.avcodec_version(), calls.swscale_version(), calls.avutil_version()};
}

bool VersionsMatch(const Versions& built, const Versions& running) {
  // The major number sits above the low 16 bits: 58.29.100 is packed as 0x3A1D64, and shifting
  // gives 0x3A, or 58. Minor and micro differences are accepted.
  auto major = [](unsigned version) { return version >> 16; };
  return major(built.avformat) == major(running.avformat) && major(built.avcodec) == major(running.avcodec) &&
         major(built.swscale) == major(running.swscale) && major(built.avutil) == major(running.avutil);
}

HBINK OpenFile(const char* path, uint32_t flags) {
  if (!path || !ff().loaded) return nullptr;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  return openFrom(std::make_unique<FileSource>(file));
}

HBINK OpenMemory(const void* data, std::size_t size, uint32_t flags) {
  if ((!data && size > 0) || !ff().loaded) return nullptr;
  return openFrom(std::make_unique<MemorySource>(data, size));
}

int Wait(HBINK movie) {
  MovieDecoder& decoder = *movie->decoder;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (!decoder.clockStarted) {
    decoder.clockStarted = true;
    decoder.clockStart = now.QuadPart;
  }
  // Frame n is due (n - 1) frame periods after the clock started.
  const int64_t due = decoder.clockStart + ff().av_rescale(static_cast<int64_t>(movie->FrameNum) - 1,
                                                      static_cast<int64_t>(movie->FrameRateDiv) * 1000000,
                                                      static_cast<int64_t>(movie->FrameRate));
  // At 30000/1001 frames a second, frame 31 is due 30 x 1001 x 1000000 / 30000 = 1001000
  // microseconds after the start. Due times come from the frame number, not the previous frame, so
  // delays do not add up.
  return now.QuadPart < due ? 1 : 0;
}

int DoFrame(HBINK movie) {
  // decoded counts pictures from the start, so the loop catches up on skipped frames: with 3
  // decoded and FrameNum at 5 it decodes two and keeps the fifth.
  MovieDecoder& decoder = *movie->decoder;
  while (decoder.decoded < movie->FrameNum && decoder.DecodeNext(*movie)) ++decoder.decoded;
  // A stream shorter than its count keeps its last picture for the frames it lacks.
  if (decoder.exhausted) decoder.decoded = movie->FrameNum;
  return 0;
}

int CopyToBuffer(HBINK movie, void* dest, int32_t pitch, uint32_t destHeight, uint32_t x, uint32_t y,
                 uint32_t flags) {
  // The low four bits must name the 32-bit format, and no bit outside them but BINKCOPYALL may be
  // set.
  if (!dest || (flags & BINKSURFACEMASK) != BINKSURFACE32 || (flags & ~(BINKSURFACEMASK | BINKCOPYALL)) != 0)
    return 1;
  const MovieDecoder& decoder = *movie->decoder;
  const size_t rowBytes = static_cast<size_t>(movie->Width) * 4;
  const size_t left = static_cast<size_t>(x) * 4;
  // A corner outside the destination copies nothing yet counts as success. Returning here also
  // keeps the two subtractions below from wrapping.
  if (pitch <= 0 || left >= static_cast<size_t>(pitch) || y >= destHeight) return 0;
  // For width 640, x 10 and pitch 2560, left is 40, so min(2560, 2520) copies 2520 bytes and cuts
  // the last 10 pixels of a row.
  const size_t copyBytes = std::min(rowBytes, static_cast<size_t>(pitch) - left);
  const uint32_t rows = std::min(movie->Height, destHeight - y);
  auto* out = static_cast<uint8_t*>(dest) + static_cast<size_t>(y) * static_cast<size_t>(pitch) + left;
  for (uint32_t row = 0; row < rows; ++row)
    std::memcpy(out + static_cast<size_t>(row) * static_cast<size_t>(pitch), decoder.picture.data() + row * rowBytes,
                copyBytes);
  return 0;
}

void NextFrame(HBINK movie) {
  if (movie->FrameNum < movie->Frames) ++movie->FrameNum;
}

void Close(HBINK movie) {
  if (!movie) return;
  delete movie->decoder;
  delete movie;
}

}  // namespace movielib
