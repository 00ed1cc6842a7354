// kdxtool pdf: prints an exchange file without a screen, the same pages the print preview shows.
#include "commands.h"

#include <app/record/applyfile.h>
#include <app/report/applyprint.h>
#include <app/report/printfont.h>
#include <frame/exceptions.h>

#include <QTextStream>

int cmdPdf(const QStringList &args)
{
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: kdxtool pdf IN.KDX OUT.pdf\n";
        return 1;
    }
    InstallPrintFont();
    TApplyRecord application;
    const TLoadResult loaded = LoadApplyFile(args.at(0), application);
    if (loaded.Outcome == loRefused) {
        err << args.at(0) << ": " << VersionMismatchMessage() << '\n';
        return 2;
    }
    if (loaded.Outcome == loStopped)   // the window would print what was read, and so do we
        err << args.at(0) << ": " << loaded.StoppedKey << " unusable, the rest left empty\n";
    try {
        TApplyPrinter printer;
        const int pages = printer.SaveApplicationPdf(application, args.at(1));
        QTextStream(stdout) << args.at(1) << ": " << pages << " pages\n";
    } catch (const std::exception &e) {
        err << ExceptionMessage(e) << '\n';
        return 1;
    }
    return 0;
}
