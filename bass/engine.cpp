/*
 * Engine keeps the library's streams in a handle table behind one mutex, along with the mix
 * format, an open flag, a lost flag and an epoch that counts sessions. Open and Close start and
 * end a session, and each bumps the epoch. Add checks the epoch twice, so a stream prepared across
 * a Close and reopen is refused. The output thread calls Render and then Written each period, and
 * reports device events through OutputLost, OutputBack, Reformat and CountUnderrun.
 */
#include "engine.h"

#include "mixer.h"

namespace bassengine {

void Engine::Open(uint32_t rate, unsigned channels) {
  std::lock_guard<std::mutex> lock(mutex_);
  rate_ = rate;
  channels_ = channels;
  open_ = true;
  lost_ = false;
  underruns_ = 0;
  // Any Add that read the epoch before this Open now fails with Err::Init.
  ++epoch_;
}

std::vector<std::unique_ptr<Stream>> Engine::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = false;
  ++epoch_;
  return streams_.RemoveAll();
}

bool Engine::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

uint64_t Engine::Epoch() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return epoch_;
}

Err Engine::Add(std::unique_ptr<Stream> stream, uint64_t epoch, uint32_t* handle) {
  uint32_t rate;
  unsigned channels;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_ || epoch != epoch_) return Err::Init;
    rate = rate_;
    channels = channels_;
  }
  // Building the resampler takes a millisecond or two, too long to hold up the output's Render.
  // The format only changes along with the epoch, so checking the epoch again is enough.
  stream->SetOutput(rate, channels);
  std::lock_guard<std::mutex> lock(mutex_);
  // Close or Open may have run while SetOutput ran unlocked, so the check is repeated before the
  // stream joins the table.
  if (!open_ || epoch != epoch_) return Err::Init;
  *handle = streams_.Add(std::move(stream));
  // Add returns 0 only when the table already holds kMaxObjects, which is reported as Err::Memory.
  return *handle ? Err::Ok : Err::Memory;
}

Err Engine::Remove(uint32_t handle, std::unique_ptr<Stream>* removed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return Err::Init;
  *removed = streams_.Remove(handle);
  return *removed ? Err::Ok : Err::Handle;
}

Err Engine::With(uint32_t handle, const std::function<Err(Stream&)>& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return Err::Init;
  Stream* stream = streams_.Get(handle);
  return stream ? f(*stream) : Err::Handle;
}

Err Engine::Play(uint32_t handle, bool restart, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return Err::Init;
  Stream* stream = streams_.Get(handle);
  if (!stream) return Err::Handle;
  // Decode-only streams do not sound on the output, so they still play after a loss.
  if (lost_ && !stream->DecodeOnly()) return Err::DeviceLost;
  return stream->Play(restart, now);
}

bool Engine::Sounding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  bool sounding = false;
  streams_.ForEach([&](const Stream& s) {
    const Activity a = s.State();
    if (!s.DecodeOnly() && (a == Activity::Playing || a == Activity::Stalled)) sounding = true;
  });
  return sounding;
}

void Engine::SetMasterVolume(float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  master_ = volume;
}

float Engine::MasterVolume() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return master_;
}

bool Engine::Render(float* out, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t samples = frames * channels_;
  // The buffer is cleared before the open check, so a closed engine still hands the device
  // silence.
  ClearBuffer(out, samples);
  if (!open_) return false;
  bool playing = false;
  streams_.ForEach([&](Stream& s) {
    if (!s.Running()) return;
    playing = true;
    // Gain is the stream's own volume times the master; two full-scale streams sum to 2.0, which
    // SoftLimit then bends back inside [-1, 1].
    s.MixInto(out, frames, s.volume * master_);
  });
  if (playing) SoftLimit(out, samples);
  return playing;
}

void Engine::Written(size_t aheadFrames) {
  // Taken before the lock, so the write time does not include the wait for it.
  Clock::time_point now = Clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  // For example, 441 frames ahead at 44100 Hz gives 10 ms.
  const double aheadMs = 1000.0 * double(aheadFrames) / rate_;
  streams_.ForEach([&](Stream& s) { s.MarkWritten(now, aheadMs); });
}

void Engine::OutputLost() {
  std::lock_guard<std::mutex> lock(mutex_);
  lost_ = true;
  streams_.ForEach([](Stream& s) {
    if (!s.DecodeOnly()) s.Stop();
  });
}

bool Engine::Lost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lost_;
}

void Engine::OutputBack() {
  std::lock_guard<std::mutex> lock(mutex_);
  lost_ = false;
}

void Engine::Reformat(uint32_t rate, unsigned channels) {
  std::lock_guard<std::mutex> lock(mutex_);
  rate_ = rate;
  channels_ = channels;
  streams_.ForEach([&](Stream& s) {
    // Read before SetOutput and restored after it, so each sounding stream resumes where it was;
    // decode-only streams are not sought.
    const uint64_t at = s.PositionBytes();
    s.SetOutput(rate, channels);
    if (!s.DecodeOnly()) s.SeekBytes(at);  // the position counts output frames at the old rate
  });
}

}  // namespace bassengine
