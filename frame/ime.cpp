/*
 * Keeps the default input method in two globals and fills the name from a machine-wide settings
 * store. LoadDefaultIme resets both, then reads the store and seeds it when the name is empty;
 * ImeSettingsLocation opens the same store just to report its path.
 */
#include "ime.h"

#include <QSettings>

#include <memory>

TImeMode DefaultImeMode = imChinese;
QString DefaultImeName = QStringLiteral("注音");

namespace {

const QString kDefaultIme = QStringLiteral("注音");
const QString kImeValue = QStringLiteral("IME_NAME");

std::unique_ptr<QSettings> openImeSettings()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Plumbeck"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Plumbeck"));
#endif
}

} // namespace

QString ImeSettingsLocation()
{
    return openImeSettings()->fileName();
}

void LoadDefaultIme()
{
    // Set before the store is touched, so an early return or exception below leaves usable
    // defaults.
    DefaultImeMode = imChinese;
    DefaultImeName = kDefaultIme;
    try {
        auto settings = openImeSettings();
        if (settings->status() != QSettings::NoError)
            return;
        QString name = settings->value(kImeValue).toString();
        if (name.isEmpty()) {
            settings->setValue(kImeValue, kDefaultIme);
            // setValue may only queue the change; sync forces it out so that status() can show a
            // failed write.
            settings->sync();
            // A store we may not write (no rights on the machine hive) keeps the default, silently.
            if (settings->status() != QSettings::NoError)
                return;
            name = settings->value(kImeValue).toString();
        }
        if (!name.isEmpty())
            DefaultImeName = name;
    } catch (...) {
    }
}
