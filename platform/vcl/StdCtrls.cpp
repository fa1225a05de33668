#include "platform/vcl/StdCtrls.h"

namespace vcl {

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent) {}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    // Outside a dialog a push button answers Enter only when it is an
    // auto-default button.
    setAutoDefault(true);
    connect(this, &QPushButton::clicked, this, [this] { emit Clicked(this); });
}

}  // namespace vcl
