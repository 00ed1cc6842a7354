#pragma once
// Small rules of the entry window that need no widget.

#include <QChar>
#include <QString>

// The digit fields let through 0 to 9, Backspace (8) and line feed (10).
bool DigitFilterAccepts(QChar key);

// The save name as used: a name that holds ".KDX" anywhere (letter case ignored) stays as chosen,
// any other gets ".KDX" appended.
QString CompleteSaveName(const QString &chosen);

// The open dialog's first folder: the configured one when it exists; where it does not (a Windows
// drive path on another system), a folder of the same last name in the user's home when that exists;
// otherwise empty, which leaves the choice to the dialog.
QString OpenDialogFolder(const QString &configured, const QString &home);
