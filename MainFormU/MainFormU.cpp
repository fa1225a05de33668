/*
 * Builds the main window from its compiled form resource, binding the named controls and click
 * handlers. Each click starts its command through window operations made for that click alone.
 */
#include "MainFormU/MainFormU.h"

#include <string_view>

#include "MainFormU/FormOperations.h"
#include "commands/CommandFrame.h"

extern const std::string_view kMainFormUResource;  // MainFormU.form, compiled in by the build

TForm1* Form1 = nullptr;

TForm1::TForm1() {
    ReadForm(kMainFormUResource,
             {vcl::Published("OpenDialog1", OpenDialog1), vcl::Published("GroupBox1", GroupBox1),
              vcl::Published("Button1", Button1), vcl::Published("GroupBox2", GroupBox2),
              vcl::Published("Button2", Button2)},
             {{"Button1Click", [this](vcl::TObject* Sender) { Button1Click(Sender); }},
              {"Button2Click", [this](vcl::TObject* Sender) { Button2Click(Sender); }}});
}

void TForm1::Button1Click(vcl::TObject*) {
    // The operations end with this click, and their destructor restores the cursor even if the
    // command shows no text.
    TFormOperations window(*OpenDialog1, vcl::TCursor::crAppStart);
    commands::RunCommand(commands::DecryptCommand(), *Files, window);
}

void TForm1::Button2Click(vcl::TObject*) {
    TFormOperations window(*OpenDialog1, vcl::TCursor::crHourGlass);
    commands::RunCommand(commands::EncryptCommand(), *Files, window);
}
