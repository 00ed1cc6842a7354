/*
 * Decides, from plain values and the file system alone, which typed keys a digit field takes, what
 * name a save uses and where the open dialog starts.
 */
#include "entryrules.h"

#include <QDir>
#include <QFileInfo>

bool DigitFilterAccepts(QChar key)
{
    const char16_t c = key.unicode();
    return (c >= u'0' && c <= u'9') || c == 8 || c == 10;
}

QString CompleteSaveName(const QString &chosen)
{
    if (chosen.toUpper().contains(QStringLiteral(".KDX")))
        return chosen;
    return chosen + QStringLiteral(".KDX");
}

QString OpenDialogFolder(const QString &configured, const QString &home)
{
    if (configured.isEmpty())
        return QString();
    if (QFileInfo(configured).isDir())
        return configured;
    QString last = configured;
    last.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (last.endsWith(QLatin1Char('/')))
        last.chop(1);
    last = last.mid(last.lastIndexOf(QLatin1Char('/')) + 1);
    if (last.isEmpty() || last.endsWith(QLatin1Char(':')) || home.isEmpty())
        return QString();
    const QString inHome = QDir(home).filePath(last);
    return QFileInfo(inHome).isDir() ? inHome : QString();
}
