// The standard controls: a frame that groups controls, and a push button.
#pragma once

#include "platform/vcl/Controls.h"

namespace vcl {

class TGroupBox : public TControl {};

// Clicked by the mouse, or by Enter or Space while it has the focus.
class TButton : public TControl {
public:
    TNotifyEvent OnClick;

    // Runs OnClick, as a click of the user does.
    void Click();

    void SetEvent(const TFormProperty& property, TNotifyEvent handler) override;
};

}  // namespace vcl
