// kdx-intake: the agency's intake desk. Its command line is the launcher's eight positional parameters;
// parameter 4 names the clerk whose rights the user table holds.
#include "fmintake.h"

#include <app/report/applyprint.h>
#include <frame/launcher.h>
#include <gui/application.h>
#include <gui/fonts.h>
#include <gui/helpers.h>

#include <memory>

int main(int argc, char **argv)
{
    LoadDefaultIme();
    RegisterLauncherMessages();

    TApplication app(argc, argv);
    InstallFontSubstitutions();

    std::unique_ptr<TfmIntake> fmIntake = TfmBase::CreateMainForm<TfmIntake>();
    if (!fmIntake)
        return 1;
    TApplyPrinter reports;
    fmIntake->SetApplyPrinter(&reports);
    fmIntake->show();
    const int rc = app.exec();
    fmIntake.reset();
    return rc;
}
