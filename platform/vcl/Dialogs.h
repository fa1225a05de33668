// The open-file dialog and the message box.
#pragma once

#include <QFlags>
#include <QObject>
#include <QString>
#include <initializer_list>

#include "platform/vcl/Controls.h"

namespace vcl {

// ofHideReadOnly: no "open as read-only" check box (this dialog never has
// one); ofEnableSizing: the user may resize the dialog.
enum TOpenOption { ofHideReadOnly = 0x1, ofEnableSizing = 0x2 };
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenOptions)

// A modal dialog that asks for one file. It lists all files, returns a typed
// name whether or not such a file exists, and keeps the last confirmed path
// to offer it, in its folder, the next time.
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDialog(QObject* owner = nullptr);

    QString Title;
    QString FileName;  // the full path of the last confirmed file
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

    // True when the user confirmed a file, which is then in FileName; false
    // when the user cancelled (FileName is left as it was) or when the
    // application is terminating.
    bool Execute();
};

enum class TMsgDlgType { mtInformation, mtError };
enum class TMsgDlgBtn { mbOK };
using TMsgDlgButtons = std::initializer_list<TMsgDlgBtn>;
enum class TModalResult { mrNone, mrOk };

inline constexpr TMsgDlgType mtInformation = TMsgDlgType::mtInformation;
inline constexpr TMsgDlgType mtError = TMsgDlgType::mtError;
inline constexpr TMsgDlgBtn mbOK = TMsgDlgBtn::mbOK;

// A modal box centred on the screen with `text`, wrapped at half the
// screen's width, under the caption and icon of `type`. Its OK button is
// both the default and the cancel button. Returns once the user has closed
// it, or at once, showing nothing, when the application is terminating.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);

}  // namespace vcl
