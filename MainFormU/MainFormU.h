// The main window: two buttons that start the decrypt and encrypt commands,
// and the open-file dialog both commands use. Its layout, captions and
// settings are in its form resource, MainFormU.form.
#pragma once

#include "platform/rtl/FileSystem.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm1 : public vcl::TForm {
public:
    TForm1();

    vcl::TOpenDialog* OpenDialog1 = nullptr;
    vcl::TGroupBox* GroupBox1 = nullptr;
    vcl::TButton* Button1 = nullptr;
    vcl::TGroupBox* GroupBox2 = nullptr;
    vcl::TButton* Button2 = nullptr;

    // The file system that the buttons' commands work on: the system's,
    // unless a test puts another in its place.
    rtl::FileSystem* Files = &rtl::SystemFileSystem();

    void Button1Click(vcl::TObject* Sender);
    void Button2Click(vcl::TObject* Sender);
};

extern TForm1* Form1;
