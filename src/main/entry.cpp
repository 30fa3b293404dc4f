// Process entry: hands the command line to the main program.
#include "main/main.hpp"

int main(int argc, char** argv) { return kova::KOVA(argc, argv); }
