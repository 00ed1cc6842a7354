#pragma once
// The current user and the rights of the user's role (add, modify, delete, query), which data cores, remote
// queries and navigator bars read at the moment they check; listeners hear when the rights change.

#include <frame/exceptions.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TDataSet;
class TUSERRole;

// A dataset step the user's rights do not allow.
KDX_DECLARE_EXCEPTION(EUserRole, Exception);

enum TUSERRight : quint8 { urAdd = 1, urModify = 2, urDelete = 4, urQuery = 8 };
constexpr quint8 AllRights = urAdd | urModify | urDelete | urQuery;

// One listener of a role, owned by whoever registers it.
class TUSERRoleNotify
{
public:
    std::function<void(TUSERRole *Role)> OnRoleChange;
};

class TUSERRole
{
public:
    TUSERRole() = default;
    TUSERRole(const TUSERRole &) = delete;
    TUSERRole &operator=(const TUSERRole &) = delete;

    quint8 Rights() const { return FRights; }
    // Stores the rights; the owner runs RoleChanged to tell the listeners.
    void SetRights(quint8 rights) { FRights = rights; }
    bool CanAdd() const { return FRights & urAdd; }
    bool CanModify() const { return FRights & urModify; }
    bool CanDelete() const { return FRights & urDelete; }
    bool CanQuery() const { return FRights & urQuery; }

    // Registers listener once, then calls it at once, also when it was registered before.
    void AddListener(TUSERRoleNotify *listener);
    void RemoveListener(TUSERRoleNotify *listener);
    void NotifyListeners();
    const QList<TUSERRoleNotify *> &Listeners() const { return FListeners; }

private:
    QList<TUSERRoleNotify *> FListeners;   // not owned
    quint8 FRights = AllRights;
};

using TUserDataEvent = std::function<void(QObject *Sender, TDataSet *DataSet)>;

// The user a program works for. Logging on (asking for the identifier and password and reading the rights from
// TableName) is a descendant's work; this class carries what such a descendant needs.
class TCustomUSER : public QObject
{
    Q_OBJECT
public:
    explicit TCustomUSER(QObject *owner = nullptr);
    ~TCustomUSER() override;

    QString TableName, ID_FIELD, PASSWORD_FIELD, ID;
    bool LoginPrompt = false;
    bool ErrorHalt = true;
    const QString &Password() const { return FPassword; }
    // Stored with the ASCII letters upper-cased.
    void SetPassword(const QString &password);
    TUSERRole *Role() const { return FRole.get(); }

    // The scramble with which passwords are stored: the same call encodes and decodes. It hides a password
    // from a casual look at the table and nothing more: anyone with the key (a setting, below) or two
    // scrambled texts reads them back. It protects nothing.
    virtual QByteArray EncodePassword(const QByteArray &text) const;
    // The password text in Big5, scrambled.
    QByteArray EncodePassword(const QString &text) const;

    // The 37-character key of the scramble: the built-in default unless the program set another. It must be
    // the same wherever scrambled passwords are read.
    static QByteArray ScrambleKey();
    // Takes a key of 37 ASCII letters; anything else is refused with EConvertError.
    static void SetScrambleKey(const QByteArray &key);
    static QByteArray DefaultScrambleKey();

    std::function<void(QObject *Sender)> OnLogon, OnLogonSuccess;
    TUserDataEvent OnUserData;

protected:
    // Hooks for descendants that log a user on.
    virtual void DoLogon() {}
    virtual void DoLogonSuccess() {}
    virtual void DoUserData(TDataSet *) {}
    // Run by a descendant after it changed the role's rights.
    virtual void RoleChanged();

private:
    QString FPassword;
    std::unique_ptr<TUSERRole> FRole;
};
