#include "acm_codec.h"

#include <windows.h>
#include <mmsystem.h>  // not in the lean windows.h
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "win_handles.h"

namespace bassdec {
namespace {

struct AcmDriverTraits {
  using Value = HACMDRIVER;
  static HACMDRIVER None() { return nullptr; }
  static bool Valid(HACMDRIVER h) { return h != nullptr; }
  static void Free(HACMDRIVER h) { acmDriverClose(h, 0); }
};

struct AcmStreamTraits {
  using Value = HACMSTREAM;
  static HACMSTREAM None() { return nullptr; }
  static bool Valid(HACMSTREAM h) { return h != nullptr; }
  static void Free(HACMSTREAM h) { acmStreamClose(h, 0); }
};
// A conversion stream, closed with acmStreamClose.
using AcmStream = win::Owner<AcmStreamTraits>;

// The drivers that converted each input format before, kept open for the process: without one,
// opening a stream asks every installed driver in turn, which costs milliseconds per stream.
class KnownDrivers {
 public:
  HACMDRIVER Find(WORD formatTag) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = drivers_.find(formatTag);
    return it == drivers_.end() ? nullptr : it->second.Get();
  }
  // Keeps the driver that `stream` was opened on for `formatTag`.
  void Keep(WORD formatTag, HACMSTREAM stream) {
    HACMDRIVERID id = nullptr;
    HACMDRIVER driver = nullptr;
    if (acmDriverID(reinterpret_cast<HACMOBJ>(stream), &id, 0) != MMSYSERR_NOERROR ||
        acmDriverOpen(&driver, id, 0) != MMSYSERR_NOERROR) {
      return;
    }
    win::Owner<AcmDriverTraits> owned(driver);
    std::lock_guard<std::mutex> lock(mutex_);
    drivers_.emplace(formatTag, std::move(owned));  // one found meanwhile on another thread stays
  }

 private:
  std::mutex mutex_;
  std::map<WORD, win::Owner<AcmDriverTraits>> drivers_;
};

// Never destroyed: at process exit, closing drivers from the loader lock could hang.
KnownDrivers& Drivers() {
  static KnownDrivers* drivers = new KnownDrivers;
  return *drivers;
}

class AcmCodec : public StreamCodec {
 public:
  AcmCodec(AcmStream stream, unsigned channels) : stream_(std::move(stream)), frameBytes_(2 * channels) {}
  AcmCodec(const AcmCodec&) = delete;
  AcmCodec& operator=(const AcmCodec&) = delete;

  bool Convert(const uint8_t* in, size_t bytes, bool last, std::vector<int16_t>* out) override {
    pending_.insert(pending_.end(), in, in + bytes);
    for (bool first = true;; first = false) {
      DWORD outBytes = 0;
      if (pending_.empty() || acmStreamSize(stream_.Get(), static_cast<DWORD>(pending_.size()), &outBytes,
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
      MMRESULT r = acmStreamPrepareHeader(stream_.Get(), &h, 0);
      if (r == MMSYSERR_NOERROR) {
        DWORD flags = last ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
        if (!started_) flags |= ACM_STREAMCONVERTF_START;
        r = acmStreamConvert(stream_.Get(), &h, flags);
        acmStreamUnprepareHeader(stream_.Get(), &h, 0);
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
  AcmStream stream_;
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
  std::copy(request.waveFormat.begin(), request.waveFormat.end(), reinterpret_cast<uint8_t*>(aligned.data()));
  WAVEFORMATEX* src = aligned.data();
  WAVEFORMATEX pcm = {};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.nChannels = src->nChannels;
  pcm.nSamplesPerSec = src->nSamplesPerSec;
  pcm.wBitsPerSample = 16;
  pcm.nBlockAlign = static_cast<WORD>(2 * pcm.nChannels);
  pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
  HACMSTREAM opened = nullptr;
  const HACMDRIVER known = Drivers().Find(src->wFormatTag);
  if (!known ||
      acmStreamOpen(&opened, known, src, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
    opened = nullptr;
    if (acmStreamOpen(&opened, nullptr, src, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
      return nullptr;
    }
    Drivers().Keep(src->wFormatTag, opened);
  }
  AcmStream stream(opened);
  if (*framesPerBlock == 0) {
    DWORD outBytes = 0;
    if (request.blockBytes == 0 ||
        acmStreamSize(stream.Get(), request.blockBytes, &outBytes, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) {
      return nullptr;
    }
    *framesPerBlock = outBytes / pcm.nBlockAlign;
  }
  return std::make_unique<AcmCodec>(std::move(stream), pcm.nChannels);
}

}  // namespace bassdec
