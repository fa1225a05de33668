/*
 * Implements a driver that plays the user against modal windows. Choose, Cancel, CloseBox and
 * WhileWorking queue steps in a deque. A zero-interval timer calls Tick whenever an event loop is
 * idle, including the nested loops of modal dialogs and of running commands. Each tick runs the
 * front step only once the active modal widget, or the absence of one, matches that step's kind;
 * otherwise it records and escapes whatever modal is up. Box steps store a SeenBox built by Read,
 * and dialog steps store a SeenDialog before typing a name and pressing a key.
 */
#include "tests/window/ModalDriver.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "tests/support/TestFiles.h"

namespace window_tests {
namespace {

// True when no override cursor is pushed, so neither a wait cursor nor a busy cursor is showing.
bool NormalCursor() { return QApplication::overrideCursor() == nullptr; }

// Renders the style's standard icon at the label's own pixmap size and converts the shown image to
// the same format, so the comparison is pixel for pixel.
bool ShowsIcon(const QLabel& icon, QStyle::StandardPixmap standard) {
    const QPixmap shown = icon.pixmap();
    const QImage expected = icon.style()->standardIcon(standard).pixmap(shown.size()).toImage();
    return shown.toImage().convertToFormat(expected.format()) == expected;
}

// The names of the static texts under `node` in the accessibility tree.
QStringList StaticTextsUnder(QAccessibleInterface& node) {
    // The walk is depth first, so names come out in tree order, including those of labels nested
    // inside other children.
    QStringList texts;
    for (int index = 0; index < node.childCount(); ++index) {
        QAccessibleInterface* child = node.child(index);
        // A child index can yield no interface; such entries are skipped rather than dereferenced.
        if (!child) continue;
        if (child->role() == QAccessible::StaticText) texts.push_back(child->text(QAccessible::Name));
        texts += StaticTextsUnder(*child);
    }
    return texts;
}

bool ShowsScrollBar(const QWidget& box) {
    // Only visible bars count, because a widget can own scroll bars that are hidden.
    for (const QScrollBar* bar : box.findChildren<QScrollBar*>())
        if (bar->isVisible()) return true;
    return false;
}

SeenBox Read(QWidget& box) {
    // Parts are found by object name. When a part is absent, its fields read as empty, zero or
    // false, so a box of another shape is still recorded rather than crashing the driver.
    const auto* icon = box.findChild<QLabel*>(QStringLiteral("MessageIcon"));
    const auto* text = box.findChild<QLabel*>(QStringLiteral("MessageText"));
    const auto* ok = box.findChild<QPushButton*>(QStringLiteral("OK"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    return {box.windowTitle(),
            text ? text->text() : QString(),
            accessible ? StaticTextsUnder(*accessible).join(u'\n') : QString(),
            icon && ShowsIcon(*icon, QStyle::SP_MessageBoxCritical),
            icon && ShowsIcon(*icon, QStyle::SP_MessageBoxInformation),
            box.frameGeometry(),
            ok ? QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()) : QRect(),
            text ? text->width() : 0,
            text ? text->height() : 0,
            ShowsScrollBar(box),
            static_cast<int>(box.findChildren<QPushButton*>().size()),
            ok && ok->isDefault(),
            NormalCursor()};
}

}  // namespace

// An interval of 0 makes the timer fire each time the running event loop is idle, so Tick also
// runs inside a dialog's own exec loop.
ModalDriver::ModalDriver() {
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::Tick);
    timer_.start(0);
}

void ModalDriver::Choose(const QString& typedName) {
    // Each step carries the kind of window Tick waits for and the action to run. Its path is used
    // only by Working steps.
    steps_.push_back({Kind::FileDialog, [this, typedName](QWidget* modal) {
                          Answer(*static_cast<QFileDialog*>(modal), typedName, Qt::Key_Return);
                      }, {}});
}

void ModalDriver::Cancel(const QString& typedName) {
    steps_.push_back({Kind::FileDialog, [this, typedName](QWidget* modal) {
                          Answer(*static_cast<QFileDialog*>(modal), typedName, Qt::Key_Escape);
                      }, {}});
}

// The key is kept as an int and cast back to Qt::Key when the box is closed. The box is read
// before the click, while it is still open.
void ModalDriver::CloseBox(int key) {
    steps_.push_back({Kind::Box, [this, key](QWidget* modal) {
                          boxes.push_back(Read(*modal));
                          QTest::keyClick(modal, static_cast<Qt::Key>(key));
                      }, {}});
}

void ModalDriver::WhileWorking(const std::string& path, std::function<void()> action) {
    // The step ignores the modal pointer; it is due only when no modal is open, and it runs its
    // action through Nested.
    steps_.push_back({Kind::Working, [this, action](QWidget*) { Nested(action); }, path});
}

void ModalDriver::Answer(QFileDialog& dialog, const QString& typedName, int key) {
    // If the dialog has no name field, nothing is typed and the key goes to the dialog itself.
    auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    dialogs.push_back({dialog.windowTitle(), dialog.directory().absolutePath(),
                       nameField ? nameField->text() : QString(), dialog.frameGeometry(), NormalCursor()});
    // An empty typedName keeps the name the dialog offered. selectAll makes the typed text replace
    // that name instead of being appended to it.
    if (nameField && !typedName.isEmpty()) {
        nameField->setFocus();
        nameField->selectAll();
        QTest::keyClicks(nameField, typedName);
        // The user has typed a whole name: the completion offered on the way
        // is not wanted.
        if (QCompleter* completer = nameField->completer()) completer->popup()->hide();
    }
    QTest::keyClick(nameField ? static_cast<QWidget*>(nameField) : &dialog, static_cast<Qt::Key>(key));
}

void ModalDriver::Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    // The user answers a dialog once it has the keyboard.
    if (modal && modal != QApplication::activeWindow()) return;
    // With the queue empty, any modal window is one no step asked for.
    if (steps_.empty()) {
        if (modal) Dismiss(modal);
        return;
    }
    const Step& next = steps_.front();
    // Due rules: a Working step needs no modal window and its path on disk; a FileDialog step
    // needs a QFileDialog; a Box step needs any other modal window.
    const bool due = next.kind == Kind::Working ? !modal && testing_support::Exists(next.path)
                     : next.kind == Kind::FileDialog ? qobject_cast<QFileDialog*>(modal) != nullptr
                                                     : modal && !qobject_cast<QFileDialog*>(modal);
    // When the step is not due, a modal window that is up gets dismissed as unexpected; with no
    // modal window, the tick just waits.
    if (!due) {
        if (modal) Dismiss(modal);
        return;
    }
    // The step is copied before pop_front destroys the original. Its action may run a command
    // whose nested ticks pop further steps while it is still executing.
    const Step step = next;
    steps_.pop_front();
    step.act(modal);
}

// A command run from here blocks this tick; a timer of its own keeps the
// driver going inside it.
void ModalDriver::Nested(const std::function<void()>& action) {
    // The inner timer lives only as long as the action, so ticking stops with it and timer_ takes
    // over again afterwards.
    QTimer inner;
    connect(&inner, &QTimer::timeout, this, &ModalDriver::Tick);
    inner.start(0);
    action();
}

void ModalDriver::Dismiss(QWidget* modal) {
    // The note is the window's title, plus ": " and the message text when the window has one.
    // Escape then closes the window.
    const auto* text = modal->findChild<QLabel*>(QStringLiteral("MessageText"));
    unexpected.push_back(modal->windowTitle() + (text ? ": " + text->text() : QString()));
    QTest::keyClick(modal, Qt::Key_Escape);
}

}  // namespace window_tests
