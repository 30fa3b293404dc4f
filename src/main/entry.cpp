// Process entry: the waiting of the threads, then the command line to the main program. An
// exception that reaches here (the model raises none; the want of memory can) stops the run
// through the fatal stop, with its name.
#include "main/main.hpp"

int main(int argc, char** argv) {
  try {
    kova::set_wait_policy();
    return kova::KOVA(argc, argv);
  } catch (...) {
    kova::stop_on_exception(std::current_exception());
  }
}
