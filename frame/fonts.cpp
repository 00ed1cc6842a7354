#include "fonts.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutions()
{
    struct TSubstitution {
        const char *Family;
        const char *Installed;
    };
    // Qt consults this table only when fontconfig has no face of the asked name, so an installed
    // Windows font still wins.
    static const TSubstitution kTable[] = {
        {"標楷體", "AR PL UKai TW"},
        {"細明體", "AR PL UMing TW"},
        {"新細明體", "AR PL UMing TW"},
    };
    for (const auto &s : kTable) {
        const QString family = QString::fromUtf8(s.Family);
        const QString installed = QString::fromUtf8(s.Installed);
        if (!QFont::substitutes(family).contains(installed))
            QFont::insertSubstitution(family, installed);
    }
}
