#include "platform/vcl/Forms.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>
#include <QWindow>
#include <optional>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/ProgramName.h"
#include "platform/vcl/qt/QtNative.h"

namespace vcl {
namespace {

Qt::WindowFlags FlagsOf(TBorderIcons icons) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if (icons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

QRect RectOf(const TBounds& bounds) { return {bounds.Left, bounds.Top, bounds.Width, bounds.Height}; }

QWidget* NewWidget(TControl& control, QWidget* parent) {
    if (auto* button = dynamic_cast<TButton*>(&control)) {
        auto* widget = new QPushButton(QString::fromUtf8(control.Caption), parent);
        // Outside a dialog a push button answers Enter only when it is an
        // auto-default button.
        widget->setAutoDefault(true);
        QObject::connect(widget, &QPushButton::clicked, widget, [button] { button->Click(); });
        return widget;
    }
    return new QGroupBox(QString::fromUtf8(control.Caption), parent);
}

// Makes the widgets of `parent`'s controls, in tab order, which Qt's focus
// chain follows.
void CreateChildWidgets(const TControl& parent, QWidget* parentWidget, int textHeight, int designedTextHeight) {
    for (TControl* control : parent.Controls()) {
        QWidget* widget = NewWidget(*control, parentWidget);
        control->SetNative(std::make_unique<TQtControl>(widget));
        widget->setGeometry(RectOf(Scaled(control->Bounds, textHeight, designedTextHeight)));
        CreateChildWidgets(*control, widget, textHeight, designedTextHeight);
    }
}

// The window of a form: closing the main form ends the application, and the
// form keeps its designed outer size once the window manager's frame is
// known.
class FormWidget final : public QWidget {
public:
    explicit FormWidget(const TForm& form) : QWidget(nullptr, Qt::Window), form_(form) {}

    void SetScroller(QScrollArea* scroller) { scroller_ = scroller; }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (shownOnce_) return;
        shownOnce_ = true;
        FitOuterSize();
        if (!focusWidget()) FocusFirstControl();
    }

    // The form stays on screen until the application has finished what it
    // is doing.
    void closeEvent(QCloseEvent* event) override {
        if (Application.MainForm() != &form_) {
            QWidget::closeEvent(event);
            return;
        }
        event->ignore();
        Application.Terminate();
    }

    // A frame that arrives late moves the window; the first such move fits
    // the outer size to it, unless the user has resized the window by then.
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (fittedFrame_ && fittedFrame_->isNull() && size() == Outer().size()) FitOuterSize();
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (scroller_) scroller_->setGeometry(rect());
    }

private:
    QRect Outer() const { return RectOf(form_.Bounds); }

    // The designed size includes the window manager's frame, which is known
    // only once the window is on screen, and on some systems only after
    // that.
    void FitOuterSize() {
        if (!windowHandle()) return;
        const QMargins frame = windowHandle()->frameMargins();
        if (fittedFrame_ == frame) return;
        fittedFrame_ = frame;
        const QRect outer = Outer();
        resize(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom());
        move(outer.topLeft());
    }

    void FocusFirstControl() {
        for (QWidget* control = nextInFocusChain(); control != this; control = control->nextInFocusChain()) {
            if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled() && control->isVisibleTo(this)) {
                control->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }

    const TForm& form_;
    QScrollArea* scroller_ = nullptr;
    std::optional<QMargins> fittedFrame_;  // the frame the size was fitted to
    bool shownOnce_ = false;
};

// The controls move into a client area that scrolls vertically; the
// top-aligned ones are stacked at its full width in the order of their tops.
QScrollArea* PlaceInScrollingClient(const TForm& form, QWidget& window) {
    auto* client = new QWidget;
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (TControl* control : form.Controls()) WidgetOf(*control)->setParent(client);
    for (TControl* control : form.TopAlignedControls()) {
        QWidget* widget = WidgetOf(*control);
        widget->setFixedHeight(widget->height());
        widget->setMinimumWidth(0);
        column->addWidget(widget);
    }
    column->addStretch();

    auto* scroller = new QScrollArea(&window);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidgetResizable(true);
    scroller->setWidget(client);
    scroller->setGeometry(window.rect());
    return scroller;
}

}  // namespace

// The font keeps its designed size in inches; on a screen of another density
// the controls grow or shrink with the height of its text.
void TForm::CreateNativeWindow() {
    auto* window = new FormWidget(*this);
    SetNative(std::make_unique<TQtControl>(window));
    window->setWindowFlags(FlagsOf(BorderIcons));
    window->setWindowTitle(QString::fromUtf8(Caption));
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window->setPalette(palette);

    const int screenPixelsPerInch = window->logicalDpiY();
    QFont font(QString::fromUtf8(Font.Name));
    font.setPixelSize(MulDiv(-Font.Height, screenPixelsPerInch, PixelsPerInch));
    window->setFont(font);
    const int textHeight = ScalingTextHeight(screenPixelsPerInch, QFontMetrics(font).height());
    CreateChildWidgets(*this, window, textHeight, TextHeight);
    window->SetScroller(PlaceInScrollingClient(*this, *window));
    window->move(Bounds.Left, Bounds.Top);
    window->resize(Bounds.Width, Bounds.Height);
}

void TForm::Show() { WidgetOf(*this)->show(); }

TApplication::TApplication() : native_(std::make_unique<TNativeApplication>()) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    terminated_ = false;
    // Pixels stay pixels on a screen of another density; the fonts follow
    // the density, and forms scale their controls to the fonts.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    // The toolkit's own dialogs would remember folders and views in a user
    // settings file; the program keeps no settings, so there is none.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, "/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, "/dev/null");
    native_->argv[0] = ProgramName();
    native_->toolkit = std::make_unique<QApplication>(native_->argc, native_->argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
    // The program's icon, which the program puts among its resources.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/ApplicationIcon.png")));
}

void TApplication::Run() {
    if (mainForm_ && !terminated_) {
        mainForm_->Show();
        QApplication::exec();
    }
    Finish();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::Finish() {
    Screen.SetCursor(TCursor::crDefault);
    forms_.clear();
    mainForm_ = nullptr;
    native_->toolkit.reset();
}

}  // namespace vcl
