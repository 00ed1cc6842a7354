#include "commands.h"

int cmdPdf(const QStringList &) { return 1; }
