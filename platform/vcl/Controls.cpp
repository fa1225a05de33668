#include "platform/vcl/Controls.h"

#include <QApplication>
#include <QCursor>

namespace vcl {

TScreen Screen;

namespace {

Qt::CursorShape ShapeOf(TCursor cursor) {
    return cursor == TCursor::crAppStart ? Qt::BusyCursor : Qt::WaitCursor;
}

}  // namespace

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == cursor_) return;
    if (cursor_ != TCursor::crDefault) QApplication::restoreOverrideCursor();
    cursor_ = cursor;
    if (cursor_ != TCursor::crDefault) QApplication::setOverrideCursor(QCursor(ShapeOf(cursor_)));
}

TNormalCursorScope::TNormalCursorScope() : saved_(Screen.Cursor()) { Screen.SetCursor(TCursor::crDefault); }

TNormalCursorScope::~TNormalCursorScope() { Screen.SetCursor(saved_); }

}  // namespace vcl
