/*
 * Applies form settings to components and controls and keeps their ownership and layout. A
 * component owns the components inserted into it and finds them by name. A control also records
 * its parent and the controls placed on it, handed out in tab order. A setting a class does not
 * handle falls through to TComponent, which throws EFormError with the setting's line. MulDiv and
 * Scaled rescale bounds by a ratio.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <cmath>

namespace vcl {

TScreen Screen;

TComponent* TComponent::FindComponent(const std::string& name) const {
    // A linear search: when names repeat, the first inserted wins; nullptr when none matches.
    for (const auto& component : components_)
        if (component->Name == name) return component.get();
    return nullptr;
}

void TComponent::SetProperty(const TFormProperty& property) {
    throw EFormError(property.line, "no setting " + property.name + " here");
}

void TComponent::SetEvent(const TFormProperty& property, TNotifyEvent) {
    throw EFormError(property.line, "no event " + property.name + " here");
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
    components_.push_back(std::move(component));
}

// The last created first, so that no component outlives its parent.
void TComponent::DestroyComponents() {
    while (!components_.empty()) components_.pop_back();
}

int MulDiv(int number, int numerator, int denominator) {
    // Computes in double, so the product cannot overflow int, and rounds half away from zero:
    // MulDiv(5, 3, 2) is lround(7.5), which is 8.
    return static_cast<int>(std::lround(static_cast<double>(number) * numerator / denominator));
}

TBounds Scaled(const TBounds& bounds, int numerator, int denominator) {
    return {MulDiv(bounds.Left, numerator, denominator), MulDiv(bounds.Top, numerator, denominator),
            MulDiv(bounds.Width, numerator, denominator), MulDiv(bounds.Height, numerator, denominator)};
}

void TControl::SetParent(TControl* parent) {
    // `parent` must not be null. The control joins the end of its list.
    parent_ = parent;
    parent->controls_.push_back(this);
}

std::vector<TControl*> TControl::Controls() const {
    std::vector<TControl*> ordered = controls_;
    // A stable sort keeps insertion order among equal TabOrder values, and the stored list stays
    // unsorted.
    std::stable_sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->TabOrder < b->TabOrder; });
    return ordered;
}

void TControl::SetProperty(const TFormProperty& property) {
    const std::string& name = property.name;
    if (name == "Left") Bounds.Left = IntegerValue(property);
    else if (name == "Top") Bounds.Top = IntegerValue(property);
    else if (name == "Width") Bounds.Width = IntegerValue(property);
    else if (name == "Height") Bounds.Height = IntegerValue(property);
    else if (name == "TabOrder") TabOrder = IntegerValue(property);
    else if (name == "Caption") Caption = TextValue(property);
    else if (name == "Align") {
        const std::string& align = NameValue(property);
        if (align == "alTop") Align = alTop;
        else if (align == "alNone") Align = alNone;
        else throw EFormError(property.line, "no alignment " + align);
    } else {
        TComponent::SetProperty(property);
    }
}

void TControl::SetNative(std::unique_ptr<TNativeControl> native) { native_ = std::move(native); }

// The cursor is saved before the change, so the destructor can restore it.
TNormalCursorScope::TNormalCursorScope() : saved_(Screen.Cursor()) { Screen.SetCursor(TCursor::crDefault); }

TNormalCursorScope::~TNormalCursorScope() { Screen.SetCursor(saved_); }

}  // namespace vcl
