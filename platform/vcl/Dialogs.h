// The open-file dialog and the message box.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "platform/vcl/Controls.h"

namespace vcl {

// ofHideReadOnly: no "open as read-only" check box; ofEnableSizing: the user
// may resize the dialog.
enum TOpenOption : unsigned { ofHideReadOnly = 0x1, ofEnableSizing = 0x2 };
using TOpenOptions = unsigned;

// A modal dialog that asks for one file, placed centred across the free area
// of the active window's monitor with a third of the spare height above it.
// It lists all files, returns a typed name whether or not such a file
// exists, and keeps the last confirmed path to offer it, in its folder, the
// next time. It takes any path the system accepts, and leaves the process's
// current folder where it was.
class TOpenDialog : public TComponent {
public:
    std::string Title;     // UTF-8
    std::string FileName;  // the full path of the last confirmed file, as the system names files
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

    // True when the user confirmed a file, which is then in FileName; false
    // when the user cancelled (FileName is left as it was) or when the
    // application is terminating. Raises EOpenDialogError when the dialog
    // itself fails.
    bool Execute();

    void SetProperty(const TFormProperty& property) override;
};

// The system's dialog failed; `what` names the system's error code.
class EOpenDialogError : public std::runtime_error {
public:
    explicit EOpenDialogError(unsigned long code);
};

enum class TMsgDlgType { mtInformation, mtError };
enum class TMsgDlgBtn { mbOK };
using TMsgDlgButtons = std::initializer_list<TMsgDlgBtn>;
enum class TModalResult { mrNone, mrOk };

inline constexpr TMsgDlgType mtInformation = TMsgDlgType::mtInformation;
inline constexpr TMsgDlgType mtError = TMsgDlgType::mtError;
inline constexpr TMsgDlgBtn mbOK = TMsgDlgBtn::mbOK;

// A modal box centred on the active window's screen with `text` (UTF-8),
// wrapped at half the screen's width, under the caption and icon of `type`:
// "Information" or "Error". Its OK button is both the default and the
// cancel button. Returns once the user has closed it, or at once, showing
// nothing, when the application is terminating.
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);

// The caption of a box of `type`.
const char* CaptionOf(TMsgDlgType type);

}  // namespace vcl
