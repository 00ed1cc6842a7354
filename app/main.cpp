// kdx5172: the application entry program. Its command line is the launcher's eight positional parameters.
#include <app/entry/fmbase1.h>
#include <app/report/applyprint.h>
#include <frame/launcher.h>
#include <gui/application.h>
#include <gui/fonts.h>
#include <gui/helpers.h>

#include <memory>

int main(int argc, char **argv)
{
    // Before any window: the default input method and the launcher's two messages.
    LoadDefaultIme();
    RegisterLauncherMessages();

    TApplication app(argc, argv);
    InstallFontSubstitutions();

    // The entry window is the main window: closing it ends the program. Without it there is nothing to run.
    std::unique_ptr<TfmBase1> fmBase1 = TfmBase::CreateMainForm<TfmBase1>();
    if (!fmBase1)
        return 1;
    // The three reports (KDX5172_R01, KDX5172_R03, KDX5172_R02) live until the end.
    TApplyPrinter reports;
    fmBase1->SetApplyPrinter(&reports);
    fmBase1->show();
    const int rc = app.exec();
    fmBase1.reset();
    return rc;
}
