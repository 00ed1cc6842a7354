/*
 * Chooses the database the intake works on and opens sessions to it: a blank computer name leads
 * to the embedded SQLite file, any other name to that server. SetupIntakeConnection installs
 * OpenIntakeSession as the connection's opener, so a broker's server names and the blank name pass
 * through the same choice.
 */
#include "intakeplace.h"

#include <remote/serverlist.h>
#include <remote/sqlite/sqlitesession.h>

#include <QDir>
#include <QStandardPaths>

QString IntakeEmbeddedPath(const TRemoteSettings &Settings)
{
    // Not the application's own data folder: the window's name follows its launch title, and kdxtool must
    // reach the same file.
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("kdx-intake"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(Settings.EmbeddedFileName);
}

std::unique_ptr<TServerSession> OpenIntakeSession(const QString &ComputerName, const TRemoteSettings &Settings)
{
    // Trimmed, so a name of spaces alone also means the embedded file.
    if (ComputerName.trimmed().isEmpty())
        return std::make_unique<TSqliteSession>(IntakeEmbeddedPath(Settings), Settings.ConnectTimeoutMs);
    return OpenServerSession(ComputerName, Settings);
}

QStringList IntakeServerList(bool Test)
{
    return ReadServerSection(FindServerConfig(), Test ? kTestServerSection : kServerSection);
}

void SetupIntakeConnection(THMIDASConnection &Connection, bool Test)
{
    // Closed before the opener and the target change, so the next opening uses the new ones.
    Connection.SetConnected(false);
    Connection.Opener = OpenIntakeSession;
    if (TSimpleObjectBroker *broker = MakeServerBroker(IntakeServerList(Test), &Connection))
        Connection.BindToBroker(broker);
    else
        Connection.SetComputerName(QString());
}
