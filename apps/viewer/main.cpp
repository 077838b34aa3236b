// The client viewer: each user's tray program, showing what becomes of the
// documents they print. Its own program, so that no print job loads Qt.
#include <clocale>
#include <memory>

#include "apps/wiring/program_services.h"
#include "viewer/gui/viewer_program.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  auto rt = std::make_unique<zorv::Process>();
  zorv::WireProgramServices(*rt);
  return zorv::RunViewerProgram(argc, argv, *rt);
}
