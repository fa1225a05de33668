#include "filemanager/FileManagerFrontEnd.h"
#include "platform/rtl/ProgramArguments.h"
#include "platform/vcl/Forms.h"

int main(int argc, char* argv[]) {
    vcl::Application.Initialize();
    const int status = filemanager::RunFrontEnd(rtl::ProgramArguments(argc, argv), rtl::SystemFileSystem());
    // With no form to show, this only stops the toolkit.
    vcl::Application.Run();
    return status;
}
