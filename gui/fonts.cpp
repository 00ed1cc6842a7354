#include "fonts.h"

#include <QFont>

void InstallFontSubstitutions()
{
    // Qt consults this table only when fontconfig has no face of the asked name, so an installed
    // Windows font still wins; Qt keeps each substitute once, so a second call changes nothing.
    QFont::insertSubstitution(QStringLiteral("細明體"), QStringLiteral("AR PL UMing TW"));
    QFont::insertSubstitution(QStringLiteral("新細明體"), QStringLiteral("AR PL UMing TW"));
    // Captions in these plain Windows faces fall back to a Ming face for their Chinese characters.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("AR PL UMing TW"));
    QFont::insertSubstitution(QStringLiteral("System"), QStringLiteral("AR PL UMing TW"));
}
