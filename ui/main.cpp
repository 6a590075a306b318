#include "capture/MidiIn.h"
#include "ui/Application.h"
#include "ui/Main.h"

int main(int argc, char** argv)
{
    Application application(argc, argv);
    try {
        CreateForms();
        frmMain->show();
        application.exec();
    } catch (...) {
        Application::ShowException(std::current_exception());
    }
    // Whatever ended the loop, no callback may run into the program's end.
    if (MidiInIsOpen())
        CloseMidiIn();
    DestroyForms();
    return 0;
}
