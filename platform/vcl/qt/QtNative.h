// The Qt widgets behind the components, for the Qt side of the layer and
// for tests that look at what Qt shows.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/vcl/Controls.h"

namespace vcl {

class TQtControl final : public TNativeControl {
public:
    // A top-level widget is the control's own; a child widget goes with its
    // parent.
    explicit TQtControl(QWidget* widget) : widget_(widget) {}
    ~TQtControl() override {
        if (widget_ && widget_->isWindow()) delete widget_.data();
    }
    QWidget* Widget() const { return widget_; }

private:
    QPointer<QWidget> widget_;
};

// The widget of a control whose form has made its window.
inline QWidget* WidgetOf(const TControl& control) { return static_cast<TQtControl*>(control.Native())->Widget(); }

struct TNativeApplication {
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> toolkit;
};

}  // namespace vcl
