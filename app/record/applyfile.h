#pragma once
// The exchange file (".KDX"): an INI text in Big5 holding one application.

#include "applyrecord.h"

#include <frame/exceptions.h>
#include <frame/inifile.h>   // EIniFileException

#include <QString>

class TIniFile;

// A field holds text the file cannot carry (a character outside code page 950, or a line break);
// raised before anything is written. Key() is the file key, e.g. "CNAME", "OTHER_CHI3" or "R_NAME0".
class EApplyFieldError : public Exception
{
public:
    EApplyFieldError(QString message, QString key) : Exception(std::move(message)), FKey(std::move(key)) {}
    const char *ClassName() const noexcept override { return "EApplyFieldError"; }
    const QString &Key() const noexcept { return FKey; }

private:
    QString FKey;
};

enum TLoadOutcome : int {
    loRefused,   // version check failed, missing or unreadable file: the application is untouched
    loLoaded,
    loStopped,   // a value was unusable; the fields read before it keep their values, the rest stay cleared
};

struct TLoadResult {
    TLoadOutcome Outcome = loRefused;
    QString StoppedKey;   // loStopped: the key whose value could not be used
};

// The load command's message for a refused file.
QString VersionMismatchMessage();   // "無法讀取!資料版本不符!"
// Why a load did not give the whole application (the version message, or the key it stopped at); empty when
// it did.
QString LoadFailureMessage(const TLoadResult &Result);
// The save command's message after a save.
QString SaveDoneMessage();          // "儲存完畢!"

// The only version written and accepted.
inline constexpr const char *kApplyFileVersion = "1.0";
// A count key above this is an unusable value.
inline constexpr int kMaxApplyCount = 9999;

// Writes the application: Ver in VERSION, then erases and rewrites APPLY_DATA, PRODUCT_DATA,
// REPORT_DATA and SAMPLE_DATA; foreign sections and other VERSION keys remain. The new file replaces
// the old one only once it is complete. Does nothing for an empty file name.
// Throws EApplyFieldError (before writing) or EIniFileException.
void SaveApplyFile(const QString &FileName, const TApplyRecord &Application);

// Reads the file into the application (cleared first unless refused). An empty file name is refused
// without touching anything.
TLoadResult LoadApplyFile(const QString &FileName, TApplyRecord &Application);

// The same on an INI text in memory, for the tools and the fuzz harness: WriteApplyIni checks every value
// first and changes nothing when one is unusable; ReadApplyIni includes the version check.
void WriteApplyIni(TIniFile &ini, const TApplyRecord &Application);
TLoadResult ReadApplyIni(const TIniFile &ini, TApplyRecord &Application);
