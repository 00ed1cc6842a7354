#pragma once
// The clerk the intake window works for: the rights of the user named by launch parameter 4, read from the
// intake's user table. A user without a row may browse and query only.

#include <data/users.h>
#include <remote/database.h>

inline const QString kIntakeUserTable = QStringLiteral("KDX_INTAKE_USER");

class TIntakeUSER : public TCustomUSER
{
    Q_OBJECT
public:
    explicit TIntakeUSER(QObject *owner = nullptr);

    // Makes the user table when missing (USER_ID, RIGHTS: the sum of 1 add, 2 modify, 4 delete, 8 query), reads
    // the row of UserId and sets the role's rights; the listeners hear of it. Raises ERemoteError.
    void Load(TServerSession &Session, const QString &UserId);
    // Whether a row was found by the last Load.
    bool Known() const { return FKnown; }

    // The rights of a user without a row, or with an empty identifier.
    static constexpr quint8 GuestRights = urQuery;

private:
    bool FKnown = false;
};
