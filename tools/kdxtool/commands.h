#pragma once
// The subcommands of kdxtool; each returns the process exit code.

#include <QStringList>

class TApplyRecord;

int cmdDump(const QStringList &args);   // dump FILE.KDX
int cmdMake(const QStringList &args);   // make FILE.json OUT.KDX
int cmdCopy(const QStringList &args);   // copy IN.KDX OUT.KDX
int cmdPdf(const QStringList &args);    // pdf IN.KDX OUT.pdf
int cmdImport(const QStringList &args);   // import [--test] FILE.KDX...
int cmdExport(const QStringList &args);   // export [--test] NUMBER OUT.KDX
int cmdFind(const QStringList &args);     // find [--test] KEY=TEXT...

// The application as dump prints it; with an intake number that member comes first; compact: on one line.
QString ApplyJson(const TApplyRecord &a, const QString &intakeNo = {}, bool compact = false);
