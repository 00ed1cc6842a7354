#pragma once
// Where the intake's data lives: the PostgreSQL servers TALVCFG.ini lists, or else the embedded database of
// the intake in the user's data folder, shared by the intake window and kdxtool.

#include <remote/connection.h>

#include <QString>
#include <QStringList>

// The embedded database: the settings' file name in "kdx-intake" of the generic data folder (made when missing).
QString IntakeEmbeddedPath(const TRemoteSettings &Settings);
// The sessions of the intake: PostgreSQL at the entry's address, the intake's embedded file for an empty name.
std::unique_ptr<TServerSession> OpenIntakeSession(const QString &ComputerName, const TRemoteSettings &Settings);
// The servers of section "APServer" of TALVCFG.ini ("TESTAPServer" with Test); empty when it lists none.
QStringList IntakeServerList(bool Test);
// Points Connection at the servers of the list (a broker owned by the connection, with failover) or, with
// none listed, at the embedded database.
void SetupIntakeConnection(THMIDASConnection &Connection, bool Test);
