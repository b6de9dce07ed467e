// The fair reference for click-to-sound: a plain event-driven shared-mode WASAPI player on the
// default output, running all the time, that writes a burst it holds in memory (already in the
// device's format) into whatever room the buffer has as soon as it is told to play.
#pragma once
#include <windows.h>

#include <atomic>
#include <thread>

#include "win_handles.h"

namespace bench {

class WasapiReferencePlayer {
 public:
  // `now` is the clock the caller times with (milliseconds); the player reads it on its own thread.
  explicit WasapiReferencePlayer(double (*now)());
  ~WasapiReferencePlayer();
  WasapiReferencePlayer(const WasapiReferencePlayer&) = delete;
  WasapiReferencePlayer& operator=(const WasapiReferencePlayer&) = delete;

  // Whether the device opened and runs.
  bool Running() const { return running_; }
  // Starts the burst from its beginning, cutting off the one before.
  void Play() {
    written_ = -1;
    SetEvent(play_.Get());
  }
  // When the burst's first frames went into the device buffer (the caller's clock), and the
  // milliseconds already queued ahead of them then; -1 until they have.
  double WrittenAt() const { return written_; }
  double AheadMs() const { return aheadMs_; }

 private:
  void Run();

  double (*now_)();
  win::Handle play_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  win::Handle quit_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  win::Handle ready_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<bool> running_{false};
  std::atomic<double> written_{-1};
  std::atomic<double> aheadMs_{0};
  std::thread thread_;
};

}  // namespace bench
