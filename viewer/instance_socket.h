// The viewer's one-per-session socket is the one every window program uses.
#pragma once

#include "common/process/instance_socket.h"
