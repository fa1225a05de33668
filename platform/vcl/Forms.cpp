/*
 * Builds a form from its resource and keeps the application's forms. ReadForm parses the resource,
 * applies the form's own settings, and creates each nested component with the form as its owner
 * and its enclosing control as its parent. It then binds the published fields by name and only
 * then makes the native window. Settings named On… are matched against the published methods; all
 * others go to the component's SetProperty, where each class takes the names it knows and passes
 * the rest to its base.
 */
#include "platform/vcl/Forms.h"

#include <algorithm>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

TApplication Application;

namespace {

// Only these three classes can be created from a resource; any other class name is an error at its
// line.
std::unique_ptr<TComponent> NewComponent(const TFormObject& object) {
    if (object.className == "TGroupBox") return std::make_unique<TGroupBox>();
    if (object.className == "TButton") return std::make_unique<TButton>();
    if (object.className == "TOpenDialog") return std::make_unique<TOpenDialog>();
    throw EFormError(object.line, "no class " + object.className);
}

// Each colour property accepts only the one colour given in `only`, so Color = clWindowText is
// refused.
TColor ColorNamed(const TFormProperty& property, TColor only) {
    const std::string& name = NameValue(property);
    if ((only == TColor::clBtnFace && name == "clBtnFace") || (only == TColor::clWindowText && name == "clWindowText"))
        return only;
    throw EFormError(property.line, "no colour " + name + " for " + property.name);
}

TBorderIcons BorderIconsNamed(const TFormProperty& property) {
    TBorderIcons icons = 0;
    for (const std::string& icon : SetValue(property)) {
        if (icon == "biSystemMenu") icons |= biSystemMenu;
        else if (icon == "biMinimize") icons |= biMinimize;
        else if (icon == "biMaximize") icons |= biMaximize;
        else throw EFormError(property.line, "no border icon " + icon);
    }
    return icons;
}

}  // namespace

TForm::~TForm() { DestroyComponents(); }

std::vector<TControl*> TForm::TopAlignedControls() const {
    std::vector<TControl*> aligned;
    for (TControl* control : Controls())
        if (control->Align == alTop) aligned.push_back(control);
    // stable_sort keeps controls of equal tops in the order Controls() returns them.
    std::stable_sort(aligned.begin(), aligned.end(), [](auto* a, auto* b) { return a->Bounds.Top < b->Bounds.Top; });
    return aligned;
}

int TForm::ScalingTextHeight(int pixelsPerInch, int fontTextHeight) const {
    // With PixelsPerInch 96 and TextHeight 13, a screen at 96 gives 13, and a screen at 120 whose
    // font is 16 high gives 16.
    return pixelsPerInch == PixelsPerInch ? TextHeight : fontTextHeight;
}

void TForm::SetProperty(const TFormProperty& property) {
    const std::string& name = property.name;
    if (name == "BorderIcons") BorderIcons = BorderIconsNamed(property);
    else if (name == "Color") Color = ColorNamed(property, TColor::clBtnFace);
    else if (name == "Font.Name") Font.Name = TextValue(property);
    else if (name == "Font.Height") {
        Font.Height = IntegerValue(property);
        // The stored value must be negative: -11 passes, while 0 or 11 is refused.
        if (Font.Height >= 0) throw EFormError(property.line, "Font.Height is the negative height of the characters");
    } else if (name == "Font.Color") Font.Color = ColorNamed(property, TColor::clWindowText);
    else if (name == "Font.Charset") {
        // The charset is only checked, never stored; Font.Charset keeps its default.
        if (NameValue(property) != "DEFAULT_CHARSET") throw EFormError(property.line, "only DEFAULT_CHARSET");
    } else if (name == "Font.Style") {
        if (!SetValue(property).empty()) throw EFormError(property.line, "only the plain style, []");
    } else if (name == "PixelsPerInch") PixelsPerInch = IntegerValue(property);
    else if (name == "TextHeight") TextHeight = IntegerValue(property);
    else TControl::SetProperty(property);
}

void TForm::ReadForm(std::string_view resource, std::initializer_list<TPublishedField> fields,
                     std::initializer_list<TPublishedMethod> methods) {
    const TFormObject form = ReadFormResource(resource);
    Name = form.name;
    ReadSettings(form, *this, methods);
    ReadComponents(form, *this, methods);
    for (const TPublishedField& field : fields) {
        // The form owns every component, however deeply nested, so one lookup on the form finds
        // any of them.
        TComponent* component = FindComponent(std::string(field.name));
        // A wrong class makes `assign` return false and leaves the field null.
        if (!component || !field.assign(component))
            throw EFormError(form.line, "no component " + std::string(field.name) + " of its field's class");
    }
    // The window is made last, once every setting, child and field is in place.
    CreateNativeWindow();
}

void TForm::ReadComponents(const TFormObject& object, TControl& parent,
                           std::initializer_list<TPublishedMethod> methods) {
    for (const TFormObject& child : object.children) {
        std::unique_ptr<TComponent> created = NewComponent(child);
        TComponent& component = *created;
        // The component is handed to the form before its settings are read, so one that fails them
        // is still owned and destroyed with the form.
        InsertComponent(std::move(created));
        component.Name = child.name;
        ReadSettings(child, component, methods);
        // Only controls get a parent and children; a component such as TOpenDialog that holds
        // objects is refused.
        if (auto* control = dynamic_cast<TControl*>(&component)) {
            control->SetParent(&parent);
            ReadComponents(child, *control, methods);
        } else if (!child.children.empty()) {
            throw EFormError(child.line, child.name + " holds no components");
        }
    }
}

void TForm::ReadSettings(const TFormObject& object, TComponent& component,
                         std::initializer_list<TPublishedMethod> methods) {
    for (const TFormProperty& property : object.properties) {
        if (!property.name.starts_with("On")) {
            component.SetProperty(property);
            continue;
        }
        // A handler is written as a bare name; the component's SetEvent then decides whether it
        // has that event.
        const std::string& handler = NameValue(property);
        const auto method = std::find_if(methods.begin(), methods.end(),
                                         [&handler](const TPublishedMethod& m) { return m.name == handler; });
        if (method == methods.end()) throw EFormError(property.line, "no handler " + handler);
        component.SetEvent(property, method->handler);
    }
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    // The first form added becomes the main form and stays so.
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

}  // namespace vcl
