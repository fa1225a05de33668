/*
 * Runs a button's click handler when one is set, and takes OnClick from the resource, passing
 * other events on to TControl.
 */
#include "platform/vcl/StdCtrls.h"

namespace vcl {

void TButton::Click() {
    if (OnClick) OnClick(this);
}

void TButton::SetEvent(const TFormProperty& property, TNotifyEvent handler) {
    if (property.name != "OnClick") return TControl::SetEvent(property, std::move(handler));
    OnClick = std::move(handler);
}

}  // namespace vcl
