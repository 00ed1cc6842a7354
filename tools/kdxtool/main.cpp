// kdxtool: reads, writes and prints exchange files without a screen.
#include "commands.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {
int usage()
{
    QTextStream err(stderr);
    err << "usage: kdxtool dump FILE.KDX\n"
           "       kdxtool make FILE.json OUT.KDX\n"
           "       kdxtool copy IN.KDX OUT.KDX\n"
           "       kdxtool pdf IN.KDX OUT.pdf\n";
    return 1;
}
} // namespace

int main(int argc, char **argv)
{
    // Printing needs fonts, hence a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString cmd = args.takeFirst();
    if (cmd == QLatin1String("dump"))
        return cmdDump(args);
    if (cmd == QLatin1String("make"))
        return cmdMake(args);
    if (cmd == QLatin1String("copy"))
        return cmdCopy(args);
    if (cmd == QLatin1String("pdf"))
        return cmdPdf(args);
    return usage();
}
