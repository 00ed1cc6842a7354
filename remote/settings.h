#pragma once
// The remote layer's own settings and the reading of a server entry's address.

#include <QString>

struct TRemoteSettings
{
    // The libpq service that names the database and the account (the password comes from libpq's password file).
    QString ServiceName = QStringLiteral("kdx");
    // How long a connect may wait for a server's answer before the server counts as failed.
    int ConnectTimeoutMs = 5000;
    // The embedded database of the local machine, in the user's data folder.
    QString EmbeddedFileName = QStringLiteral("kdx.sqlite");
    // The address that heads the server list in test mode.
    QString TestServerAddress = QStringLiteral("localhost");
};

// The settings from "kdx/remote.ini" in the generic configuration folders (the user's first, then the
// system's; section "Remote"); absent keys keep their defaults.
TRemoteSettings ReadRemoteSettings();

// The embedded database's path: the file name under QStandardPaths::AppDataLocation (the folder is made).
QString EmbeddedDatabasePath(const TRemoteSettings &Settings);

// A server entry: a host name or address, optionally with ":port" ("[::1]:5432" for an IPv6 address with a port).
struct TServerAddress
{
    QString Host;
    int Port = 0;   // 0: the port of the service or libpq's default
};
// False when the text is no usable address (empty host, a port that is no number from 1 to 65535, blanks).
bool ParseServerAddress(const QString &Text, TServerAddress &Address);
