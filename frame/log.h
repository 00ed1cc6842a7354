#pragma once
// The activity and error log "Action.Log" beside the program file, shared by the programs of one folder.
// Nothing here ever raises: a log that cannot be written is skipped silently.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>

class QObject;

constexpr int kLogMaxLines = 3000;

// The folder of the log, ending with a separator: the program file's folder unless a test moved it.
QString LogFolder();
// Moves the log into Folder (tests); an empty text returns it beside the program file.
void SetLogFolder(const QString &Folder);
// LogFolder() + "Action.Log".
QString LogFileName();

// "YYYY/MM/DD HH:NN:SS " + program file name + " - " + Text (without the line end).
QString LogLine(const QString &Text, const QDateTime &At);

// The three entry texts. Arguments are the launch parameters 1..n; the list starts with the program's full path
// and writes "***" for parameter 2.
QString StartEntry(const QStringList &Arguments);
QString StartEntry(const QString &ProgramPath, const QStringList &Arguments);
QString EndEntry();
QString ErrorEntry(const QObject *Sender, const std::exception &E);

// Appends one line (Big5, CR LF) and closes the file again.
void WriteLog(const QString &Text);
// Keeps the newest kLogMaxLines lines. The shorter file is written beside the log and then put in its place, so
// a trim that fails half way leaves the old log whole; in a folder that takes no new file the log is rewritten
// in place.
void TrimLog();

// The application-wide handler: logs the error entry, then shows the error in the standard error box.
void AppException(QObject *Sender, const std::exception &E);
// Makes AppException the application's error handler.
void InstallAppException();
