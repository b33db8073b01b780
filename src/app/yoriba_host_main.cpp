/*
 * Passes the command line to RunHeadlessHost, whose result becomes the exit status.
 */
#include "headless/headless_host.h"

int main(int argc, char** argv) { return yoriba::RunHeadlessHost(argc, argv); }
