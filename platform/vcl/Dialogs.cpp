/*
 * Reads the open dialog's Options from a form resource, builds the dialog's error text, and picks
 * a message box's caption.
 */
#include "platform/vcl/Dialogs.h"

namespace vcl {

void TOpenDialog::SetProperty(const TFormProperty& property) {
    if (property.name != "Options") return TComponent::SetProperty(property);
    // The resource's set replaces the defaults, so Options = [] clears both options.
    Options = 0;
    for (const std::string& option : SetValue(property)) {
        if (option == "ofHideReadOnly") Options |= ofHideReadOnly;
        else if (option == "ofEnableSizing") Options |= ofEnableSizing;
        else throw EFormError(property.line, "no option " + option);
    }
}

EOpenDialogError::EOpenDialogError(unsigned long code)
    : std::runtime_error("The file dialog failed with error " + std::to_string(code)) {}

const char* CaptionOf(TMsgDlgType type) { return type == TMsgDlgType::mtError ? "Error" : "Information"; }

}  // namespace vcl
