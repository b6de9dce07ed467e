// The exported functions: argument checks, the library state, and error codes.
// The engine does the work; this file turns its answers into the calling convention.
#include "bass.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "backend.h"
#include "caller_memory.h"
#include "devices.h"
#include "engine.h"
#include "url_source.h"

using namespace bassengine;

namespace {

// Forwards what the output asks of the mix to the engine.
class EngineTarget : public MixTarget {
 public:
  explicit EngineTarget(Engine& engine) : engine_(engine) {}
  bool Render(float* out, size_t frames) override { return engine_.Render(out, frames); }
  void Written(size_t aheadFrames) override { engine_.Written(aheadFrames); }
  void Lost() override { engine_.OutputLost(); }
  void Back() override { engine_.OutputBack(); }
  void Reformat(uint32_t rate, unsigned channels) override { engine_.Reformat(rate, channels); }
  void Underrun() override { engine_.CountUnderrun(); }

 private:
  Engine& engine_;
};

// The library's one state. It is never destroyed: at process exit the output threads are
// already gone, and joining them from the loader lock would hang.
struct Library {
  std::mutex lifecycle;  // BASS_Init, BASS_Free and the device list; taken before the engine's lock
  Engine engine;
  EngineTarget target{engine};
  DeviceList devices;
  std::unique_ptr<Output> output;
  int deviceNumber = -1;
};

Library& Lib() {
  static Library* lib = new Library;
  return *lib;
}

// Error code of the calling thread's last call.
thread_local int tLastError = BASS_OK;

int CodeOf(Err e) {
  switch (e) {
    case Err::Ok: return BASS_OK;
    case Err::Memory: return BASS_ERROR_MEM;
    case Err::FileOpen: return BASS_ERROR_FILEOPEN;
    case Err::Driver: return BASS_ERROR_DRIVER;
    case Err::Handle: return BASS_ERROR_HANDLE;
    case Err::Format: return BASS_ERROR_FORMAT;
    case Err::Position: return BASS_ERROR_POSITION;
    case Err::Init: return BASS_ERROR_INIT;
    case Err::Start: return BASS_ERROR_START;
    case Err::Already: return BASS_ERROR_ALREADY;
    case Err::IllegalType: return BASS_ERROR_ILLTYPE;
    case Err::IllegalParam: return BASS_ERROR_ILLPARAM;
    case Err::Device: return BASS_ERROR_DEVICE;
    case Err::NotAvailable: return BASS_ERROR_NOTAVAIL;
    case Err::DecodeOnly: return BASS_ERROR_DECODE;
    case Err::Codec: return BASS_ERROR_CODEC;
    case Err::NotPlaying: return BASS_ERROR_NOPLAY;
    case Err::Timeout: return BASS_ERROR_TIMEOUT;
    case Err::DeviceLost: return BASS_ERROR_REINIT;
  }
  return BASS_ERROR_UNKNOWN;
}

// Records the outcome and gives the success flag.
bool Report(Err e) {
  tLastError = CodeOf(e);
  return e == Err::Ok;
}

Err OpenOutput(Library& lib, int number, DWORD freq, DWORD flags) {
  std::vector<OutputOpener> candidates;
  OutputDevice waveDevice;  // waveOut knows its devices by name
  std::wstring endpoint;    // empty: the system's default, followed wherever it moves
  if (number == 0) {
    candidates.push_back([&] { return OpenNullOutput(freq, lib.target); });
  } else {
    const DeviceNumbers& numbers = lib.devices.Numbers();
    if (number == kDefaultOutputNumber) {
      if (!numbers.Default()) return Err::Device;
      waveDevice.isDefault = true;
    } else {
      // An output that went away keeps its number and fails to open, never opening another.
      const NumberedOutput* output = numbers.At(number);
      if (!output || !output->present) return Err::Device;
      waveDevice.name = output->name;
      endpoint = output->id;
    }
    if (!(flags & BASS_DEVICE_FORCE_WAVEOUT))
      candidates.push_back([&] { return OpenWasapiOutput(endpoint, lib.target, lib.devices.Changed()); });
    candidates.push_back([&] { return OpenWaveOutOutput(waveDevice, freq, lib.target); });
  }
  const Err e = OpenFirstStarting(
      candidates, [&](const OutputFormat& format) { lib.engine.Open(format.rate, format.channels); },
      [&] { lib.engine.Close(); }, &lib.output);
  if (e == Err::Ok) lib.deviceNumber = number;
  return e;
}

Err ErrOfDecode(bassdec::DecodeError e) {
  switch (e) {
    case bassdec::DecodeError::FileOpen: return Err::FileOpen;
    case bassdec::DecodeError::FileFormat: return Err::Format;
    case bassdec::DecodeError::Codec: return Err::Codec;
    case bassdec::DecodeError::Memory: return Err::Memory;
    default: return Err::Format;
  }
}

// A download being opened: reads give up at the deadline, after which the open fails.
struct Download {
  DownloadSource* source;  // owned by the decoder
  Clock::time_point deadline;
};

// Every stream decodes on the decode pool; a download's source may wait, so freeing it cancels
// that wait. An MP3 file is indexed there too, after the open, so opening costs the same however
// long the file is.
HSTREAM AddStream(std::unique_ptr<bassdec::ByteSource> source, DWORD flags, uint64_t epoch,
                  const Download* download = nullptr) {
  bassdec::DecodeError decodeError = bassdec::DecodeError::None;
  std::unique_ptr<bassdec::Decoder> decoder =
      bassdec::OpenDecoder(std::move(source), &decodeError, /*deferIndex=*/true);
  // A read cut short by the deadline looks like the file's end to the decoder, so whatever
  // it made of that is dropped.
  if (download && Clock::now() >= download->deadline) return Report(Err::Timeout), 0;
  if (!decoder) return Report(ErrOfDecode(decodeError)), 0;
  std::function<void()> cancelSource;
  if (download) {
    DownloadSource* raw = download->source;
    raw->EndOpening();
    cancelSource = [raw] { raw->Cancel(); };
  }
  bassdec::PcmFormat f = decoder->Format();
  if (f.rate == 0 || f.channels == 0) return Report(Err::Format), 0;
  auto stream =
      std::make_unique<Stream>(std::move(decoder), (flags & BASS_STREAM_DECODE) != 0, std::move(cancelSource));
  uint32_t handle = 0;
  return Report(Lib().engine.Add(std::move(stream), epoch, &handle)) ? handle : 0;
}

// The decode queue of the live stream `handle`, for a wait outside the engine's lock; null (and the
// error recorded) when there is none.
std::shared_ptr<DecodeQueue> QueueOf(DWORD handle) {
  std::shared_ptr<DecodeQueue> queue;
  Report(Lib().engine.With(handle, [&](Stream& s) {
    queue = s.Queue();
    return Err::Ok;
  }));
  return queue;
}

// Streams taken out of the engine: their decoders close on the pool, and this waits until they
// have, so that no file stays open behind the caller.
void CloseStreams(std::vector<std::unique_ptr<Stream>> streams) {
  std::vector<std::shared_ptr<DecodeQueue>> queues;
  for (const auto& s : streams) queues.push_back(s->Queue());
  streams.clear();
  for (const auto& q : queues) q->AwaitClosed();
}

// Runs f on the live stream `handle`, recording the error code.
Err OnStream(DWORD handle, const std::function<Err(Stream&)>& f) {
  Err e = Lib().engine.With(handle, f);
  Report(e);
  return e;
}

// A stream was stopped or freed: when nothing sounds any more, its sound still queued in the
// device is dropped, so the stop is heard at once and a play that follows (a clip cutting off
// the one before) starts from an empty buffer instead of behind the old clip's tail.
void SilenceWhenNothingSounds(const Stream* stopped) {
  if (stopped && stopped->DecodeOnly()) return;
  Library& lib = Lib();
  if (lib.engine.Sounding()) return;
  std::lock_guard<std::mutex> lock(lib.lifecycle);
  if (lib.output) lib.output->Silence();
}

}  // namespace

extern "C" {

BOOL BASSAPI BASS_Init(int device, DWORD freq, DWORD flags, HWND, const void*) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lifecycle);
  if (lib.output) return Report(Err::Already);
  if (device < -1) return Report(Err::Device);
  if (freq == 0) freq = 44100;
  if (device == -1) device = kDefaultOutputNumber;
  if (device != 0) lib.devices.Refresh();
  return Report(OpenOutput(lib, device, freq, flags));
}

BOOL BASSAPI BASS_Free(void) {
  Library& lib = Lib();
  std::vector<std::unique_ptr<Stream>> streams;
  {
    std::lock_guard<std::mutex> lock(lib.lifecycle);
    if (!lib.output) return Report(Err::Init);
    lib.output.reset();  // the output thread has ended (or been let go) when this returns
    lib.deviceNumber = -1;
    streams = lib.engine.Close();
  }
  CloseStreams(std::move(streams));  // downloads end and files close here, outside every lock
  return Report(Err::Ok);
}

DWORD BASSAPI BASS_GetDevice(void) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lifecycle);
  if (!lib.output) return Report(Err::Init), DWORD(-1);
  Report(Err::Ok);
  return DWORD(lib.deviceNumber);
}

BOOL BASSAPI BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info) {
  static const char kNoSound[] = "No sound";
  static const char kDefault[] = "Default";
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lifecycle);
  if (!CallerCanWrite(info)) return Report(Err::IllegalParam);
  const DWORD initFlag = lib.output && lib.deviceNumber == int(device) ? BASS_DEVICE_INIT : 0;
  if (device == 0) {
    *info = BASS_DEVICEINFO{kNoSound, "", BASS_DEVICE_ENABLED | initFlag};
    return Report(Err::Ok);
  }
  // Listed again only when the system announced a change; every name handed out stays valid.
  lib.devices.Refresh();
  const DeviceNumbers& numbers = lib.devices.Numbers();
  if (device > DWORD(numbers.Highest())) return Report(Err::Device);
  if (device == kDefaultOutputNumber) {
    const NumberedOutput* now = numbers.Default();
    *info = BASS_DEVICEINFO{kDefault, now ? now->driver : "",
                            (now ? DWORD(BASS_DEVICE_ENABLED) : 0) | BASS_DEVICE_DEFAULT | initFlag};
    return Report(Err::Ok);
  }
  const NumberedOutput* output = numbers.At(int(device));
  if (!output) return Report(Err::Device);
  const DWORD flags = output->present ? BASS_DEVICE_ENABLED | (output->isDefault ? BASS_DEVICE_DEFAULT : 0) : 0;
  *info = BASS_DEVICEINFO{output->name, output->driver, flags | initFlag};
  return Report(Err::Ok);
}

BOOL BASSAPI BASS_SetVolume(float volume) {
  Library& lib = Lib();
  if (!lib.engine.IsOpen()) return Report(Err::Init);
  if (!(volume >= 0 && volume <= 1)) return Report(Err::IllegalParam);
  lib.engine.SetMasterVolume(volume);
  return Report(Err::Ok);
}

float BASSAPI BASS_GetVolume(void) {
  Library& lib = Lib();
  if (!lib.engine.IsOpen()) return Report(Err::Init), -1.0f;
  Report(Err::Ok);
  return lib.engine.MasterVolume();
}

int BASSAPI BASS_ErrorGetCode(void) { return tLastError; }

HSTREAM BASSAPI BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
  Library& lib = Lib();
  uint64_t epoch = lib.engine.Epoch();
  if (!lib.engine.IsOpen()) return Report(Err::Init), 0;
  if (!file) return Report(Err::IllegalParam), 0;
  std::unique_ptr<bassdec::ByteSource> source;
  if (mem) {
    if (length == 0 || offset >= length) return Report(Err::IllegalParam), 0;
    if (!CallerMemory(static_cast<const char*>(file) + offset, length - offset, false))
      return Report(Err::IllegalParam), 0;
    source = bassdec::MemorySource(static_cast<const char*>(file) + offset, length - offset);
  } else {
    const bool named = (flags & BASS_UNICODE) ? CallerText(static_cast<const wchar_t*>(file))
                                              : CallerText(static_cast<const char*>(file));
    if (!named) return Report(Err::IllegalParam), 0;
    source = bassdec::OpenFileSource(file, (flags & BASS_UNICODE) != 0, offset, length);
  }
  if (!source) return Report(Err::FileOpen), 0;
  return AddStream(std::move(source), flags, epoch);
}

HSTREAM BASSAPI BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user) {
  Library& lib = Lib();
  uint64_t epoch = lib.engine.Epoch();
  if (!lib.engine.IsOpen()) return Report(Err::Init), 0;
  if (!CallerText(url)) return Report(Err::IllegalParam), 0;
  const Clock::time_point deadline = Clock::now() + kUrlOpenTimeout;
  Err error = Err::Ok;
  std::unique_ptr<DownloadSource> source = OpenUrlSource(url, offset, proc, user, deadline, &error);
  if (!source) return Report(error), 0;
  const Download opened{source.get(), deadline};
  return AddStream(std::move(source), flags, epoch, &opened);
}

BOOL BASSAPI BASS_StreamFree(HSTREAM handle) {
  std::unique_ptr<Stream> removed;
  Err e = Lib().engine.Remove(handle, &removed);
  if (e == Err::Ok) SilenceWhenNothingSounds(removed.get());
  removed.reset();  // outside the engine's lock; its decoder closes on the decode pool
  return Report(e);
}

BOOL BASSAPI BASS_ChannelPlay(DWORD handle, BOOL restart) {
  Library& lib = Lib();
  Err e = lib.engine.Play(handle, restart != FALSE, Clock::now());
  std::lock_guard<std::mutex> lock(lib.lifecycle);
  // The device may be back already: it is looked for now rather than at the output's next look.
  if (e == Err::DeviceLost && lib.output && lib.output->Recheck())
    e = lib.engine.Play(handle, restart != FALSE, Clock::now());
  if (!Report(e)) return FALSE;
  if (lib.output) lib.output->Wake();
  return TRUE;
}

BOOL BASSAPI BASS_ChannelPause(DWORD handle) {
  return OnStream(handle, [](Stream& s) { return s.Pause(); }) == Err::Ok;
}

BOOL BASSAPI BASS_ChannelStop(DWORD handle) {
  bool decodeOnly = false;
  const bool stopped = OnStream(handle, [&](Stream& s) {
                         decodeOnly = s.DecodeOnly();
                         return s.Stop();
                       }) == Err::Ok;
  if (stopped && !decodeOnly) SilenceWhenNothingSounds(nullptr);
  return stopped;
}

DWORD BASSAPI BASS_ChannelIsActive(DWORD handle) {
  DWORD state = BASS_ACTIVE_STOPPED;
  OnStream(handle, [&](Stream& s) {
    state = DWORD(s.State());
    return Err::Ok;
  });
  return state;
}

QWORD BASSAPI BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
  QWORD pos = QWORD(-1);
  OnStream(handle, [&](Stream& s) {
    if (mode != BASS_POS_BYTE) return Err::IllegalType;
    pos = s.PositionBytes();
    return Err::Ok;
  });
  return pos;
}

BOOL BASSAPI BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
  // A position is checked against the exact length: an MP3 still being indexed is waited for.
  if (std::shared_ptr<DecodeQueue> queue = QueueOf(handle)) queue->AwaitLength();
  return OnStream(handle, [&](Stream& s) { return mode != BASS_POS_BYTE ? Err::IllegalType : s.SeekBytes(pos); }) ==
         Err::Ok;
}

QWORD BASSAPI BASS_ChannelGetLength(DWORD handle, DWORD mode) {
  QWORD length = QWORD(-1);
  if (std::shared_ptr<DecodeQueue> queue = QueueOf(handle)) queue->AwaitLength();
  OnStream(handle, [&](Stream& s) {
    if (mode != BASS_POS_BYTE) return Err::IllegalType;
    int64_t bytes = s.LengthBytes();
    if (bytes < 0) return Err::NotAvailable;
    length = QWORD(bytes);
    return Err::Ok;
  });
  return length;
}

const char* BASSAPI BASS_ChannelGetTags(DWORD handle, DWORD tags) {
  const char* found = nullptr;
  OnStream(handle, [&](Stream& s) {
    if (tags != BASS_TAG_ID3) return Err::NotAvailable;
    found = s.Id3v1();
    return found ? Err::Ok : Err::NotAvailable;
  });
  return found;
}

DWORD BASSAPI BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
  DWORD written = DWORD(-1);
  std::shared_ptr<DecodeQueue> decodeOnly;  // read below, outside the engine's lock: it waits for the decoder
  OnStream(handle, [&](Stream& s) {
    const DWORD wanted = length == BASS_DATA_FFT256 ? DWORD(kFftBins * sizeof(float)) : length;
    if (length != BASS_DATA_FFT256 && (length & 0xF0000000)) return Err::IllegalType;
    if (!CallerMemory(buffer, wanted, true)) return Err::IllegalParam;
    if (s.DecodeOnly()) {
      decodeOnly = s.Queue();
    } else if (length == BASS_DATA_FFT256) {
      s.Spectrum(static_cast<float*>(buffer));
      written = kFftBins * sizeof(float);
    } else {
      return Err::NotAvailable;
    }
    return Err::Ok;
  });
  if (!decodeOnly) return written;
  if (length == BASS_DATA_FFT256) {
    SpectrumOfNext(*decodeOnly, static_cast<float*>(buffer));
    return kFftBins * sizeof(float);
  }
  const DWORD frameBytes = 2 * decodeOnly->Format().channels;
  return DWORD(decodeOnly->Read(static_cast<int16_t*>(buffer), length / frameBytes) * frameBytes);
}

BOOL BASSAPI BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  return OnStream(handle, [&](Stream& s) {
           if (attrib != BASS_ATTRIB_VOL) return Err::IllegalType;
           if (!(value >= 0) || value > 1000) return Err::IllegalParam;
           s.volume = value;
           return Err::Ok;
         }) == Err::Ok;
}

BOOL BASSAPI BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
  return OnStream(handle, [&](Stream& s) {
           if (attrib != BASS_ATTRIB_VOL) return Err::IllegalType;
           if (!CallerCanWrite(value)) return Err::IllegalParam;
           *value = s.volume;
           return Err::Ok;
         }) == Err::Ok;
}

double BASSAPI BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
  double seconds = -1;
  OnStream(handle, [&](Stream& s) {
    seconds = BytesToSeconds(s.Shape(), pos);
    return Err::Ok;
  });
  return seconds;
}

QWORD BASSAPI BASS_ChannelSeconds2Bytes(DWORD handle, double pos) {
  QWORD bytes = QWORD(-1);
  OnStream(handle, [&](Stream& s) {
    int64_t b = SecondsToBytes(s.Shape(), pos);
    if (b < 0) return Err::IllegalParam;
    bytes = QWORD(b);
    return Err::Ok;
  });
  return bytes;
}

BOOL BASSAPI SFXBASS_GetOutputInfo(SFXBASS_OUTPUTINFO* info) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lifecycle);
  if (!lib.output) return Report(Err::Init);
  if (!CallerCanWrite(info)) return Report(Err::IllegalParam);
  *info = SFXBASS_OUTPUTINFO{};
  std::strncpy(info->backend, lib.output->Name(), sizeof info->backend - 1);
  const OutputFormat format = lib.output->Format();
  info->rate = format.rate;
  info->channels = format.channels;
  info->periodFrames = format.periodFrames;
  info->latencyFrames = format.latencyFrames;
  return Report(Err::Ok);
}

DWORD BASSAPI SFXBASS_GetUnderruns(void) {
  Library& lib = Lib();
  if (!lib.engine.IsOpen()) return Report(Err::Init), DWORD(-1);
  Report(Err::Ok);
  return lib.engine.Underruns();
}

BOOL BASSAPI SFXBASS_GetStreamFormat(DWORD handle, DWORD* rate, DWORD* channels) {
  return OnStream(handle, [&](Stream& s) {
           if (!CallerCanWrite(rate) || !CallerCanWrite(channels)) return Err::IllegalParam;
           *rate = s.Shape().rate;
           *channels = s.Shape().channels;
           return Err::Ok;
         }) == Err::Ok;
}

double BASSAPI SFXBASS_GetAudibleDelay(DWORD handle) {
  double ms = -1;
  OnStream(handle, [&](Stream& s) {
    ms = s.AudibleDelayMs();
    return Err::Ok;
  });
  return ms;
}

double BASSAPI SFXBASS_GetStartDelay(DWORD handle) {
  double ms = -1;
  OnStream(handle, [&](Stream& s) {
    ms = s.StartDelayMs();
    return Err::Ok;
  });
  return ms;
}

}  // extern "C"
