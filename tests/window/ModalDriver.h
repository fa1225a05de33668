// Plays the user's part while a command runs inside a click: answers the
// file dialog, reads and closes message boxes, and acts on the window while
// a command works. Steps run in order, each once it is due; a modal window
// that no step expects is noted and closed, so a test fails instead of
// hanging.
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace window_tests {

struct SeenDialog {
    QString title;
    QString folder;     // the folder it opened in
    QString offered;    // the file name it offered
    QRect geometry;     // with its frame
    bool normalCursor;  // no wait cursor over it
};

struct SeenBox {
    QString caption;
    QString text;
    QString accessibleText;  // the box's static texts as a screen reader finds them, a line each
    bool errorIcon;
    bool informationIcon;
    QRect geometry;
    QRect okGeometry;  // on the screen
    int textWidth;
    int textHeight;
    bool textScrolls;  // a scroll bar shows beside the text
    int buttons;
    bool okIsDefault;
    bool normalCursor;
};

class ModalDriver : public QObject {
public:
    ModalDriver();

    // The next file dialog: the name typed into it, then Enter.
    void Choose(const QString& typedName);
    // The next file dialog: `typedName` typed (when given), then Esc.
    void Cancel(const QString& typedName = {});
    // The next message box: noted, then closed with `key`.
    void CloseBox(int key = Qt::Key_Return);
    // Once `path` exists and no modal window is open, i.e. while the command
    // that creates it works: `action`, which may itself run a command.
    void WhileWorking(const std::string& path, std::function<void()> action);

    bool Finished() const { return steps_.empty(); }
    std::vector<SeenDialog> dialogs;
    std::vector<SeenBox> boxes;
    QStringList unexpected;

private:
    enum class Kind { FileDialog, Box, Working };
    struct Step {
        Kind kind;
        std::function<void(QWidget*)> act;
        std::string path;
    };

    void Tick();
    void Nested(const std::function<void()>& action);
    void Dismiss(QWidget* modal);
    void Answer(QFileDialog& dialog, const QString& typedName, int key);

    std::deque<Step> steps_;
    QTimer timer_;  // a timer is not fired again while its own handler runs
};

}  // namespace window_tests
