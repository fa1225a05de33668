// What every component shares: ownership, the settings a form resource
// gives a control, how a control is aligned in its parent, and the screen's
// cursor. Each system draws a control through its own TNativeControl.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/FormReader.h"

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Owns the components created with it as their owner, and destroys them
// with itself.
class TComponent : public TObject {
public:
    TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string Name;

    // The owned component called `name`, or nullptr.
    TComponent* FindComponent(const std::string& name) const;

    // A setting of the form resource; EFormError for one this class lacks.
    virtual void SetProperty(const TFormProperty& property);
    // An event of the form resource, e.g. OnClick; EFormError when absent.
    virtual void SetEvent(const TFormProperty& property, TNotifyEvent handler);

protected:
    void InsertComponent(std::unique_ptr<TComponent> component);
    void DestroyComponents();

private:
    std::vector<std::unique_ptr<TComponent>> components_;
};

// alNone keeps the designed place; alTop stacks the control under those
// aligned before it, at the full width of the parent's client area.
enum TAlign { alNone, alTop };

// A place in pixels: left and top in the parent's client area (for a form,
// on the screen), width and height.
struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TBounds&) const = default;
};

// `number` × `numerator` / `denominator`, rounded half away from zero.
int MulDiv(int number, int numerator, int denominator);
TBounds Scaled(const TBounds& bounds, int numerator, int denominator);

// The system's window behind a control; each system derives its own.
class TNativeControl {
public:
    virtual ~TNativeControl() = default;
};

// A control that has a window of its own.
class TControl : public TComponent {
public:
    TControl* Parent() const { return parent_; }
    void SetParent(TControl* parent);
    // The child controls in tab order.
    std::vector<TControl*> Controls() const;

    // As designed, at the form's PixelsPerInch.
    TBounds Bounds;
    TAlign Align = alNone;
    int TabOrder = 0;
    std::string Caption;

    void SetProperty(const TFormProperty& property) override;

    // Present once the form has made its window.
    TNativeControl* Native() const { return native_.get(); }
    void SetNative(std::unique_ptr<TNativeControl> native);

private:
    TControl* parent_ = nullptr;
    std::vector<TControl*> controls_;
    std::unique_ptr<TNativeControl> native_;
};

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
