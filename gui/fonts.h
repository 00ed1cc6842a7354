#pragma once
// The Windows font names the screens ask for, mapped once at start to the fonts this system installs.

// "細明體" and "新細明體", and the plain Windows faces "MS Sans Serif" and "System", show in AR PL UMing TW; the printed form's "標楷體" is mapped by the report engine.
void InstallFontSubstitutions();
