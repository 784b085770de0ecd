#include "host/record/media_writer.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include <vector>

namespace morvo::host::record {

namespace {

// The rate of the sound for codecs that have their own.
constexpr int kEncodedRate_hz = 48000;
// The frame size of the sound for codecs that take any.
constexpr int kPcmFrameSize = 1024;

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct Encoder {
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  ~Encoder() { avcodec_free_context(&context); }
};

}  // namespace

struct MediaWriter::Impl {
  RecordFormat format;
  VideoShape shape;
  std::string error;
  AVFormatContext* output = nullptr;
  bool header_written = false;
  bool failed = false;

  Encoder video;
  AVFrame* picture = nullptr;  // the last picture sent, to send again
  AVPacket* packet = nullptr;
  AVPacket* last_video = nullptr;  // a frame that stands alone, to repeat
  int64_t video_pts = 0;
  int64_t last_sent_pts = -1;

  Encoder audio;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* sound = nullptr;
  int audio_frame_size = 0;
  int64_t audio_pts = 0;
  uint32_t card_rate_hz = 0;
  int card_channels = 0;

  // Packets encoded before the header could be written, in their codec's
  // time base.
  std::vector<AVPacket*> held;

  ~Impl();
  bool fail(const std::string& what, int code) {
    error = what + (code < 0 ? ": " + errorText(code) : "");
    failed = true;
    return false;
  }
  bool openVideo();
  bool openAudio(uint32_t rate_hz, int channels);
  bool writeHeader();
  bool send(Encoder& encoder, AVFrame* frame);
  bool write(AVPacket* encoded, Encoder& encoder);
  bool encodeFifo(bool last);
};

MediaWriter::Impl::~Impl() {
  for (AVPacket*& p : held) av_packet_free(&p);
  av_packet_free(&packet);
  av_packet_free(&last_video);
  av_frame_free(&picture);
  av_frame_free(&sound);
  swr_free(&resampler);
  if (fifo) av_audio_fifo_free(fifo);
  if (output) {
    if (output->pb) avio_closep(&output->pb);
    avformat_free_context(output);
  }
}

bool MediaWriter::Impl::openVideo() {
  const AVCodec* codec = avcodec_find_encoder_by_name(format.video_encoder);
  if (!codec) return fail(std::string("no ") + format.video_encoder + " encoder", 0);
  video.stream = avformat_new_stream(output, nullptr);
  video.context = avcodec_alloc_context3(codec);
  if (!video.stream || !video.context) return fail("out of memory", 0);
  AVCodecContext& c = *video.context;
  c.width = shape.width;
  c.height = shape.height;
  c.pix_fmt = av_get_pix_fmt(format.pixel_format);
  c.time_base = AVRational{1, shape.fps};
  c.framerate = AVRational{shape.fps, 1};
  c.sample_aspect_ratio = AVRational{1, 1};
  c.thread_count = 0;
  AVDictionary* options = nullptr;
  if (format.intra_only) {
    c.gop_size = 1;
    c.slices = 16;
    av_dict_set(&options, "level", "3", 0);
    av_dict_set(&options, "slicecrc", "1", 0);
  } else {
    c.gop_size = 4 * shape.fps;
    c.color_range = AVCOL_RANGE_MPEG;
    c.colorspace = AVCOL_SPC_SMPTE170M;
    c.color_primaries = AVCOL_PRI_SMPTE170M;
    c.color_trc = AVCOL_TRC_SMPTE170M;
    av_dict_set(&options, "preset", "ultrafast", 0);
    av_dict_set(&options, "crf", "18", 0);
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "8", 0);
    av_dict_set(&options, "row-mt", "1", 0);
  }
  if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Options an encoder does not know are left in the dictionary, unused.
  const int opened = avcodec_open2(&c, codec, &options);
  av_dict_free(&options);
  if (opened < 0)
    return fail(std::string("cannot open the ") + format.video_encoder + " encoder", opened);
  const int copied = avcodec_parameters_from_context(video.stream->codecpar, &c);
  if (copied < 0) return fail("cannot describe the video stream", copied);
  video.stream->time_base = c.time_base;
  video.stream->avg_frame_rate = c.framerate;

  picture = av_frame_alloc();
  packet = av_packet_alloc();
  if (!picture || !packet) return fail("out of memory", 0);
  return true;
}

bool MediaWriter::Impl::openAudio(uint32_t rate_hz, int channels) {
  const AVCodec* codec = avcodec_find_encoder_by_name(format.audio_encoder);
  if (!codec) return fail(std::string("no ") + format.audio_encoder + " encoder", 0);
  audio.stream = avformat_new_stream(output, nullptr);
  audio.context = avcodec_alloc_context3(codec);
  if (!audio.stream || !audio.context) return fail("out of memory", 0);
  AVCodecContext& c = *audio.context;
  c.sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_U8;
  c.sample_rate = format.audio_at_card_rate ? static_cast<int>(rate_hz) : kEncodedRate_hz;
  av_channel_layout_default(&c.ch_layout, channels);
  c.time_base = AVRational{1, c.sample_rate};
  if (!format.audio_at_card_rate) c.bit_rate = 96000 * channels;
  if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(&c, codec, nullptr);
  if (opened < 0)
    return fail(std::string("cannot open the ") + format.audio_encoder + " encoder", opened);
  const int copied = avcodec_parameters_from_context(audio.stream->codecpar, &c);
  if (copied < 0) return fail("cannot describe the audio stream", copied);
  audio.stream->time_base = c.time_base;
  audio_frame_size = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c.frame_size <= 0
                         ? kPcmFrameSize
                         : c.frame_size;

  if (c.sample_rate != static_cast<int>(rate_hz) || c.sample_fmt != AV_SAMPLE_FMT_U8) {
    AVChannelLayout in_layout{};
    av_channel_layout_default(&in_layout, channels);
    const int made =
        swr_alloc_set_opts2(&resampler, &c.ch_layout, c.sample_fmt, c.sample_rate, &in_layout,
                            AV_SAMPLE_FMT_U8, static_cast<int>(rate_hz), 0, nullptr);
    if (made < 0 || swr_init(resampler) < 0) return fail("cannot resample the sound", made);
  }
  fifo = av_audio_fifo_alloc(c.sample_fmt, channels, audio_frame_size);
  sound = av_frame_alloc();
  if (!fifo || !sound) return fail("out of memory", 0);
  card_rate_hz = rate_hz;
  card_channels = channels;
  return true;
}

bool MediaWriter::Impl::writeHeader() {
  AVDictionary* options = nullptr;
  // A file for sharing starts to play before it has all arrived.
  if (std::string(format.muxer) == "mp4") av_dict_set(&options, "movflags", "+faststart", 0);
  const int written = avformat_write_header(output, &options);
  av_dict_free(&options);
  if (written < 0) return fail("cannot write the header", written);
  header_written = true;
  for (AVPacket*& p : held) {
    Encoder& encoder = p->stream_index == video.stream->index ? video : audio;
    if (!write(p, encoder)) return false;
    av_packet_free(&p);
  }
  held.clear();
  return true;
}

bool MediaWriter::Impl::write(AVPacket* encoded, Encoder& encoder) {
  encoded->stream_index = encoder.stream->index;
  if (!header_written) {
    AVPacket* copy = av_packet_clone(encoded);
    if (!copy) return fail("out of memory", 0);
    held.push_back(copy);
    av_packet_unref(encoded);
    return true;
  }
  av_packet_rescale_ts(encoded, encoder.context->time_base, encoder.stream->time_base);
  const int written = av_interleaved_write_frame(output, encoded);
  if (written < 0) return fail("cannot write", written);
  return true;
}

bool MediaWriter::Impl::send(Encoder& encoder, AVFrame* frame) {
  const int sent = avcodec_send_frame(encoder.context, frame);
  if (sent < 0) return fail("cannot encode", sent);
  for (;;) {
    const int received = avcodec_receive_packet(encoder.context, packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return fail("cannot encode", received);
    if (&encoder == &video && format.intra_only) {
      av_packet_free(&last_video);
      last_video = av_packet_clone(packet);
      if (!last_video) return fail("out of memory", 0);
    }
    if (!write(packet, encoder)) return false;
  }
}

bool MediaWriter::Impl::encodeFifo(bool last) {
  const AVCodecContext& c = *audio.context;
  for (;;) {
    const int queued = av_audio_fifo_size(fifo);
    if (queued == 0 || (queued < audio_frame_size && !last)) return true;
    const bool any_size = (audio.context->codec->capabilities &
                           (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME)) != 0;
    const int take = std::min(queued, audio_frame_size);
    av_frame_unref(sound);
    sound->nb_samples = any_size ? take : audio_frame_size;
    sound->format = c.sample_fmt;
    sound->sample_rate = c.sample_rate;
    if (av_channel_layout_copy(&sound->ch_layout, &c.ch_layout) < 0 ||
        av_frame_get_buffer(sound, 0) < 0) {
      return fail("out of memory", 0);
    }
    if (take < sound->nb_samples) {
      av_samples_set_silence(sound->extended_data, take, sound->nb_samples - take,
                             c.ch_layout.nb_channels, c.sample_fmt);
    }
    av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->extended_data), take);
    sound->pts = audio_pts;
    audio_pts += sound->nb_samples;
    if (!send(audio, sound)) return false;
  }
}

MediaWriter::MediaWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MediaWriter::~MediaWriter() = default;

std::unique_ptr<MediaWriter> MediaWriter::create(const std::filesystem::path& file,
                                                 const RecordFormat& format, VideoShape shape,
                                                 std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->format = format;
  impl->shape = shape;
  const int made =
      avformat_alloc_output_context2(&impl->output, nullptr, format.muxer, file.c_str());
  if (made < 0 || !impl->output) {
    error = "cannot set up a " + std::string(format.muxer) + " file: " + errorText(made);
    return nullptr;
  }
  if (!impl->openVideo()) {
    error = impl->error;
    return nullptr;
  }
  return std::unique_ptr<MediaWriter>(new MediaWriter(std::move(impl)));
}

bool MediaWriter::openFile() {
  Impl& w = *impl_;
  const int opened = avio_open(&w.output->pb, w.output->url, AVIO_FLAG_WRITE);
  if (opened < 0) return w.fail(std::string("cannot write ") + w.output->url, opened);
  if (w.format.needs_seeking && !(w.output->pb->seekable & AVIO_SEEKABLE_NORMAL)) {
    return w.fail(std::string("cannot write ") + w.format.extension + " files into " +
                      w.output->url + ", which cannot seek; use .mkv or .webm",
                  0);
  }
  return true;
}

bool MediaWriter::startAudio(uint32_t rate_hz, int channels) {
  Impl& w = *impl_;
  if (w.failed) return false;
  return w.openAudio(rate_hz, channels) && w.writeHeader();
}

AVPixelFormat MediaWriter::pixelFormat() const {
  return impl_->video.context->pix_fmt;
}

bool MediaWriter::addVideoFrame(const AVFrame* next) {
  Impl& w = *impl_;
  if (w.failed) return false;
  const int64_t pts = w.video_pts++;
  // An encoder that answers later than it is given a frame still holds the
  // picture it repeats; only one that has answered is repeated here.
  if (!next && w.last_video && w.last_video->pts == w.last_sent_pts) {
    if (av_packet_ref(w.packet, w.last_video) < 0) return w.fail("out of memory", 0);
    w.packet->pts = w.packet->dts = pts;
    w.packet->duration = 1;
    return w.write(w.packet, w.video);
  }
  if (next) {
    av_frame_unref(w.picture);
    if (av_frame_ref(w.picture, next) < 0) return w.fail("out of memory", 0);
  } else if (!w.picture->buf[0]) {
    return w.fail("no picture to repeat", 0);
  }
  w.picture->pts = pts;
  w.last_sent_pts = pts;
  return w.send(w.video, w.picture);
}

bool MediaWriter::addAudio(const uint8_t* bytes, std::size_t count) {
  Impl& w = *impl_;
  if (w.failed) return false;
  const int frames = static_cast<int>(count / static_cast<std::size_t>(w.card_channels));
  if (frames == 0) return true;
  if (!w.resampler) {
    void* planes[] = {const_cast<uint8_t*>(bytes)};
    if (av_audio_fifo_write(w.fifo, planes, frames) < frames) return w.fail("out of memory", 0);
    return w.encodeFifo(false);
  }
  const int room = swr_get_out_samples(w.resampler, frames);
  uint8_t** converted = nullptr;
  const AVCodecContext& c = *w.audio.context;
  if (av_samples_alloc_array_and_samples(&converted, nullptr, c.ch_layout.nb_channels, room,
                                         c.sample_fmt, 0) < 0) {
    return w.fail("out of memory", 0);
  }
  const uint8_t* in[] = {bytes};
  const int made = swr_convert(w.resampler, converted, room, in, frames);
  const bool queued =
      made >= 0 && av_audio_fifo_write(w.fifo, reinterpret_cast<void**>(converted), made) >= made;
  av_freep(&converted[0]);
  av_freep(&converted);
  if (!queued) return w.fail("cannot resample the sound", made);
  return w.encodeFifo(false);
}

bool MediaWriter::finish() {
  Impl& w = *impl_;
  if (w.failed) return false;
  if (w.resampler) {
    // What the resampler still holds comes out once no more goes in.
    const int room = swr_get_out_samples(w.resampler, 0);
    if (room > 0) {
      uint8_t** converted = nullptr;
      const AVCodecContext& c = *w.audio.context;
      if (av_samples_alloc_array_and_samples(&converted, nullptr, c.ch_layout.nb_channels, room,
                                             c.sample_fmt, 0) < 0) {
        return w.fail("out of memory", 0);
      }
      const int made = swr_convert(w.resampler, converted, room, nullptr, 0);
      if (made > 0) av_audio_fifo_write(w.fifo, reinterpret_cast<void**>(converted), made);
      av_freep(&converted[0]);
      av_freep(&converted);
    }
  }
  if (!w.encodeFifo(true) || !w.send(w.audio, nullptr) || !w.send(w.video, nullptr)) return false;
  const int trailer = av_write_trailer(w.output);
  if (trailer < 0) return w.fail("cannot complete the file", trailer);
  const int closed = avio_closep(&w.output->pb);
  if (closed < 0) return w.fail("cannot complete the file", closed);
  return true;
}

const std::string& MediaWriter::error() const {
  return impl_->error;
}

}  // namespace morvo::host::record
