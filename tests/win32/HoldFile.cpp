// hold_file PATH: holds the existing file PATH open without sharing, as
// another program may, and says "held" on standard output once it does. It
// waits a minute at most; the test ends it sooner.
#include <windows.h>
#include <shellapi.h>

int main() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments || count != 2) return 2;
    const HANDLE file =
        ::CreateFileW(arguments[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &written, nullptr);
    ::Sleep(60'000);
    return 0;
}
