// Forms and the application object: the application creates its forms, the
// first one becomes its main form, and closing the main form ends the
// application.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/Controls.h"

namespace vcl {

enum TBorderIcon : unsigned { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4 };
using TBorderIcons = unsigned;

// The one colour of each kind that forms use: the face of buttons for the
// background, the system's window text for the font.
enum class TColor { clBtnFace, clWindowText };

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;  // negative: the height of the characters in pixels at the form's PixelsPerInch
    TColor Color = TColor::clWindowText;
    int Charset = 1;  // the system's default character set
};

// A field of a form that the form resource fills with the component of the
// same name.
struct TPublishedField {
    std::string_view name;
    std::function<bool(TComponent*)> assign;  // false when the component is of another class
};

template <class Component>
TPublishedField Published(std::string_view name, Component*& field) {
    return {name, [&field](TComponent* component) { return (field = dynamic_cast<Component*>(component)); }};
}

// A handler of a form that the form resource names for an event.
struct TPublishedMethod {
    std::string_view name;
    TNotifyEvent handler;
};

// A top-level window laid out by its form resource. Coordinates in the
// resource are pixels at PixelsPerInch, the form's own outer ones included;
// on a screen of another density the font follows the density, the controls
// follow the height of the font's text, and the window keeps its outer
// size. The window scrolls its controls vertically when its client area is
// too short for them, never horizontally.
class TForm : public TControl {
public:
    TForm() = default;
    ~TForm() override;

    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TColor Color = TColor::clBtnFace;
    TFont Font;
    int PixelsPerInch = 96;
    int TextHeight = 13;

    void Show();

    // The top-aligned controls in the order they stack: by their designed
    // tops, those of equal tops in tab order.
    std::vector<TControl*> TopAlignedControls() const;

    // The height of text that the controls are scaled by, where the form's
    // font at `pixelsPerInch` has text `fontTextHeight` high: the designed
    // TextHeight at the designed density, so that the form keeps its exact
    // design there, and the font's own elsewhere.
    int ScalingTextHeight(int pixelsPerInch, int fontTextHeight) const;

    void SetProperty(const TFormProperty& property) override;

protected:
    // Creates the components that `resource` describes, fills `fields`,
    // connects the events to `methods`, and makes the window. EFormError
    // when the resource asks for a class, setting, field or handler that is
    // not there.
    void ReadForm(std::string_view resource, std::initializer_list<TPublishedField> fields,
                  std::initializer_list<TPublishedMethod> methods);

private:
    void ReadComponents(const TFormObject& object, TControl& parent, std::initializer_list<TPublishedMethod> methods);
    void ReadSettings(const TFormObject& object, TComponent& component,
                      std::initializer_list<TPublishedMethod> methods);
    void CreateNativeWindow();  // each system's own
};

struct TNativeApplication;  // each system's own

class TApplication {
public:
    TApplication();
    ~TApplication();

    // Starts the toolkit; the window takes no command line.
    void Initialize();

    // Creates a form of class Form; the first form created is the main form.
    template <class Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>();
        reference = form.get();
        AddForm(std::move(form));
    }

    // Shows the main form as the launcher asked and handles window events
    // until the application terminates, then destroys the forms and stops
    // the toolkit.
    void Run();

    // Handles the window events that are waiting, then returns.
    void ProcessMessages();

    // Ends the application: the message loop stops once control is back in
    // it, whatever is still running finishes first.
    void Terminate();
    bool Terminated() const { return terminated_; }

    TForm* MainForm() const { return mainForm_; }
    TNativeApplication& Native() const { return *native_; }

private:
    void AddForm(std::unique_ptr<TForm> form);
    void Finish();

    std::unique_ptr<TNativeApplication> native_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication Application;

}  // namespace vcl
