// Forms and the application object: the application creates its forms, the
// first one becomes its main form, and closing the main form ends the
// application.
#pragma once

#include <QApplication>
#include <QFlags>
#include <QRect>
#include <QWidget>
#include <QMargins>
#include <memory>
#include <optional>
#include <vector>

#include "platform/vcl/Controls.h"

class QScrollArea;

namespace vcl {

enum TBorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4 };
Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
Q_DECLARE_OPERATORS_FOR_FLAGS(TBorderIcons)

// A top-level window laid out by its form resource. Coordinates in the
// resource are pixels at PixelsPerInch; on a screen of another density the
// font follows the density and the controls follow the font. The window
// scrolls its controls vertically when its client area is too short for
// them, never horizontally.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    // Settings of the form resource.
    void setBounds(const QRect& outer);  // left, top, outer width and height
    void setBorderIcons(TBorderIcons icons);
    void setPixelsPerInch(int pixelsPerInch) { pixelsPerInch_ = pixelsPerInch; }
    void setTextHeight(int textHeight) { textHeight_ = textHeight; }

protected:
    // To be called once the form resource has created the controls.
    void Loaded();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ScaleForDensity();
    void PlaceInScrollingClient();
    void FitOuterSize();
    void FocusFirstControl();

    QRect bounds_;
    int pixelsPerInch_ = 96;
    int textHeight_ = 13;
    QScrollArea* scroller_ = nullptr;
    std::optional<QMargins> fittedFrame_;  // the frame the size was fitted to
    bool shownOnce_ = false;
};

class TApplication {
public:
    // Starts the toolkit, unless something already has. The window takes no
    // command line, so nothing from outside reaches the toolkit but the
    // program's name.
    void Initialize();

    // Creates a form of class Form; the first form created is the main form.
    template <class Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>();
        reference = form.get();
        AddForm(std::move(form));
    }

    // Shows the main form and handles window events until the application
    // terminates, then destroys the forms and stops the toolkit.
    void Run();

    // Handles the window events that are waiting, then returns.
    void ProcessMessages();

    // Ends the application: the message loop stops once control is back in
    // it, whatever is still running finishes first.
    void Terminate();
    bool Terminated() const { return terminated_; }

    TForm* MainForm() const { return mainForm_; }

private:
    void AddForm(std::unique_ptr<TForm> form);
    void Finish();

    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> toolkit_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication Application;

}  // namespace vcl
