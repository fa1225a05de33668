// What every control shares: the root object type, how a control is aligned
// in its parent, and the screen's cursor.
#pragma once

#include <QObject>

namespace vcl {

using TObject = QObject;

// alNone keeps the designed place; alTop stacks the control under those
// aligned before it, at the full width of the parent's client area.
enum TAlign { alNone, alTop };

enum class TCursor { crDefault, crHourGlass, crAppStart };

// The cursor shown over every window of the application.
class TScreen {
public:
    TCursor Cursor() const { return cursor_; }
    // crDefault gives every control its own cursor back.
    void SetCursor(TCursor cursor);

private:
    TCursor cursor_ = TCursor::crDefault;
};

extern TScreen Screen;

// Shows the normal cursor for as long as it lives, e.g. over a modal dialog
// opened while the screen shows a wait cursor.
class TNormalCursorScope {
public:
    TNormalCursorScope();
    ~TNormalCursorScope();
    TNormalCursorScope(const TNormalCursorScope&) = delete;
    TNormalCursorScope& operator=(const TNormalCursorScope&) = delete;

private:
    const TCursor saved_;
};

}  // namespace vcl
