#pragma once

namespace yoriba {

// The program yoriba-host: hosts one room without a window until SIGINT or
// SIGTERM, printing every debug line on standard output. Returns the exit
// status: 0 after a stop, 1 when the room cannot be hosted or stopped, 2 for
// a bad command line or token key setting.
int RunHeadlessHost(int argc, char** argv);

}  // namespace yoriba
