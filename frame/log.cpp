/*
 * Builds log entries as text and appends them in Big5 to one file, whose path is worked out anew
 * on each call. The file is opened and closed within a single write or trim, so the log folder is
 * the only state kept here. An error reaching AppException is turned into an entry, logged and
 * then displayed. Exceptions raised while writing, trimming or handling an error are swallowed.
 */
#include "log.h"

#include "big5.h"
#include "exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>

namespace {

QString gLogFolder;

QString withSeparator(QString folder)
{
    folder = QDir::toNativeSeparators(folder);
    // Empty text must stay empty and not become a bare separator, because LogFolder takes an empty
    // gLogFolder to mean that no folder was set.
    if (!folder.isEmpty() && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QString programFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString quoted(const QString &label, const QString &value)
{
    return label + QStringLiteral(": \"") + value + QLatin1Char('"');
}

// Components carry names (or are widgets or the application); a plain helper object counts as none.
bool isComponent(const QObject *o)
{
    return o->isWidgetType() || qobject_cast<const QCoreApplication *>(o) || !o->objectName().isEmpty();
}

} // namespace

QString LogFolder()
{
    if (!gLogFolder.isEmpty())
        return gLogFolder;
    return withSeparator(QCoreApplication::applicationDirPath());
}

void SetLogFolder(const QString &Folder)
{
    gLogFolder = withSeparator(Folder);
}

QString LogFileName()
{
    return LogFolder() + QStringLiteral("Action.Log");
}

QString LogLine(const QString &Text, const QDateTime &At)
{
    return At.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss ")) + programFileName() + QStringLiteral(" - ") + Text;
}

QString StartEntry(const QString &ProgramPath, const QStringList &Arguments)
{
    QString list = QDir::toNativeSeparators(ProgramPath) + QLatin1Char(' ');
    // Index 1 is parameter 2, whose value is masked: arguments a, b, c are listed as "a *** c "
    // after the path.
    for (qsizetype i = 0; i < Arguments.size(); ++i)
        list += (i == 1 ? QStringLiteral("***") : Arguments.at(i)) + QLatin1Char(' ');
    return QStringLiteral("動作: 程式執行 (ParamStr: ") + list + QLatin1Char(')');
}

QString StartEntry(const QStringList &Arguments)
{
    return StartEntry(QCoreApplication::applicationFilePath(), Arguments);
}

QString EndEntry()
{
    return QStringLiteral("動作: 程式結束");
}

QString ErrorEntry(const QObject *Sender, const std::exception &E)
{
    QStringList items;
    // A null Sender still gives this item, with empty text, while the SenderName item is left out.
    items << quoted(QStringLiteral("SenderClassName"),
                    Sender ? QString::fromLatin1(Sender->metaObject()->className()) : QString());
    if (Sender && isComponent(Sender))
        items << quoted(QStringLiteral("SenderName"), Sender->objectName());
    items << quoted(QStringLiteral("ExceptionClassName"), ExceptionClassName(E))
          << quoted(QStringLiteral("Message"), ExceptionMessage(E));
    return QStringLiteral("錯誤: 程式執行錯誤 (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void WriteLog(const QString &Text)
{
    try {
        // Encoding comes before the open, so if it raises, the file has not been touched.
        const QByteArray line = Big5::encode(LogLine(Text, QDateTime::currentDateTime())) + "\r\n";
        QFile file(LogFileName());
        // Unbuffered: the whole line goes out in one append, so programs sharing the file interleave whole lines.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        file.write(line);
        file.close();
    } catch (...) {
    }
}

void TrimLog()
{
    try {
        const QString name = LogFileName();
        QFile file(name);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return;
        const QByteArray all = file.readAll();
        file.close();

        // Lines as the platform's string list reads them: CR LF, LF or CR each end one.
        QList<QByteArrayView> lines;
        // Marks the first byte of the current line. For "a\r\nb" the CR at 1 closes "a", the LF is
        // skipped, start becomes 3 and "b" is added after the loop. Scanning single bytes works
        // because the second byte of a Big5 character is never CR or LF.
        qsizetype start = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const char c = all.at(i);
            if (c != '\r' && c != '\n')
                continue;
            // The views point into all, which must stay unchanged until kept is built.
            lines << QByteArrayView(all.constData() + start, i - start);
            if (c == '\r' && i + 1 < all.size() && all.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        if (start < all.size())
            lines << QByteArrayView(all.constData() + start, all.size() - start);
        if (lines.size() <= kLogMaxLines)
            return;
        if (!QFileInfo(name).isWritable())
            return;

        QByteArray kept;
        kept.reserve(all.size());
        // With 3005 lines the copy starts at index 5, dropping the five oldest.
        for (qsizetype i = lines.size() - kLogMaxLines; i < lines.size(); ++i)
            kept.append(lines.at(i)).append("\r\n");

        QSaveFile out(name);
        // Where the folder takes no new file (the log alone writable), the log is rewritten in place: a cut
        // that fails half way then loses lines, but a log that is never cut grows without end.
        out.setDirectWriteFallback(true);
        if (!out.open(QIODevice::WriteOnly))
            return;
        if (out.write(kept) != kept.size()) {
            out.cancelWriting();
            return;
        }
        out.commit();
    } catch (...) {
    }
}

void AppException(QObject *Sender, const std::exception &E)
{
    // EAbort and types derived from it are neither logged nor shown.
    if (dynamic_cast<const EAbort *>(&E))
        return;
    try {
        // Logging comes first, so the entry has been handed to the log even if the display raises.
        WriteLog(ErrorEntry(Sender, E));
        ShowErrorDisplay(Sender, E);
    } catch (...) {
    }
}

void InstallAppException()
{
    SetErrorHandler(AppException);
}
