#pragma once
// The Windows font names the program asks for, mapped once at start to the fonts this system installs.

#include <QString>

// "標楷體" prints in AR PL UKai TW; the screen fonts "細明體" and "新細明體", and the plain Windows faces
// "MS Sans Serif" and "System", show in AR PL UMing TW.
void InstallFontSubstitutions();

// The family the printed form asks for.
inline QString PrintFontFamily() { return QStringLiteral("標楷體"); }
