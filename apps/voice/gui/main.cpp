// zorvvoicewindow: the voice program's window. ScrivaneZORVVoice started on a
// desktop runs it under its own name; the headless program never loads Qt.
#include <clocale>

#include "voice/gui/voice_program_window.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  return zorv::RunVoiceProgram(argc, argv);
}
