#include "core/tools/converter_start.h"

#include <atomic>

namespace zorv {
namespace {

std::atomic<bool> notStarted{false};

}  // namespace

void NoteConverterNotStarted() { notStarted = true; }
bool ConverterNotStarted() { return notStarted; }
void ForgetConverterNotStarted() { notStarted = false; }

}  // namespace zorv
