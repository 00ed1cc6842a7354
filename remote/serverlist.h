#pragma once
// The application-server list of a program run, from "TALVCFG.ini" and the launch parameters.

#include <frame/launchparams.h>

#include <QString>
#include <QStringList>

inline const QString kServerConfigName = QStringLiteral("TALVCFG.ini");
inline const QString kServerSection = QStringLiteral("APServer");
inline const QString kTestServerSection = QStringLiteral("TESTAPServer");
constexpr int kServerKeyCount = 30;

// Where the configuration file is looked up: the generic configuration folders, the user's
// (XDG_CONFIG_HOME) first, then the system's. Empty when none holds it.
QString FindServerConfig();

// The nonempty values of keys "apserver1" to "apserver30" of a section, in number order, read as the system's
// profile functions read them; a missing or unreadable file reads as empty.
QStringList ReadServerSection(const QString &FileName, const QString &Section);

// The server list: in test mode the test address and then "TESTAPServer"; else, with parameter 7 beginning with
// "*", "TESTAPServer" alone; else "APServer".
QStringList BuildServerList(const TLaunchParams &Params, const QString &TestServerAddress, const QString &FileName);
