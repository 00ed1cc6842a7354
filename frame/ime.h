#pragma once
// The program-wide default input method, read from the machine-wide store once at start.

#include <QString>
#include <QtGlobal>

// Input-method modes in the platform's order; the entry controls carry one as their ImeMode.
enum TImeMode : quint8 {
    imDisable,
    imClose,
    imOpen,
    imDontCare,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChinese,
    imSHanguel,
    imHanguel
};

// The program-wide default input method; always the Chinese mode, the name read at start.
extern TImeMode DefaultImeMode;
extern QString DefaultImeName;

// The machine-wide store of "IME_NAME": HKEY_LOCAL_MACHINE "\Software\Plumbeck" on Windows, elsewhere the
// system-scope INI file "Plumbeck.conf". Tests redirect it with
// QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, folder).
QString ImeSettingsLocation();

// Reads "IME_NAME" (writing "注音" when missing or empty) into DefaultImeName; never raises, and any failure of
// the store gives "注音".
void LoadDefaultIme();
