// zorvlpdserver: the LPD/LPR server's window. ScrivaneLPDLPR started on a
// desktop runs it under its own name; the headless server never loads Qt.
#include <clocale>

#include "lpdserver/gui/lpd_program.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  return zorv::RunLpdProgram(argc, argv);
}
