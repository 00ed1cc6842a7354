/*
 * Locates the configuration file and turns its numbered keys into the ordered list of application
 * servers, with the launch parameters choosing the section.
 */
#include "serverlist.h"

#include <frame/inifile.h>

#include <QStandardPaths>

QString FindServerConfig()
{
    return QStandardPaths::locate(QStandardPaths::GenericConfigLocation, kServerConfigName);
}

QStringList ReadServerSection(const QString &FileName, const QString &Section)
{
    QStringList list;
    if (FileName.isEmpty())
        return list;
    const TIniFile ini(FileName);
    if (!ini.Readable())
        return list;
    // A gap does not end the list: with apserver1 and apserver3 set and apserver2 empty, both
    // values are returned, in that order.
    for (int i = 1; i <= kServerKeyCount; ++i) {
        const QString v = ini.ReadString(Section, QStringLiteral("apserver%1").arg(i), QString());
        if (!v.isEmpty())
            list << v;
    }
    return list;
}

QStringList BuildServerList(const TLaunchParams &Params, const QString &TestServerAddress, const QString &FileName)
{
    if (Params.TestMode())
        return QStringList{TestServerAddress} + ReadServerSection(FileName, kTestServerSection);
    if (Params.TestSection())
        return ReadServerSection(FileName, kTestServerSection);
    return ReadServerSection(FileName, kServerSection);
}
