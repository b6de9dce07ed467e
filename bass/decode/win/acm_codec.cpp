#include "acm_codec.h"

#include <windows.h>
#include <mmsystem.h>  // not in the lean windows.h
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>

namespace bassdec {
namespace {

class AcmCodec : public StreamCodec {
 public:
  AcmCodec(HACMSTREAM stream, unsigned channels) : stream_(stream), frameBytes_(2 * channels) {}
  ~AcmCodec() override { acmStreamClose(stream_, 0); }
  AcmCodec(const AcmCodec&) = delete;
  AcmCodec& operator=(const AcmCodec&) = delete;

  bool Convert(const uint8_t* in, size_t bytes, bool last, std::vector<int16_t>* out) override {
    pending_.insert(pending_.end(), in, in + bytes);
    for (bool first = true;; first = false) {
      DWORD outBytes = 0;
      if (pending_.empty() || acmStreamSize(stream_, static_cast<DWORD>(pending_.size()), &outBytes,
                                            ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) {
        outBytes = 0;
      }
      dst_.resize(std::max<size_t>(outBytes + 16384, dst_.size()));
      uint8_t none = 0;
      ACMSTREAMHEADER h = {};
      h.cbStruct = sizeof h;
      h.pbSrc = pending_.empty() ? &none : pending_.data();
      h.cbSrcLength = static_cast<DWORD>(pending_.size());
      h.pbDst = dst_.data();
      h.cbDstLength = static_cast<DWORD>(dst_.size());
      MMRESULT r = acmStreamPrepareHeader(stream_, &h, 0);
      if (r == MMSYSERR_NOERROR) {
        DWORD flags = last ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
        if (!started_) flags |= ACM_STREAMCONVERTF_START;
        r = acmStreamConvert(stream_, &h, flags);
        acmStreamUnprepareHeader(stream_, &h, 0);
      }
      if (r != MMSYSERR_NOERROR) {
        // A failed first attempt loses the input; a failed drain (a codec that takes no empty buffer) ends it.
        if (!first) break;
        pending_.clear();
        return last;
      }
      started_ = true;
      const size_t used = std::min<size_t>(h.cbSrcLengthUsed, pending_.size());
      pending_.erase(pending_.begin(), pending_.begin() + used);
      const size_t made = std::min<size_t>(h.cbDstLengthUsed, dst_.size()) / frameBytes_ * frameBytes_;
      const size_t at = out->size();
      out->resize(at + made / 2);
      memcpy(out->data() + at, dst_.data(), made);
      // Go on while the codec takes input, or fills the whole buffer (it may hold more back).
      const bool full = made + frameBytes_ > h.cbDstLength;
      if (!full && (pending_.empty() || used == 0)) break;
      if (used == 0 && made == 0) break;
    }
    if (last) pending_.clear();
    return true;
  }

 private:
  HACMSTREAM stream_;
  size_t frameBytes_;
  bool started_ = false;
  std::vector<uint8_t> pending_;  // input the codec has not taken yet (less than a block)
  std::vector<uint8_t> dst_;
};

}  // namespace

std::unique_ptr<StreamCodec> OpenAcmCodec(const CodecRequest& request, uint32_t* framesPerBlock) {
  if (request.waveFormat.size() < sizeof(WAVEFORMATEX)) return nullptr;
  // The codec reads the format through a WAVEFORMATEX pointer: give it an aligned copy.
  std::vector<WAVEFORMATEX> aligned((request.waveFormat.size() + sizeof(WAVEFORMATEX) - 1) / sizeof(WAVEFORMATEX));
  memcpy(aligned.data(), request.waveFormat.data(), request.waveFormat.size());
  WAVEFORMATEX* src = aligned.data();
  WAVEFORMATEX pcm = {};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.nChannels = src->nChannels;
  pcm.nSamplesPerSec = src->nSamplesPerSec;
  pcm.wBitsPerSample = 16;
  pcm.nBlockAlign = static_cast<WORD>(2 * pcm.nChannels);
  pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
  HACMSTREAM stream = nullptr;
  if (acmStreamOpen(&stream, nullptr, src, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
    return nullptr;
  }
  if (*framesPerBlock == 0) {
    DWORD outBytes = 0;
    if (request.blockBytes == 0 ||
        acmStreamSize(stream, request.blockBytes, &outBytes, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) {
      acmStreamClose(stream, 0);
      return nullptr;
    }
    *framesPerBlock = outBytes / pcm.nBlockAlign;
  }
  return std::make_unique<AcmCodec>(stream, pcm.nChannels);
}

}  // namespace bassdec
