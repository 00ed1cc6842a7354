/*
 * Keeps one scramble key for the whole process, the listeners of a role and the XOR that scrambles
 * passwords. New rights reach listeners in two steps: SetRights stores them, then RoleChanged runs
 * NotifyListeners. EncodePassword works on its own copy of the key, so a SetScrambleKey on another
 * thread cannot change it halfway through a text.
 */
#include "users.h"

#include <frame/big5.h>

#include <QMutex>

namespace {

// The built-in value of the scramble-key setting.
constexpr char kDefaultScrambleKey[] = "KqTzRwMbHnVxLcGdPsJfYtAeWuQiZoXkBmNvE";
static_assert(sizeof kDefaultScrambleKey - 1 == 37);

QMutex keyMutex;
// Hold keyMutex while using the returned reference.
QByteArray &currentKey()
{
    static QByteArray key(kDefaultScrambleKey);
    return key;
}

} // namespace

void TUSERRole::AddListener(TUSERRoleNotify *listener)
{
    if (!listener)
        return;
    if (!FListeners.contains(listener))
        FListeners.append(listener);
    if (listener->OnRoleChange)
        listener->OnRoleChange(this);
}

void TUSERRole::RemoveListener(TUSERRoleNotify *listener)
{
    FListeners.removeOne(listener);
}

void TUSERRole::NotifyListeners()
{
    // A listener may leave while it is told: each is called only while still registered.
    const QList<TUSERRoleNotify *> listeners = FListeners;
    for (TUSERRoleNotify *l : listeners)
        if (FListeners.contains(l) && l->OnRoleChange)
            l->OnRoleChange(this);
}

TCustomUSER::TCustomUSER(QObject *owner) : QObject(owner), FRole(std::make_unique<TUSERRole>()) {}

TCustomUSER::~TCustomUSER() = default;

void TCustomUSER::SetPassword(const QString &password)
{
    QString upper = password;
    for (QChar &c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    FPassword = upper;
}

QByteArray TCustomUSER::EncodePassword(const QByteArray &text) const
{
    const QByteArray key = ScrambleKey();
    const int n = int(text.size());
    QByteArray out(n, Qt::Uninitialized);
    // The starting place depends only on the length, which XOR keeps, so a second call undoes the
    // first. For 4 bytes k starts at 12 and the first key index is 12; from 13 bytes on, k exceeds
    // 37 at once and wraps to index 0.
    int k = 3 * n;
    for (int i = 0; i < n; ++i) {
        k = k + 1;
        if (k > 37)
            k = 1;
        out[i] = char(key[k - 1] ^ text[i]);
    }
    return out;
}

QByteArray TCustomUSER::EncodePassword(const QString &text) const
{
    return EncodePassword(Big5::encode(text));
}

void TCustomUSER::RoleChanged()
{
    FRole->NotifyListeners();
}

QByteArray TCustomUSER::DefaultScrambleKey()
{
    return QByteArray(kDefaultScrambleKey);
}

QByteArray TCustomUSER::ScrambleKey()
{
    QMutexLocker lock(&keyMutex);
    return currentKey();
}

void TCustomUSER::SetScrambleKey(const QByteArray &key)
{
    bool letters = key.size() == 37;
    for (char c : key)
        letters = letters && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    // Checked before the lock and the assignment, so a refused key leaves the current one in
    // force.
    if (!letters)
        throw EConvertError(QStringLiteral("The password scramble key must be 37 ASCII letters"));
    QMutexLocker lock(&keyMutex);
    currentKey() = key;
}
