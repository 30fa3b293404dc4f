// Process entry: the waiting of the threads, then the command line to the main program.
#include "main/main.hpp"

int main(int argc, char** argv) {
  kova::set_wait_policy();
  return kova::KOVA(argc, argv);
}
