/*
 * Starts the toolkit, creates the main form and runs its event loop.
 */
#include "MainFormU/MainFormU.h"

int main() {
    vcl::Application.Initialize();
    vcl::Application.CreateForm(Form1);
    vcl::Application.Run();
}
