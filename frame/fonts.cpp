#include "fonts.h"

#include <QFont>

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
        // Captions in these plain faces fall back to a Ming face for their Chinese characters.
        {"MS Sans Serif", "AR PL UMing TW"},
        {"System", "AR PL UMing TW"},
    };
    // Qt keeps each substitute once, so a second call changes nothing.
    for (const auto &s : kTable)
        QFont::insertSubstitution(QString::fromUtf8(s.Family), QString::fromUtf8(s.Installed));
}
