// The mechanisms that trade memory for a job's speed (the heap on huge
// pages, the heap faulted in ahead, the worker threads, the converter's
// child forked ahead) follow one switch, for a machine where they hurt: the
// environment variable ZORV_TUNING. "off" turns them all off; anything else,
// or none, leaves them on. Each program reads it once, at its first question,
// and keeps the answer.
#pragma once

namespace zorv {

inline constexpr const char* kTuningVariable = "ZORV_TUNING";

// False when ZORV_TUNING was "off" as this program started.
bool TuningOn();

}  // namespace zorv
