#pragma once
// The application-server list of a program run, from "TALVCFG.ini" and the launch parameters.

#include <QString>
#include <QStringList>

inline const QString kServerConfigName = QStringLiteral("TALVCFG.ini");
inline const QString kServerSection = QStringLiteral("APServer");
inline const QString kTestServerSection = QStringLiteral("TESTAPServer");
constexpr int kServerKeyCount = 30;

// Where the configuration file is looked up: the generic configuration folders, the user's
// (XDG_CONFIG_HOME) first, then the system's. Empty when none holds it.
QString FindServerConfig();

// The nonempty values of keys "apserver1" to "apserver30" of a section, in number order. Section and key names
// are matched without regard to case, as the system's profile functions do; a missing or unreadable file reads
// as empty.
QStringList ReadServerSection(const QString &FileName, const QString &Section);

// Test mode: parameter 1 contains "TEST" or parameter 3 contains "測試". Params holds the launch parameters
// from parameter 1 on.
bool IsTestMode(const QStringList &Params);

// The server list: in test mode the test address and then "TESTAPServer"; else, with parameter 7 beginning with
// "*", "TESTAPServer" alone; else "APServer".
QStringList BuildServerList(const QStringList &Params, const QString &TestServerAddress, const QString &FileName);
