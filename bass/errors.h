// Failure reasons inside the engine; the exported layer turns them into error codes.
#pragma once

namespace bassengine {

enum class Err {
  Ok,
  Memory,
  FileOpen,
  Driver,
  Handle,
  Format,
  Position,
  Init,
  Start,
  Already,
  IllegalType,
  IllegalParam,
  Device,
  NotAvailable,
  DecodeOnly,
  Codec,
  NotPlaying,
  Timeout,
  DeviceLost,
};

}  // namespace bassengine
