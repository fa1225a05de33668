#include "platform/vcl/Forms.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/vcl/StdCtrls.h"

namespace vcl {

TApplication Application;

namespace {

int MulDiv(int number, int numerator, int denominator) {
    return static_cast<int>(std::lround(static_cast<double>(number) * numerator / denominator));
}

QRect Scaled(const QRect& rect, int numerator, int denominator) {
    return {MulDiv(rect.x(), numerator, denominator), MulDiv(rect.y(), numerator, denominator),
            MulDiv(rect.width(), numerator, denominator), MulDiv(rect.height(), numerator, denominator)};
}

std::vector<TGroupBox*> TopAlignedControls(QWidget& parent) {
    std::vector<TGroupBox*> controls;
    for (auto* control : parent.findChildren<TGroupBox*>(Qt::FindDirectChildrenOnly))
        if (control->Align() == alTop) controls.push_back(control);
    std::stable_sort(controls.begin(), controls.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    return controls;
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {}

void TForm::setBounds(const QRect& outer) {
    bounds_ = outer;
    move(outer.topLeft());
    resize(outer.size());
}

void TForm::setBorderIcons(TBorderIcons icons) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons.testFlag(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons.testFlag(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (icons.testFlag(biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
}

void TForm::Loaded() {
    ScaleForDensity();
    PlaceInScrollingClient();
}

// The font keeps its designed size in inches; the controls grow or shrink
// with the height of its text.
void TForm::ScaleForDensity() {
    QFont scaledFont = font();
    const int screenPixelsPerInch = logicalDpiY();
    const int designedPixels = static_cast<int>(std::lround(scaledFont.pointSizeF() * pixelsPerInch_ / 72.0));
    scaledFont.setPixelSize(MulDiv(designedPixels, screenPixelsPerInch, pixelsPerInch_));
    setFont(scaledFont);
    if (screenPixelsPerInch == pixelsPerInch_) return;
    const int scaledTextHeight = QFontMetrics(scaledFont).height();
    for (auto* control : findChildren<QWidget*>())
        control->setGeometry(Scaled(control->geometry(), scaledTextHeight, textHeight_));
}

// The controls move into a client area that scrolls vertically; the
// top-aligned ones are stacked at its full width.
void TForm::PlaceInScrollingClient() {
    auto* client = new QWidget;
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::vector<TGroupBox*> aligned = TopAlignedControls(*this);
    for (auto* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) control->setParent(client);
    for (auto* control : aligned) {
        control->setFixedHeight(control->height());
        control->setMinimumWidth(0);
        column->addWidget(control);
    }
    column->addStretch();

    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller_->setWidgetResizable(true);
    scroller_->setWidget(client);
    scroller_->setGeometry(rect());
}

// The designed size includes the window manager's frame, which is known
// only once the window is on screen, and on some systems only after that.
void TForm::FitOuterSize() {
    if (bounds_.isNull() || !windowHandle()) return;
    const QMargins frame = windowHandle()->frameMargins();
    if (fittedFrame_ == frame) return;
    fittedFrame_ = frame;
    resize(bounds_.width() - frame.left() - frame.right(), bounds_.height() - frame.top() - frame.bottom());
    move(bounds_.topLeft());
}

void TForm::FocusFirstControl() {
    for (QWidget* control = nextInFocusChain(); control != this; control = control->nextInFocusChain()) {
        if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled() && control->isVisibleTo(this)) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    FitOuterSize();
    if (!focusWidget()) FocusFirstControl();
}

// Closing the main form ends the application, but the form stays on screen
// until the application has finished what it is doing.
void TForm::closeEvent(QCloseEvent* event) {
    if (Application.MainForm() != this) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    Application.Terminate();
}

// A frame that arrives late moves the window; the first such move fits the
// outer size to it, unless the user has resized the window by then.
void TForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (fittedFrame_ && fittedFrame_->isNull() && size() == bounds_.size()) FitOuterSize();
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (scroller_) scroller_->setGeometry(rect());
}

void TApplication::Initialize() {
    terminated_ = false;
    // Pixels stay pixels on a screen of another density; the fonts follow
    // the density, and forms scale their controls to the fonts.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    // The toolkit's own dialogs would remember folders and views in a user
    // settings file; the program keeps no settings, so there is none.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, "/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, "/dev/null");
    argv_[0] = program_invocation_name;
    toolkit_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::Run() {
    if (mainForm_ && !terminated_) {
        mainForm_->show();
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
    toolkit_.reset();
}

}  // namespace vcl
