#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

TRemoteSettings ReadRemoteSettings()
{
    TRemoteSettings s;
    const QString file = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdx/remote.ini"));
    if (file.isEmpty())
        return s;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Remote"));
    s.ServiceName = ini.value(QStringLiteral("ServiceName"), s.ServiceName).toString();
    bool ok = false;
    const int timeout = ini.value(QStringLiteral("ConnectTimeoutMs")).toString().toInt(&ok);
    if (ok && timeout > 0)
        s.ConnectTimeoutMs = timeout;
    const QString name = ini.value(QStringLiteral("EmbeddedFileName")).toString();
    // Only a plain file name: the embedded database stays in the data folder.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QLatin1String("..")
        && name != QLatin1String("."))
        s.EmbeddedFileName = name;
    s.TestServerAddress = ini.value(QStringLiteral("TestServerAddress"), s.TestServerAddress).toString();
    return s;
}

QString EmbeddedDatabasePath(const TRemoteSettings &Settings)
{
    // The program's data folder is named after its file, not after the application's name: the main window
    // makes that its title, from the launch parameters at start and with the server's name once shown, and the
    // database must not move with it.
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (program.isEmpty())
        program = QCoreApplication::applicationName();
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (!QCoreApplication::organizationName().isEmpty())
        folder.setPath(folder.filePath(QCoreApplication::organizationName()));
    folder.setPath(folder.filePath(program));
    QDir().mkpath(folder.path());
    return QDir(folder).filePath(Settings.EmbeddedFileName);
}

bool ParseServerAddress(const QString &Text, TServerAddress &Address)
{
    const QString t = Text.trimmed();
    QString host, port;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            port = rest.mid(1);
        }
    } else if (t.count(QLatin1Char(':')) == 1) {
        host = t.section(QLatin1Char(':'), 0, 0);
        port = t.section(QLatin1Char(':'), 1);
    } else {
        host = t;   // a name, an IPv4 address, or an IPv6 address without a port
    }
    if (host.isEmpty())
        return false;
    for (QChar c : host)
        if (c.isSpace() || c == QLatin1Char('=') || c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            return false;
    int p = 0;
    if (!port.isNull()) {
        bool ok = false;
        p = port.toInt(&ok);
        if (!ok || p < 1 || p > 65535 || port.startsWith(QLatin1Char('+')))
            return false;
    }
    Address = {host, p};
    return true;
}
