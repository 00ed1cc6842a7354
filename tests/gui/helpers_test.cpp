/*
 * Checks how the GUI helpers treat separated name lists, byte-wise padding, properties found by
 * name, the default input method, shift keys, focus moves and edit selections. The text cases run
 * from parameter tables, while the property tests write through a helper and then read the probe
 * widget's fields directly. The input method globals, the settings path and the shift-key override
 * are shared by the whole process, so the tests using them first set the state they start from.
 * The classes with Q_OBJECT are defined in this source, which is why its moc output is included
 * after the last test.
 */
#include <common/printers.h>
#include <frame/big5.h>
#include <frame/exceptions.h>
#include <gui/helpers.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// ---- Field lists -------------------------------------------------------------------------------------------

struct NormalizeRow {
    // Ends up in the test's name through the lambda of the suite, so it must be unique and hold
    // only ASCII letters, digits and underscores.
    const char *name;
    const char *list;
    const char *normal;
};

class FieldListNormalize : public testing::TestWithParam<NormalizeRow> {};

TEST_P(FieldListNormalize, KeepsNonemptyNamesInOrder)
{
    const auto &r = GetParam();
    EXPECT_EQ(NormalizeFieldList(QString::fromUtf8(r.list)), QString::fromUtf8(r.normal));
    // Starts filled, so a split that merely appended would give "old;A;B" for ";A;;B;" and fail.
    QStringList parts{QStringLiteral("old")};
    SplitFieldList(QString::fromUtf8(r.list), parts);
    // Joined, no entries and one empty entry look the same, so the empty rows prove less here;
    // SplitClearsOldEntries checks the entry count itself.
    EXPECT_EQ(parts.join(QLatin1Char(';')), QString::fromUtf8(r.normal));
}

INSTANTIATE_TEST_SUITE_P(Lists, FieldListNormalize,
                         testing::Values(NormalizeRow{"empty", "", ""}, NormalizeRow{"only_separators", ";;;", ""},
                                         NormalizeRow{"leading_double_trailing", ";A;;B;", "A;B"},
                                         NormalizeRow{"plain", "A;B;C", "A;B;C"},
                                         NormalizeRow{"chinese_names", "申請人;;品名", "申請人;品名"},
                                         NormalizeRow{"single", "A", "A"}),
                         [](const auto &r) { return std::string(r.param.name); });

TEST(FieldList, SplitClearsOldEntries)
{
    QStringList parts{QStringLiteral("X"), QStringLiteral("Y")};
    SplitFieldList(QString(), parts);
    EXPECT_TRUE(parts.isEmpty());
}

TEST(FieldList, NextFieldNameWalksEveryName)
{
    const QString list = QStringLiteral(";A;;BC");
    // Positions count from 1, so the last character sits at list.size() and the loop has to
    // include it.
    int pos = 1;
    QStringList got;
    QList<int> positions;
    while (pos <= list.size()) {
        got << NextFieldName(list, pos);
        positions << pos;
    }
    // Empty names come back as empty texts; the walk ends one past the end.
    EXPECT_EQ(got, (QStringList{QString(), QStringLiteral("A"), QString(), QStringLiteral("BC")}));
    // Each call leaves pos behind the separator it met: the one at 1 gives 2, the one after A at 3
    // gives 4, the one at 4 gives 5, and BC runs to the end at 6, giving 7.
    EXPECT_EQ(positions, (QList<int>{2, 4, 5, 7}));
}

TEST(FieldList, NextFieldNameWithoutSeparatorTakesTheRest)
{
    int pos = 2;
    EXPECT_EQ(NextFieldName(QStringLiteral("ABC"), pos), QStringLiteral("BC"));
    EXPECT_EQ(pos, 4);
    // A call past the end returns an empty text and leaves pos alone, so a walk that asks once too
    // often does not run away.
    EXPECT_EQ(NextFieldName(QStringLiteral("ABC"), pos), QString());
    EXPECT_EQ(pos, 4);
}

// ---- PadLeftWith -------------------------------------------------------------------------------------------

struct PadRow {
    const char *name;
    const char *text;
    char ch;
    int width;
    const char *result;
};

class PadLeft : public testing::TestWithParam<PadRow> {};

TEST_P(PadLeft, FillsToWidthInBytes)
{
    const auto &r = GetParam();
    EXPECT_EQ(PadLeftWith(QString::fromUtf8(r.text), QLatin1Char(r.ch), r.width), QString::fromUtf8(r.result));
}

// The width is a minimum and never cuts: "123456" at width 5 comes back whole, and widths of 0 and
// -1 add nothing. "12" at width 5 gets three zeros, but "申" at width 4 only two, since two bytes
// are already taken.
INSTANTIATE_TEST_SUITE_P(
    Texts, PadLeft,
    testing::Values(PadRow{"zeros", "12", '0', 5, "00012"}, PadRow{"width0", "12", '0', 0, "12"},
                    PadRow{"exact", "12345", '0', 5, "12345"}, PadRow{"longer", "123456", '0', 5, "123456"},
                    PadRow{"empty_text", "", ' ', 3, "   "},
                    // A Chinese character is two bytes of the width.
                    PadRow{"chinese_counts_two", "申", '0', 4, "00申"},
                    PadRow{"negative_width", "7", '0', -1, "7"}),
    [](const auto &r) { return std::string(r.param.name); });

// ---- Properties by name ------------------------------------------------------------------------------------

class TLinkObject : public QObject
{
    Q_OBJECT
};

// A QObject unrelated to TLinkObject, for offering StyleLink a pointer of the wrong class.
class TOtherObject : public QObject
{
    Q_OBJECT
};

// Declares one property for each kind the helpers have to tell apart: object pointer, font value,
// integers, flags, enumeration, text, character and floating point, plus a pointer without a
// setter. Font goes to the widget's own font; the others keep their value in public fields, so a
// test can look at the result without using the helper under test.
class TPropHost : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TLinkObject *StyleLink READ styleLink WRITE setStyleLink)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(int Color READ color WRITE setColor)
    Q_PROPERTY(uint Tag READ tag WRITE setTag)
    Q_PROPERTY(Qt::Alignment Align READ align WRITE setAlign)
    Q_PROPERTY(Qt::FocusPolicy Policy READ policy WRITE setPolicy)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QChar AddChar READ addChar WRITE setAddChar)
    Q_PROPERTY(double Ratio READ ratio WRITE setRatio)
    Q_PROPERTY(QObject *ReadOnlyRef READ readOnlyRef)
public:
    TLinkObject *styleLink() const { return FLink; }
    void setStyleLink(TLinkObject *l) { FLink = l; ++LinkWrites; }
    int color() const { return FColor; }
    void setColor(int c) { FColor = c; }
    uint tag() const { return FTag; }
    void setTag(uint t) { FTag = t; }
    Qt::Alignment align() const { return FAlign; }
    void setAlign(Qt::Alignment a) { FAlign = a; }
    Qt::FocusPolicy policy() const { return FPolicy; }
    void setPolicy(Qt::FocusPolicy p) { FPolicy = p; }
    QString caption() const { return FCaption; }
    void setCaption(const QString &c) { FCaption = c; }
    QChar addChar() const { return FAddChar; }
    void setAddChar(QChar c) { FAddChar = c; }
    double ratio() const { return FRatio; }
    void setRatio(double r) { FRatio = r; }
    QObject *readOnlyRef() const { return FLink; }

    TLinkObject *FLink = nullptr;
    // Counts setter calls, because a refused assignment and a written null both leave FLink null.
    int LinkWrites = 0;
    int FColor = 0;
    uint FTag = 0;
    Qt::Alignment FAlign;
    Qt::FocusPolicy FPolicy = Qt::NoFocus;
    QString FCaption;
    QChar FAddChar;
    // Not zero and not a whole number, so a write of 3 that should be ignored would show.
    double FRatio = 1.5;
};

TEST(PropByName, ObjectPropertyOnlyWhenPublishedAndOfObjectKind)
{
    TPropHost host;
    TLinkObject link;
    host.FLink = &link;
    EXPECT_EQ(GetPropObject(&host, "StyleLink"), &link);
    QObject plain;
    EXPECT_EQ(GetPropObject(&plain, "StyleLink"), nullptr);
    EXPECT_EQ(GetPropObject(&host, "Color"), nullptr);   // integer kind
    EXPECT_EQ(GetPropObject(&host, "Font"), nullptr);    // a font value, no QObject
    // Property names are matched with their case, as Qt's meta-object lookup does.
    EXPECT_EQ(GetPropObject(&host, "stylelink"), nullptr);
    EXPECT_EQ(GetPropObject(nullptr, "StyleLink"), nullptr);
    // A dynamic property is not published.
    plain.setProperty("StyleLink", QVariant::fromValue(static_cast<QObject *>(&link)));
    EXPECT_EQ(GetPropObject(&plain, "StyleLink"), nullptr);
}

TEST(PropByName, AssignedFontBecomesTheControlsOwnFullFont)
{
    TPropHost host;
    QFont f(QStringLiteral("AR PL UMing TW"));
    f.setPointSize(14);
    f.setBold(true);
    AssignPropObject(&host, "Font", f);
    EXPECT_EQ(host.font().family(), f.family());
    EXPECT_EQ(host.font().pointSize(), 14);
    EXPECT_TRUE(host.font().bold());
    // Every setting taken over, so a later parent font cannot change the control's look.
    QWidget parent;
    QFont parentFont = parent.font();
    // Italic was never set on f. A font with only some attributes marked as set would inherit
    // italic from the parent here, so the check below fails unless the helper marks them all.
    parentFont.setItalic(true);
    parent.setFont(parentFont);
    host.setParent(&parent);
    EXPECT_FALSE(host.font().italic());
    // parent is declared after host and so destroyed first; still being its child, host would be
    // deleted by it although it lives on the stack.
    host.setParent(nullptr);
}

TEST(PropByName, AssignObjectSetsOrClearsAndIgnoresWrongKinds)
{
    TPropHost host;
    TLinkObject link;
    // The cast passes the base pointer, so the class of the object has to be checked at run time.
    AssignPropObject(&host, "StyleLink", static_cast<QObject *>(&link));
    EXPECT_EQ(host.FLink, &link);
    AssignPropObject(&host, "StyleLink", static_cast<QObject *>(nullptr));
    EXPECT_EQ(host.FLink, nullptr);
    EXPECT_EQ(host.LinkWrites, 2);

    TOtherObject other;
    AssignPropObject(&host, "StyleLink", static_cast<QObject *>(&other));   // not a link: refused
    AssignPropObject(&host, "StyleLink", QVariant(42));                       // not an object
    AssignPropObject(&host, "Color", static_cast<QObject *>(&link));          // not of class kind
    AssignPropObject(&host, "NoSuch", static_cast<QObject *>(&link));
    AssignPropObject(&host, "ReadOnlyRef", static_cast<QObject *>(&link));
    EXPECT_EQ(host.FLink, nullptr);
    // FLink was null before the refused calls, so only the count, still 2 from the link and the
    // null above, shows that the setter was not reached.
    EXPECT_EQ(host.LinkWrites, 2);
    EXPECT_EQ(host.FColor, 0);
}

TEST(PropByName, SetByVariantConvertsByKind)
{
    TPropHost host;
    SetPropByVariant(&host, "Color", QVariant(0x00FFFF));
    EXPECT_EQ(host.FColor, 0x00FFFF);
    SetPropByVariant(&host, "Color", QVariant(QStringLiteral(" 255 ")));
    EXPECT_EQ(host.FColor, 255);
    // System colours carry the high bit: the value must arrive unchanged as a 32-bit integer.
    SetPropByVariant(&host, "Color", QVariant(uint(0x80000005)));
    // The value is above the largest int and is held as -2147483643; casting back compares the
    // bits.
    EXPECT_EQ(uint(host.FColor), 0x80000005u);
    SetPropByVariant(&host, "Tag", QVariant(7));
    EXPECT_EQ(host.FTag, 7u);
    SetPropByVariant(&host, "Align", QVariant(int(Qt::AlignRight | Qt::AlignTop)));
    EXPECT_EQ(host.FAlign, Qt::AlignRight | Qt::AlignTop);
    SetPropByVariant(&host, "Caption", QVariant(12));
    EXPECT_EQ(host.FCaption, QStringLiteral("12"));
    SetPropByVariant(&host, "AddChar", QVariant(QStringLiteral("0")));
    EXPECT_EQ(host.FAddChar, QLatin1Char('0'));

    // Other kinds and unknown names stay as they are.
    SetPropByVariant(&host, "Policy", QVariant(int(Qt::StrongFocus)));
    // An enumeration is left alone although the flags of Align were written from an integer just
    // above.
    EXPECT_EQ(host.FPolicy, Qt::NoFocus);
    SetPropByVariant(&host, "Ratio", QVariant(3));
    EXPECT_EQ(host.FRatio, 1.5);
    SetPropByVariant(&host, "NoSuch", QVariant(3));
    SetPropByVariant(nullptr, "Color", QVariant(3));
}

TEST(PropByName, SetByVariantRefusesTextThatIsNoInteger)
{
    TPropHost host;
    host.FColor = 9;
    EXPECT_THROW(SetPropByVariant(&host, "Color", QVariant(QStringLiteral("abc"))), EConvertError);
    // QVariant would wrap this to a negative number; the helper refuses it instead of writing garbage.
    EXPECT_THROW(SetPropByVariant(&host, "Tag", QVariant(QStringLiteral("99999999999999999999"))), EConvertError);
    // The conversion fails before the setter is called, so the old colour survives.
    EXPECT_EQ(host.FColor, 9);
}

// ---- Default input method ----------------------------------------------------------------------------------

class DefaultIme : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Sends system-wide INI settings to a temporary folder, so LoadDefaultIme neither reads
        // nor changes those of the machine.
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, dir.path());
        // Values no test expects, so a call that left the globals alone would be noticed.
        DefaultImeName = QStringLiteral("stale");
        DefaultImeMode = imClose;
    }
    void TearDown() override
    {
        // QSettings cannot report its former path, so the path moves on to a second, empty folder
        // and later code does not find what this test stored.
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, restoreDir.path());
    }
    QString storeFile() const { return ImeSettingsLocation(); }
    QTemporaryDir dir;
    QTemporaryDir restoreDir;
};

TEST_F(DefaultIme, MissingValueIsWrittenAndRead)
{
    LoadDefaultIme();
    EXPECT_EQ(DefaultImeName, QStringLiteral("注音"));
    EXPECT_EQ(DefaultImeMode, imChinese);
    // Proves that the redirection of SetUp took effect.
    ASSERT_TRUE(storeFile().startsWith(dir.path()));
    QSettings check(storeFile(), QSettings::IniFormat);
    EXPECT_EQ(check.value(QStringLiteral("IME_NAME")).toString(), QStringLiteral("注音"));
}

TEST_F(DefaultIme, EmptyValueIsReplacedByTheDefault)
{
    {
        // The organisation name must lead to the same file as ImeSettingsLocation, or the helper
        // would see a missing value instead of this one. The inner block matters too: the
        // destructor writes the value out before LoadDefaultIme runs.
        QSettings s(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Plumbeck"));
        s.setValue(QStringLiteral("IME_NAME"), QString());
    }
    LoadDefaultIme();
    EXPECT_EQ(DefaultImeName, QStringLiteral("注音"));
    QSettings check(storeFile(), QSettings::IniFormat);
    EXPECT_EQ(check.value(QStringLiteral("IME_NAME")).toString(), QStringLiteral("注音"));
}

TEST_F(DefaultIme, ExistingValueIsUsedAndLeftUntouched)
{
    {
        QSettings s(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Plumbeck"));
        s.setValue(QStringLiteral("IME_NAME"), QStringLiteral("倉頡"));
    }
    QFile f(storeFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    const QDateTime stamp = QFileInfo(f).lastModified();
    f.close();
    LoadDefaultIme();
    EXPECT_EQ(DefaultImeName, QStringLiteral("倉頡"));
    EXPECT_EQ(DefaultImeMode, imChinese);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Equal bytes alone would not reveal that the same value had been written again; the
    // modification time can.
    EXPECT_EQ(QFileInfo(f).lastModified(), stamp);
}

TEST_F(DefaultIme, StoreThatCannotBeWrittenGivesTheDefaultSilently)
{
    // A plain file where the store's folder should be: no rights help, not even root's.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, blocker.fileName());
    EXPECT_NO_THROW(LoadDefaultIme());
    EXPECT_EQ(DefaultImeName, QStringLiteral("注音"));
    EXPECT_EQ(DefaultImeMode, imChinese);
}

// ---- Shift keys --------------------------------------------------------------------------------------------

class KeyProbe : public QLineEdit
{
public:
    TShiftState Seen;
    // Starts true, so a false afterwards also proves that the key reached the handler.
    bool Overridden = true;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Read while the event is being handled, since the keys seen are those of the current key
        // event.
        Seen = GetShiftKeys();
        Overridden = ShiftKeysOverridden();
        QLineEdit::keyPressEvent(e);
    }
};

TEST(ShiftKeys, OverrideIsReadBackAndEmptyMeansReleased)
{
    SetShiftKeys(Qt::ShiftModifier);
    EXPECT_EQ(GetShiftKeys(), TShiftState(Qt::ShiftModifier));
    SetShiftKeys(Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    // The keypad flag is dropped: it tells where a key sits, not that a shift key is held.
    EXPECT_EQ(GetShiftKeys(), Qt::ControlModifier | Qt::AltModifier);
    SetShiftKeys({});
    // An empty override still counts as one and reports that no key is held; only ClearShiftKeys
    // goes back to the real keys.
    EXPECT_TRUE(ShiftKeysOverridden());
    EXPECT_EQ(GetShiftKeys(), TShiftState());
    ClearShiftKeys();
    EXPECT_FALSE(ShiftKeysOverridden());
}

TEST(ShiftKeys, NextRealKeyEndsTheOverride)
{
    KeyProbe probe;
    SetShiftKeys(Qt::ShiftModifier);
    // A key the framework hands on itself keeps the override...
    QKeyEvent synthetic(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // sendEvent delivers an event that is not spontaneous, while QTest marks its key clicks as
    // spontaneous like those of a real keyboard.
    QCoreApplication::sendEvent(&probe, &synthetic);
    EXPECT_TRUE(probe.Overridden);
    EXPECT_EQ(probe.Seen, TShiftState(Qt::ShiftModifier));
    // ...a key from the keyboard shows the real keys again.
    QTest::keyClick(&probe, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(probe.Overridden);
    // The override is gone for good, not just while that key was handled.
    EXPECT_FALSE(ShiftKeysOverridden());
}

TEST(ShiftKeys, WithoutOverrideTheKeysOfTheEventAreRead)
{
    KeyProbe probe;
    ClearShiftKeys();
    QTest::keyClick(&probe, Qt::Key_B, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(probe.Seen, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyClick(&probe, Qt::Key_B);
    EXPECT_EQ(probe.Seen, TShiftState());
}

// ---- Focus and selection -----------------------------------------------------------------------------------

class FocusForm : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *lay = new QVBoxLayout(&form);
        // The form owns the six edits. After the changes below only e0, e4 and e5 can be reached
        // with Tab.
        for (int i = 0; i < 6; ++i) {
            edits[i] = new QLineEdit(&form);
            edits[i]->setObjectName(QStringLiteral("e%1").arg(i));
            lay->addWidget(edits[i]);
        }
        edits[1]->setEnabled(false);
        edits[2]->setFocusPolicy(Qt::ClickFocus);   // no tab stop
        // Hidden explicitly, so showing the form does not bring it back.
        edits[3]->setVisible(false);
        form.show();
        QApplication::setActiveWindow(&form);
        // Until the window is active QApplication has no focus widget, and the focus checks would
        // mean nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        edits[0]->setFocus();
    }
    QString focused() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    QWidget form;
    QLineEdit *edits[6]{};
};

TEST_F(FocusForm, NextAndPriorSkipWhatCannotTakeTabAndWrap)
{
    struct Step {
        int from;
        bool prior;
        const char *to;
    };
    // Forward from e0 the disabled e1, the click-only e2 and the hidden e3 are passed over, giving
    // e4; from e5 the move wraps to e0. Backward, e0 wraps to e5 and e4 goes to e0.
    const Step steps[] = {{0, false, "e4"}, {4, false, "e5"}, {5, false, "e0"}, {0, true, "e5"}, {4, true, "e0"}};
    for (const Step &s : steps) {
        edits[s.from]->setFocus();
        MoveFocus(edits[s.from], s.prior);
        EXPECT_EQ(focused(), QString::fromLatin1(s.to)) << "from e" << s.from << (s.prior ? " prior" : " next");
    }
}

TEST_F(FocusForm, OldControlLeavesBeforeTheCallReturns)
{
    QStringList order;
    struct Watch : QObject {
        QStringList *order;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::FocusOut)
                *order << QStringLiteral("out:") + o->objectName();
            if (e->type() == QEvent::FocusIn)
                *order << QStringLiteral("in:") + o->objectName();
            // Lets the event go on to the edit; returning true would swallow the focus change
            // being watched.
            return false;
        }
    } watch;
    watch.order = &order;
    edits[0]->installEventFilter(&watch);
    edits[4]->installEventFilter(&watch);
    MoveFocus(edits[0], false);
    order << QStringLiteral("returned");
    // Code after MoveFocus may count on the old control's leave handling being done, which a
    // queued focus change would not give.
    EXPECT_EQ(order, (QStringList{QStringLiteral("out:e0"), QStringLiteral("in:e4"), QStringLiteral("returned")}));
}

TEST_F(FocusForm, OnlyControlStaysFocused)
{
    for (int i = 1; i < 6; ++i)
        edits[i]->setEnabled(false);
    // The search wraps round to its start and leaves the focus there; the null control below is
    // simply ignored.
    MoveFocus(edits[0], false);
    EXPECT_EQ(focused(), QStringLiteral("e0"));
    MoveFocus(nullptr, false);
}

TEST(EditSelection, CountsBig5Bytes)
{
    QLineEdit edit(QStringLiteral("申請A人"));
    int s = -1, e = -1;
    edit.setSelection(1, 2);   // 請A
    GetEditSelection(&edit, s, e);
    // 申 before the selection takes 2 bytes; 請 and A add 2 and 1, so the end is 5.
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 5);
    edit.setCursorPosition(4);
    GetEditSelection(&edit, s, e);
    // Without a selection both ends are the cursor: 2 + 2 + 1 + 2 bytes.
    EXPECT_EQ(s, 7);
    EXPECT_EQ(e, 7);
    // Selected backwards the start is still the lower end.
    edit.setCursorPosition(3);
    edit.cursorBackward(true, 2);
    GetEditSelection(&edit, s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 5);
}

TEST(EditSelection, ComboFocusProxyAndOthers)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("測試12"));
    combo.lineEdit()->setSelection(1, 3);   // 試12
    int s = -1, e = -1;
    GetEditSelection(&combo, s, e);
    // The combo box answers for its inner edit: 測 gives 2, then 試, 1 and 2 bring the end to 6.
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 6);

    QWidget box;
    auto *inner = new QLineEdit(QStringLiteral("代碼"), &box);
    box.setFocusProxy(inner);
    inner->setCursorPosition(1);
    // box is no edit itself; the result comes from its focus proxy, with the cursor behind one
    // two-byte character.
    GetEditSelection(&box, s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 2);

    QWidget plain;
    GetEditSelection(&plain, s, e);
    // A widget without text resets both values, so the 2s of the previous call do not linger.
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
}

} // namespace

#include "helpers_test.moc"
