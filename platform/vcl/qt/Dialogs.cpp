#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <functional>

#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/QtNative.h"

namespace vcl {
namespace {

QWidget* DialogParent() {
    QWidget* active = QApplication::activeWindow();
    if (active || !Application.MainForm()) return active;
    return WidgetOf(*Application.MainForm());
}

QScreen* ScreenOf(const QWidget* widget) { return widget ? widget->screen() : QGuiApplication::primaryScreen(); }

// A dialog that takes its place on the screen once its frame is known.
template <class Dialog>
class Placed : public Dialog {
public:
    Placed(QWidget* parent, std::function<QPoint(const QSize& frame)> place, Qt::WindowFlags flags = {})
        : Dialog(parent, flags), place_(std::move(place)) {}

protected:
    void showEvent(QShowEvent* event) override {
        Dialog::showEvent(event);
        this->move(place_(this->frameGeometry().size()));
    }

private:
    const std::function<QPoint(const QSize& frame)> place_;
};

// Centred across the screen's free area, a third of the spare height above.
std::function<QPoint(const QSize&)> InUpperThirdOf(const QRect& area) {
    return [area](const QSize& frame) {
        return QPoint(area.left() + (area.width() - frame.width()) / 2,
                      area.top() + (area.height() - frame.height()) / 3);
    };
}

// Centred on the screen, then moved as far as it must be to lie within its
// free area.
std::function<QPoint(const QSize&)> CentredWithin(const QRect& screen, const QRect& area) {
    return [screen, area](const QSize& frame) {
        const QPoint centred(screen.left() + (screen.width() - frame.width()) / 2,
                             screen.top() + (screen.height() - frame.height()) / 2);
        return QPoint(std::clamp(centred.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
                      std::clamp(centred.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    };
}

// Half the screen's width, unless the text is narrower; a word that does not
// fit in that width widens the text to its own width.
int TextWidth(const QFontMetrics& metrics, const QString& text, int screenWidth) {
    int natural = 0;
    for (const QString& line : text.split(u'\n')) natural = std::max(natural, metrics.horizontalAdvance(line));
    int longestWord = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    const int wrapWidth = std::min(std::max(screenWidth / 2, longestWord), screenWidth * 9 / 10);
    return std::min(natural, wrapWidth) + 1;  // + 1: fractional advances must not wrap a line that fits
}

QStyle::StandardPixmap IconOf(TMsgDlgType type) {
    return type == TMsgDlgType::mtError ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
}

QPushButton* AddButton(TMsgDlgBtn button, QDialog& box) {
    switch (button) {
        case TMsgDlgBtn::mbOK: {
            auto* ok = new QPushButton(QStringLiteral("OK"), &box);
            ok->setObjectName(QStringLiteral("OK"));
            ok->setDefault(true);
            QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
            return ok;
        }
    }
    return nullptr;
}

QLabel* IconLabel(QDialog& box, QStyle::StandardPixmap standard) {
    auto* icon = new QLabel(&box);
    icon->setObjectName(QStringLiteral("MessageIcon"));
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(standard, nullptr, &box).pixmap(size, size));
    return icon;
}

QLabel* TextLabel(QDialog& box, const QString& text, int screenWidth) {
    auto* label = new QLabel(text, &box);
    label->setObjectName(QStringLiteral("MessageText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedWidth(TextWidth(label->fontMetrics(), text, screenWidth));
    return label;
}

// `label` in its place in `layout`, inside an area of `height` that
// scrolls it vertically; the label keeps its width and its text.
void ScrollText(QGridLayout& layout, QLabel& label, int height) {
    auto* area = new QScrollArea(layout.parentWidget());
    area->setObjectName(QStringLiteral("MessageScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setWidgetResizable(true);
    delete layout.replaceWidget(&label, area);
    area->setWidget(&label);
    area->setFixedSize(label.width() + area->verticalScrollBar()->sizeHint().width(), height);
}

// The icon beside the text, the buttons centred below; the box keeps the
// size this gives it. A text that would make the box taller than
// `maxHeight` scrolls in an area that keeps it at that height.
void LayOutBox(QDialog& box, QStyle::StandardPixmap icon, const QString& text, TMsgDlgButtons buttons,
               int screenWidth, int maxHeight) {
    auto* layout = new QGridLayout(&box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(IconLabel(box, icon), 0, 0, Qt::AlignTop);
    QLabel* label = TextLabel(box, text, screenWidth);
    layout->addWidget(label, 0, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (TMsgDlgBtn button : buttons) buttonRow->addWidget(AddButton(button, box));
    buttonRow->addStretch();
    layout->addLayout(buttonRow, 1, 0, 1, 2);
    layout->activate();
    const int excess = box.height() - maxHeight;
    if (excess > 0) ScrollText(*layout, *label, label->heightForWidth(label->width()) - excess);
}

}  // namespace

bool TOpenDialog::Execute() {
    if (Application.Terminated()) return false;
    QWidget* parent = DialogParent();
    Placed<QFileDialog> dialog(parent, InUpperThirdOf(ScreenOf(parent)->availableGeometry()));
    dialog.setWindowTitle(QString::fromUtf8(Title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(Options & ofEnableSizing);
    if (!(Options & ofEnableSizing)) dialog.setFixedSize(dialog.size());
    if (!FileName.empty()) dialog.selectFile(QFile::decodeName(FileName.c_str()));

    const TNormalCursorScope normalCursor;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return true;
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        [[maybe_unused]] int helpContext) {
    if (Application.Terminated()) return TModalResult::mrNone;
    QWidget* parent = DialogParent();
    const QRect screen = ScreenOf(parent)->geometry();
    const QRect area = ScreenOf(parent)->availableGeometry();
    Placed<QDialog> box(parent, CentredWithin(screen, area),
                        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    box.setWindowTitle(QString::fromUtf8(CaptionOf(type)));
    LayOutBox(box, IconOf(type), QString::fromUtf8(text), buttons, screen.width(),
              area.height() * 9 / 10);  // the rest for the window's frame

    const TNormalCursorScope normalCursor;
    // Esc closes the box as its cancel button, which is the OK button.
    box.exec();
    return TModalResult::mrOk;
}

}  // namespace vcl
