/*
 * Hands the program's arguments, standard streams and file system to the console front end, along
 * with which streams are terminals and whether standard error can redraw, and exits with its
 * result.
 */
#include "console/ConsoleFrontEnd.h"
#include "console/SystemConsole.h"
#include "platform/rtl/ProgramArguments.h"

int main(int argc, char* argv[]) {
    const console::Terminals terminals{.output = console::IsTerminal(console::StandardStream::Output),
                                       .error = console::IsTerminal(console::StandardStream::Error),
                                       .errorRedraw = console::RedrawOn(console::StandardStream::Error)};
    return console::RunFrontEnd(rtl::ProgramArguments(argc, argv), console::StandardOutput(),
                                console::StandardError(), terminals, rtl::SystemFileSystem());
}
