#pragma once
// The subcommands of kdxtool; each returns the process exit code.

#include <QStringList>

int cmdDump(const QStringList &args);   // dump FILE.KDX
int cmdMake(const QStringList &args);   // make FILE.json OUT.KDX
int cmdCopy(const QStringList &args);   // copy IN.KDX OUT.KDX
int cmdPdf(const QStringList &args);    // pdf IN.KDX OUT.pdf
