// Users and roles: rights read at the moment of the check, listeners told of changes, the password scramble.
#include <common/printers.h>

#include <data/users.h>

#include <gtest/gtest.h>

namespace {

// A descendant changes the rights and runs RoleChanged, as a logon would.
class TTestUser : public TCustomUSER
{
public:
    void Grant(quint8 rights)
    {
        // Rights first, then the call: listeners read the rights from the role while RoleChanged
        // runs.
        Role()->SetRights(rights);
        RoleChanged();
    }
};

} // namespace

TEST(Users, ANewUserMayDoEverything)
{
    TCustomUSER user;
    // The rights are bits. 15 has the four lowest set, among them urQuery and urAdd, together 9,
    // and urDelete, 4.
    EXPECT_EQ(user.Role()->Rights(), 15);
    EXPECT_TRUE(user.Role()->CanAdd() && user.Role()->CanModify() && user.Role()->CanDelete() && user.Role()->CanQuery());
    EXPECT_TRUE(user.ErrorHalt);
    EXPECT_FALSE(user.LoginPrompt);
}

TEST(Users, ListenersAreCalledAtRegistrationAndOnEveryChangeInOrder)
{
    TTestUser user;
    QStringList calls;
    TUSERRoleNotify a, b, empty;
    a.OnRoleChange = [&](TUSERRole *r) { calls << QStringLiteral("a%1").arg(r->Rights()); };
    b.OnRoleChange = [&](TUSERRole *r) { calls << QStringLiteral("b%1").arg(r->Rights()); };
    // AddListener calls the listener at once with the present rights, so calls fills up before any
    // change is made.
    user.Role()->AddListener(&a);
    user.Role()->AddListener(&a);   // one entry, but answered once per registration
    user.Role()->AddListener(&b);
    user.Role()->AddListener(&empty);
    user.Role()->AddListener(nullptr);
    // The three entries are a, b and empty. The second registration of a made no new entry and the
    // null was not taken; empty is listed, but has no handler to call.
    EXPECT_EQ(user.Role()->Listeners().size(), 3);
    EXPECT_EQ(calls, QStringList({"a15", "a15", "b15"}));
    calls.clear();
    user.Grant(urQuery | urAdd);
    // One call each, although a was registered twice, and in the order of registration.
    EXPECT_EQ(calls, QStringList({"a9", "b9"}));
    user.Role()->RemoveListener(&a);
    // a had a single entry, so the first removal took it out and this one finds nothing, which is
    // allowed.
    user.Role()->RemoveListener(&a);
    calls.clear();
    user.Grant(urDelete);
    EXPECT_EQ(calls, QStringList({"b4"}));
}

TEST(Users, AListenerMayLeaveWhileBeingTold)
{
    TTestUser user;
    TUSERRoleNotify a, b;
    int bCalls = 0;
    a.OnRoleChange = [&](TUSERRole *r) { r->RemoveListener(&b); };
    b.OnRoleChange = [&](TUSERRole *) { ++bCalls; };
    user.Role()->AddListener(&a);
    user.Role()->AddListener(&b);
    // b was already called once when it was registered, so the count starts again here.
    bCalls = 0;
    // a is told first and takes b off the list while the round is still going on; b must then not
    // be reached.
    user.Grant(0);
    EXPECT_EQ(bCalls, 0);
}

TEST(Users, PasswordIsStoredUpperCasedInAsciiOnly)
{
    TCustomUSER user;
    user.SetPassword(QStringLiteral("abcXYz9ä測"));
    // Only a to z change; the ä and the Chinese character stay as typed.
    EXPECT_EQ(user.Password(), QStringLiteral("ABCXYZ9ä測"));
}

// Which key character each byte meets: k starts at 3n, goes up by one per byte and wraps from 37 to 1.
struct KeyRow {
    const char *name;
    int length;
    QList<int> positions;   // 1-based key positions of the first bytes
};

// Worked positions: one byte starts at 3 and moves on to 4 before it is used; twelve bytes start
// at 36, so they meet 37 and then 1; thirteen start at 39, beyond the key, and begin at 1.
class Scramble : public testing::TestWithParam<KeyRow> {};

TEST_P(Scramble, KeyPositions)
{
    const KeyRow &r = GetParam();
    TCustomUSER user;
    const QByteArray key = TCustomUSER::ScrambleKey();
    ASSERT_EQ(key.size(), 37);
    const QByteArray text(r.length, 'A');
    const QByteArray out = user.EncodePassword(text);
    ASSERT_EQ(out.size(), r.length);
    for (int i = 0; i < r.positions.size(); ++i)
        EXPECT_EQ(char(out[i] ^ 'A'), key[r.positions[i] - 1]) << "byte " << i;
    // The same length gives the same positions, and XOR undoes itself, so one function serves both
    // ways.
    EXPECT_EQ(user.EncodePassword(out), text);
}

INSTANTIATE_TEST_SUITE_P(Part, Scramble, testing::Values(
    KeyRow{"oneByte", 1, {4}},
    KeyRow{"twelveBytes", 12, {37, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    KeyRow{"thirteenBytes", 13, {1, 2, 3}},
    KeyRow{"fortyBytes", 40, {1, 2}},
    KeyRow{"elevenBytes", 11, {34, 35, 36, 37, 1}}),
    [](const auto &i) { return std::string(i.param.name); });

TEST(Users, ScrambleOfChineseAndEmptyTexts)
{
    TCustomUSER user;
    EXPECT_TRUE(user.EncodePassword(QByteArray()).isEmpty());
    const QByteArray scrambled = user.EncodePassword(QStringLiteral("許功蓋"));
    // Three characters are scrambled as their six Big5 bytes.
    EXPECT_EQ(scrambled.size(), 6);
    EXPECT_EQ(user.EncodePassword(scrambled), QByteArray("\xb3\x5c\xa5\x5c\xbb\x5c"));
    // A byte equal to its key character scrambles to zero, and back.
    const QByteArray key = TCustomUSER::ScrambleKey();
    // A single byte meets position 4, which is key[3].
    const QByteArray zero = user.EncodePassword(QByteArray(1, key[3]));
    EXPECT_EQ(zero, QByteArray(1, '\0'));
    EXPECT_EQ(user.EncodePassword(zero), QByteArray(1, key[3]));
}

TEST(Users, ScrambleKeyIsASettingOfThirtySevenLetters)
{
    TCustomUSER user;
    const QByteArray before = user.EncodePassword(QByteArray("SECRET"));
    EXPECT_THROW(TCustomUSER::SetScrambleKey(QByteArray(36, 'a')), EConvertError);
    EXPECT_THROW(TCustomUSER::SetScrambleKey(QByteArray(36, 'a') + '1'), EConvertError);
    // A refused key leaves the present one in place.
    EXPECT_EQ(TCustomUSER::ScrambleKey(), TCustomUSER::DefaultScrambleKey());
    TCustomUSER::SetScrambleKey(QByteArray(37, 'Q'));
    EXPECT_NE(user.EncodePassword(QByteArray("SECRET")), before);
    // The key is static and shared by all users, so it must be put back or later tests would
    // scramble with the wrong one.
    TCustomUSER::SetScrambleKey(TCustomUSER::DefaultScrambleKey());
    EXPECT_EQ(user.EncodePassword(QByteArray("SECRET")), before);
}
