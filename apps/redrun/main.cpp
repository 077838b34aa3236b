// The port program of the ZORV printer: a CUPS backend.
#include "platform/portmonitor/port_backend.h"

int main(int argc, char** argv) { return zorv::RunPortProgram(argc, argv); }
