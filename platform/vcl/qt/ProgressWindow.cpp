#include "platform/vcl/ProgressWindow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <mutex>

namespace vcl {

namespace {

// The bar counts in percent, the unit it shows, so that its accessible
// value is read as a percentage.
constexpr int kBarSteps = 100;
constexpr int kUpdateMilliseconds = 100;

// Closing the window is pressing Cancel.
class ProgressDialog final : public QDialog {
public:
    explicit ProgressDialog(std::function<void()> cancel)
        : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          cancel_(std::move(cancel)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        cancel_();
    }
    // Esc is Cancel too, not a way to hide the window.
    void reject() override { cancel_(); }

private:
    std::function<void()> cancel_;
};

}  // namespace

struct TNativeProgressWindow {
    std::unique_ptr<ProgressDialog> window;
    QLabel* heading = nullptr;
    QLabel* text = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
};

struct TNativeTaskEnd {
    std::mutex mutex;  // guards what follows, which the application's thread and the task's share
    QEventLoop* loop = nullptr;  // the loop that waits for the end, while one does
    bool told = false;
};

TTaskEnd::TTaskEnd() : native_(std::make_unique<TNativeTaskEnd>()) {}

TTaskEnd::~TTaskEnd() = default;

// The loop's end is delivered on the application's thread.
void TTaskEnd::Tell() {
    const std::lock_guard lock(native_->mutex);
    native_->told = true;
    if (native_->loop) QMetaObject::invokeMethod(native_->loop, &QEventLoop::quit, Qt::QueuedConnection);
}

TProgressWindow::TProgressWindow() : native_(std::make_unique<TNativeProgressWindow>()) {}

TProgressWindow::~TProgressWindow() = default;

void TProgressWindow::Update() {
    TNativeProgressWindow& native = *native_;
    if (cancelled_ || (pausing_ && !(native.window && native.window->isVisible()))) return;
    if (!native.window) {
        if (Clock::now() - *started_ < ShowDelay) return;
        native.window = std::make_unique<ProgressDialog>([this] {
            cancelled_ = true;
            native_->window->hide();
            if (OnCancel) OnCancel();
        });
        native.window->setWindowTitle(QString::fromUtf8(Caption));
        auto* column = new QVBoxLayout(native.window.get());
        native.heading = new QLabel(native.window.get());
        native.heading->setObjectName(QStringLiteral("ProgressHeading"));
        native.heading->setTextFormat(Qt::PlainText);
        native.text = new QLabel(native.window.get());
        native.text->setObjectName(QStringLiteral("ProgressText"));
        native.text->setTextFormat(Qt::PlainText);
        native.bar = new QProgressBar(native.window.get());
        native.bar->setObjectName(QStringLiteral("ProgressBar"));
        native.bar->setRange(0, kBarSteps);
        native.cancel = new QPushButton(QStringLiteral("Cancel"), native.window.get());
        native.cancel->setObjectName(QStringLiteral("Cancel"));
        QObject::connect(native.cancel, &QPushButton::clicked, native.window.get(), &QDialog::reject);
        auto* buttonRow = new QHBoxLayout;
        buttonRow->addStretch();
        buttonRow->addWidget(native.cancel);
        column->addWidget(native.heading);
        column->addWidget(native.text);
        column->addWidget(native.bar);
        column->addLayout(buttonRow);
        // Wide enough for a long name; a longer one is cut in the middle.
        native.window->setFixedWidth(native.window->screen()->availableGeometry().width() / 3);
        native.window->adjustSize();
    }
    if (OnProgress) {
        const TProgress progress = OnProgress();
        const QString heading = QString::fromUtf8(progress.heading);
        native.heading->setText(heading);
        native.bar->setAccessibleName(heading);
        const QString text = QString::fromUtf8(progress.text);
        native.text->setToolTip(text);
        native.text->setText(native.text->fontMetrics().elidedText(text, Qt::ElideMiddle, native.text->width()));
        native.bar->setValue(static_cast<int>(progress.fraction * kBarSteps));
    }
    if (!native.window->isVisible()) native.window->show();
}

// A failure of Update ends the loop and is raised once it is left, as Qt
// lets no exception through its event handling.
void TProgressWindow::WaitFor(TTaskEnd& end) {
    QEventLoop loop;
    QTimer updates;
    std::exception_ptr failure;
    QObject::connect(&updates, &QTimer::timeout, &loop, [&] {
        try {
            Update();
        } catch (...) {
            failure = std::current_exception();
            updates.stop();
            loop.quit();
        }
    });
    updates.start(kUpdateMilliseconds);
    TNativeTaskEnd& ended = *end.native_;
    {
        const std::lock_guard lock(ended.mutex);
        ended.loop = &loop;
        if (ended.told) QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    loop.exec();
    {
        const std::lock_guard lock(ended.mutex);
        ended.loop = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vcl
