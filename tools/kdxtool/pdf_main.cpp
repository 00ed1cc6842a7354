// kdxtool-pdf: the printing half of kdxtool (kdxtool pdf IN.KDX OUT.pdf runs it), apart so that the file
// commands never load the GUI library.
#include "commands.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    // Printing needs fonts, hence a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return cmdPdf(app.arguments().mid(1));
}
