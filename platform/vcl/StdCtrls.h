// The standard controls: a frame that groups controls, and a push button.
#pragma once

#include <QGroupBox>
#include <QPushButton>

#include "platform/vcl/Controls.h"

namespace vcl {

class TGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TGroupBox(QWidget* parent = nullptr);

    TAlign Align() const { return align_; }
    void setAlign(TAlign align) { align_ = align; }

private:
    TAlign align_ = alNone;
};

// Clicked by the mouse, or by Enter or Space while it has the focus.
class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);

signals:
    void Clicked(vcl::TObject* Sender);
};

}  // namespace vcl
