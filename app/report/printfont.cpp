/*
 * Adds one process-wide entry to Qt's font substitution table.
 */
#include "printfont.h"

#include <QFont>

void InstallPrintFont()
{
    QFont::insertSubstitution(PrintFontFamily(), QStringLiteral("AR PL UKai TW"));
}
