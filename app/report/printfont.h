#pragma once
// The font of the printed form, mapped to the face this system installs.

#include <QString>

// The family the printed form asks for.
inline QString PrintFontFamily() { return QStringLiteral("標楷體"); }

// "標楷體" prints in AR PL UKai TW. Qt consults the table only when fontconfig has no face of that name, so an
// installed Windows font still wins; a second call changes nothing.
void InstallPrintFont();
