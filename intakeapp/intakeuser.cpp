/*
 * Reads one user's rights from the user table and hands them to the role, calling RoleChanged once
 * they are set. Load creates the table first, so its SELECT also works on a new database.
 */
#include "intakeuser.h"

TIntakeUSER::TIntakeUSER(QObject *owner) : TCustomUSER(owner)
{
    TableName = kIntakeUserTable;
    ID_FIELD = QStringLiteral("USER_ID");
}

void TIntakeUSER::Load(TServerSession &Session, const QString &UserId)
{
    IDataProvider *p = Session.GetProvider(QString());
    // The statement is the same on both servers; a table already there is left as it is.
    p->Open(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 VARCHAR(20) NOT NULL PRIMARY KEY, RIGHTS INTEGER NOT NULL)")
                .arg(TableName, ID_FIELD),
            {});
    ID = UserId.trimmed();
    quint8 rights = GuestRights;
    // Cleared first, so a reload for a user without a row does not keep the earlier answer.
    FKnown = false;
    if (!ID.isEmpty()) {
        auto c = p->Open(QStringLiteral("SELECT RIGHTS FROM %1 WHERE %2 = :ID").arg(TableName, ID_FIELD), {{QStringLiteral("ID"), ID}});
        QList<TProviderRow> rows;
        c->Fetch(1, rows);
        if (!rows.isEmpty()) {
            FKnown = true;
            // Bits outside AllRights are dropped before the value is narrowed.
            rights = quint8(rows[0].value(0).toInt() & AllRights);
        }
    }
    Role()->SetRights(rights);
    RoleChanged();
}
