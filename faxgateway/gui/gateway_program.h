// The fax gateway's window program, zorvfaxgateway: ScrivaneT37 on a
// desktop hands over to it.
#pragma once

namespace zorv {

int RunGatewayProgram(int argc, char** argv);

}  // namespace zorv
