// hold_file PATH [share-write]: holds the existing file PATH open for
// reading and writing, as another program may: without sharing, or sharing
// writing only. It says "held" on standard output once it does, and waits
// a minute at most; the test ends it sooner.
#include <windows.h>
#include <shellapi.h>

#include <string_view>

int main() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments || count < 2 || count > 3) return 2;
    const DWORD sharing = count == 3 && std::wstring_view(arguments[2]) == L"share-write" ? FILE_SHARE_WRITE : 0;
    const HANDLE file = ::CreateFileW(arguments[1], GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &written, nullptr);
    ::Sleep(60'000);
    return 0;
}
