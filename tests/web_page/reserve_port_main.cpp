// Reserves a port for the web page's browser tests, which start the room
// host on it: prints the port and keeps it reserved until its standard
// input closes.

#include <iostream>
#include <string>

#include "support/test_client.h"

int main() {
  const yoriba::test::ReservedPort reserved;
  std::cout << reserved.Port() << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}
