// The arguments a program was started with. Each system has its own
// implementation in a folder of its own.
#pragma once

#include <string>
#include <vector>

namespace rtl {

// The arguments after the program's name, as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

}  // namespace rtl
