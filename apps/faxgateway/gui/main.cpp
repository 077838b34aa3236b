// zorvfaxgateway: the fax gateway's window. ScrivaneT37 started on a desktop
// runs it under its own name; the headless program never loads Qt.
#include <clocale>

#include "faxgateway/gui/gateway_program.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  return zorv::RunGatewayProgram(argc, argv);
}
