#include "commands.h"

int cmdDump(const QStringList &) { return 1; }
int cmdMake(const QStringList &) { return 1; }
int cmdCopy(const QStringList &) { return 1; }
