// The library's streams and their mix: portable, driven by whichever output runs.
// Every member may be called from any thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "handle_table.h"
#include "stream.h"

namespace bassengine {

class Engine {
 public:
  // Streams can be added from now on and are mixed at this format.
  void Open(uint32_t rate, unsigned channels);
  // Takes every stream out; the caller destroys them once the output has stopped.
  std::vector<std::unique_ptr<Stream>> Close();
  bool IsOpen() const;

  // The epoch changes with every Open and Close, so a stream opened while the library was
  // being closed and reopened is refused rather than joining the wrong session.
  uint64_t Epoch() const;
  Err Add(std::unique_ptr<Stream> stream, uint64_t epoch, uint32_t* handle);
  Err Remove(uint32_t handle, std::unique_ptr<Stream>* removed);

  // Runs f(Stream&) under the lock; Err::Handle when the handle is not live.
  Err With(uint32_t handle, const std::function<Err(Stream&)>& f);
  // Err::DeviceLost once the output has ended by itself.
  Err Play(uint32_t handle, bool restart, Clock::time_point now);
  // Whether any stream plays or waits for more of its download.
  bool Sounding() const;

  void SetMasterVolume(float volume);
  float MasterVolume() const;

  // Called by the output for every period: `frames` interleaved frames of the open format.
  // False when no stream was playing (the frames are silence).
  bool Render(float* out, size_t frames);
  // Called by the output once the frames of the last Render are in the device's buffer, behind
  // `aheadFrames` still to be played.
  void Written(size_t aheadFrames = 0);
  // Called by the output when its device failed and it ended: every stream stops, and none
  // plays again until the next Open.
  void OutputLost();
  bool Lost() const;
  // Called by the output when its device (or the new default) opened again after a loss.
  void OutputBack();
  // Called by the output when its device reopened in another format: every stream is mixed in
  // that one from now on, from where it was.
  void Reformat(uint32_t rate, unsigned channels);
  // Called by the output when its device queue ran empty while something played.
  void CountUnderrun() { ++underruns_; }
  uint32_t Underruns() const { return underruns_; }

 private:
  mutable std::mutex mutex_;
  HandleTable<Stream> streams_;
  bool open_ = false;
  bool lost_ = false;
  std::atomic<uint32_t> underruns_{0};  // since the last Open
  uint64_t epoch_ = 0;
  uint32_t rate_ = 44100;
  unsigned channels_ = 2;
  float master_ = 1.0f;
};

}  // namespace bassengine
