#include "MainFormU/MainFormU.h"

#include "MainFormU/FormWindow.h"
#include "commands/CommandFrame.h"
#include "ui_MainFormU.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : vcl::TForm(parent), OpenDialog1(new vcl::TOpenDialog(this)) {
    Ui::TForm1 resource;
    resource.setupUi(this);
    GroupBox1 = resource.GroupBox1;
    Button1 = resource.Button1;
    GroupBox2 = resource.GroupBox2;
    Button2 = resource.Button2;
    Loaded();
}

void TForm1::Button1Click(vcl::TObject*) {
    TFormWindow window(*OpenDialog1, vcl::TCursor::crAppStart);
    commands::RunCommand(commands::DecryptCommand(), window);
}

void TForm1::Button2Click(vcl::TObject*) {
    TFormWindow window(*OpenDialog1, vcl::TCursor::crHourGlass);
    commands::RunCommand(commands::EncryptCommand(), window);
}
