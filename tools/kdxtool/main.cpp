// kdxtool: reads, writes and prints exchange files without a screen, and takes them into the intake's database.
#include "commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

namespace {
int usage()
{
    QTextStream err(stderr);
    err << "usage: kdxtool dump FILE.KDX\n"
           "       kdxtool make FILE.json OUT.KDX\n"
           "       kdxtool copy IN.KDX OUT.KDX\n"
           "       kdxtool pdf IN.KDX OUT.pdf\n"
           "       kdxtool import [--test] FILE.KDX...\n"
           "       kdxtool export [--test] NUMBER OUT.KDX\n"
           "       kdxtool find [--test] KEY=TEXT...\n";
    return 1;
}
} // namespace

// Printing needs fonts and the GUI library; the file commands stand on the Core library alone, so the
// printing is a program of its own beside this one, run with the same arguments and output streams.
int runPdf(const QStringList &args)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kdxtool-pdf"));
    if (!QFileInfo(program).isExecutable()) {
        QTextStream(stderr) << "kdxtool: " << program << " is missing\n";
        return 1;
    }
    QProcess pdf;
    pdf.setProcessChannelMode(QProcess::ForwardedChannels);
    pdf.setInputChannelMode(QProcess::ForwardedInputChannel);
    pdf.start(program, args);
    if (!pdf.waitForFinished(-1) || pdf.exitStatus() != QProcess::NormalExit) {
        QTextStream(stderr) << "kdxtool: " << program << " failed\n";
        return 1;
    }
    return pdf.exitCode();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
        return runPdf(args);
    if (cmd == QLatin1String("import"))
        return cmdImport(args);
    if (cmd == QLatin1String("export"))
        return cmdExport(args);
    if (cmd == QLatin1String("find"))
        return cmdFind(args);
    return usage();
}
