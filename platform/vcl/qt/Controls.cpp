/*
 * Shows the screen's cursor through Qt's application override cursor, with each non-default cursor
 * mapped to a Qt shape.
 */
#include <QApplication>
#include <QCursor>

#include "platform/vcl/Controls.h"

namespace vcl {
namespace {

Qt::CursorShape ShapeOf(TCursor cursor) {
    return cursor == TCursor::crAppStart ? Qt::BusyCursor : Qt::WaitCursor;
}

}  // namespace

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == cursor_) return;
    // At most one override is pushed from here, so the previous one is popped before a new one is
    // pushed.
    if (cursor_ != TCursor::crDefault) QApplication::restoreOverrideCursor();
    cursor_ = cursor;
    if (cursor_ != TCursor::crDefault) QApplication::setOverrideCursor(QCursor(ShapeOf(cursor_)));
}

}  // namespace vcl
