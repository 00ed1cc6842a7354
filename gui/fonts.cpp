#include "fonts.h"

#include <QFont>

void InstallFontSubstitutions()
{
    // Qt consults this table only when fontconfig has no face of the asked name, so an installed
    // Windows font still wins; Qt keeps each substitute once, so a second call changes nothing.
    QFont::insertSubstitution(QStringLiteral("細明體"), QStringLiteral("AR PL UMing TW"));
    QFont::insertSubstitution(QStringLiteral("新細明體"), QStringLiteral("AR PL UMing TW"));
}
