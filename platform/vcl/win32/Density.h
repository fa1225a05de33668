// The screen's density as the windows see it, on every Windows from 7 on.
// Where the system has per-monitor density (Windows 10 1607 on) it is that
// of a window's own monitor, and metrics and frames are those at that
// density; elsewhere it is the system-wide density that every window
// shares, with the system's own metrics and frames. Either way the layout
// follows the same rules. The newer calls are looked up as the program
// runs, so that it starts on systems without them.
#pragma once

#include <windows.h>

namespace vcl {

// The system's per-monitor density calls, each null where the system lacks it.
struct TDensityCalls {
    UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
    int(WINAPI* getSystemMetricsForDpi)(int, UINT) = nullptr;
    BOOL(WINAPI* systemParametersInfoForDpi)(UINT, UINT, PVOID, UINT, UINT) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;
};

// Pixels per inch of the monitor that `window` is on, or of the system.
int DensityOf(HWND window);

// The system's fonts and sizes of title bars, menus and boxes at `pixelsPerInch`.
NONCLIENTMETRICSW NonClientMetricsAt(int pixelsPerInch);

// GetSystemMetrics(`index`) at `pixelsPerInch`.
int SystemMetricAt(int index, int pixelsPerInch);

// Turns `rect`, a client area, into the outer rectangle of a window of
// `style` and `extendedStyle` without a menu, at `pixelsPerInch`.
void AdjustWindowRectAt(RECT& rect, DWORD style, DWORD extendedStyle, int pixelsPerInch);

// The calls the layer uses while it lives are `calls`, e.g. none, as on a
// system that has no per-monitor density.
class TDensityCallsScope {
public:
    explicit TDensityCallsScope(const TDensityCalls& calls);
    ~TDensityCallsScope();
    TDensityCallsScope(const TDensityCallsScope&) = delete;
    TDensityCallsScope& operator=(const TDensityCallsScope&) = delete;

private:
    const TDensityCalls saved_;
};

}  // namespace vcl
