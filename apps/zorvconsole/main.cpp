// The management console: its own program, so that no print job loads Qt.
// scrivanezorv started without arguments runs it under its own name.
#include <clocale>
#include <memory>

#include "apps/wiring/program_services.h"
#include "console/gui/console_program.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  auto rt = std::make_unique<zorv::Runtime>();
  zorv::WireProgramServices(*rt);
  return zorv::RunConsoleProgram(argc, argv, *rt);
}
