/*
 * Answers questions that depend on screen density: a window's pixels per inch, the non-client
 * metrics, a system metric and the adjustment of a window rectangle. Each one uses user32's
 * per-density call when the running system exports it, and the system-wide call when it does not.
 * The calls are looked up once into a shared table. A TDensityCallsScope swaps that table for its
 * own while it lives and puts the old one back when it ends.
 */
#include "platform/vcl/win32/Density.h"

#include "platform/vcl/win32/Win32Native.h"

namespace vcl {
namespace {

// `name` of user32, which every window program has loaded, or null.
template <class Function>
Function SystemCall(const char* name) {
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    // Casting through a plain function pointer turns the FARPROC into the wanted type; a name that
    // is not found gives null, which each caller tests before use.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

TDensityCalls& Calls() {
    static TDensityCalls calls{
        SystemCall<decltype(TDensityCalls::getDpiForWindow)>("GetDpiForWindow"),
        SystemCall<decltype(TDensityCalls::getSystemMetricsForDpi)>("GetSystemMetricsForDpi"),
        SystemCall<decltype(TDensityCalls::systemParametersInfoForDpi)>("SystemParametersInfoForDpi"),
        SystemCall<decltype(TDensityCalls::adjustWindowRectExForDpi)>("AdjustWindowRectExForDpi"),
    };
    return calls;
}

}  // namespace

int DensityOf(HWND window) {
    if (const auto getDpiForWindow = Calls().getDpiForWindow) return static_cast<int>(getDpiForWindow(window));
    // Without the per-window call, the horizontal density of a device context made for no window
    // is used, so every window gets the same value.
    return GetDeviceCaps(TDeviceContext(nullptr).Handle(), LOGPIXELSX);
}

NONCLIENTMETRICSW NonClientMetricsAt(int pixelsPerInch) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (const auto systemParametersInfoForDpi = Calls().systemParametersInfoForDpi)
        systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                   static_cast<UINT>(pixelsPerInch));
    else
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return metrics;
}

int SystemMetricAt(int index, int pixelsPerInch) {
    if (const auto getSystemMetricsForDpi = Calls().getSystemMetricsForDpi)
        return getSystemMetricsForDpi(index, static_cast<UINT>(pixelsPerInch));
    return GetSystemMetrics(index);
}

void AdjustWindowRectAt(RECT& rect, DWORD style, DWORD extendedStyle, int pixelsPerInch) {
    if (const auto adjustWindowRectExForDpi = Calls().adjustWindowRectExForDpi)
        adjustWindowRectExForDpi(&rect, style, FALSE, extendedStyle, static_cast<UINT>(pixelsPerInch));
    else
        AdjustWindowRectEx(&rect, style, FALSE, extendedStyle);
}

// The current table is copied into saved_ before it is overwritten, so the destructor can restore
// it.
TDensityCallsScope::TDensityCallsScope(const TDensityCalls& calls) : saved_(Calls()) { Calls() = calls; }

TDensityCallsScope::~TDensityCallsScope() { Calls() = saved_; }

}  // namespace vcl
