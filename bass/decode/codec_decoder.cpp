#include "codec_decoder.h"

#include <algorithm>
#include <cstring>

namespace bassdec {

bool CodecDecoder::Restart(int64_t rawStart, int64_t frame) {
  codec_ = codecs_(request_, &request_.framesPerBlock);
  if (!codec_) return false;
  flushed_ = false;
  pcm_.clear();
  pcmPos_ = 0;
  pcmRaw_ = rawStart;
  out_ = frame;
  return true;
}

size_t CodecDecoder::Read(int16_t* dst, size_t frames) {
  if (!codec_) return 0;
  const size_t ch = format_.channels;
  size_t done = 0;
  while (done < frames) {
    const int64_t want = out_ + skip_;  // raw frame to give next
    const int64_t end = RawEnd();
    if (end >= 0 && want >= end) break;
    const int64_t left = end >= 0 ? end - want : INT64_MAX;
    const size_t avail = (pcm_.size() - pcmPos_) / ch;
    if (avail > 0) {
      if (pcmRaw_ < want) {  // before the position asked for: drop
        const size_t n = static_cast<size_t>(std::min<int64_t>(avail, want - pcmRaw_));
        pcmPos_ += n * ch;
        pcmRaw_ += n;
        continue;
      }
      const size_t n = static_cast<size_t>(std::min<int64_t>(std::min(avail, frames - done), left));
      memcpy(dst + done * ch, pcm_.data() + pcmPos_, n * ch * sizeof(int16_t));
      pcmPos_ += n * ch;
      pcmRaw_ += n;
      out_ += n;
      done += n;
      continue;
    }
    pcm_.clear();
    pcmPos_ = 0;
    if (FeedNext()) continue;
    if (!flushed_) {
      flushed_ = true;
      codec_->Convert(nullptr, 0, true, &pcm_);
      continue;
    }
    // The codec has given all it will. A known end that it fell short of is made up with silence.
    if (end < 0) break;
    const size_t n = static_cast<size_t>(std::min<int64_t>(frames - done, left));
    memset(dst + done * ch, 0, n * ch * sizeof(int16_t));
    out_ += n;
    pcmRaw_ = want + static_cast<int64_t>(n);
    done += n;
  }
  return done;
}

}  // namespace bassdec
