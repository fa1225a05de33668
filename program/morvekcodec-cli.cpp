#include <iostream>
#include <unistd.h>

#include "console/ConsoleFrontEnd.h"

int main(int argc, char* argv[]) {
    return console::RunFrontEnd(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
