#include "console/ConsoleFrontEnd.h"
#include "console/SystemConsole.h"

int main(int argc, char* argv[]) {
    return console::RunFrontEnd(console::ProgramArguments(argc, argv), console::StandardOutput(),
                                console::StandardError(), console::IsTerminal(console::StandardStream::Error));
}
