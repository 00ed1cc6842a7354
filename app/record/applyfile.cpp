/*
 * Turns an application record into the sections of an INI text and back, both ways walking the
 * same group order and field tables. A save first converts the whole record into section texts
 * held in memory, where the first value that cannot be stored throws, then hands these texts to
 * the INI object and last has the file updated. A load compares the version, clears the record and
 * fills it group by group until it is done or meets a count it cannot use. Because both directions
 * take keys and members from the tables, a changed row there changes what is written and read
 * together.
 */
#include "applyfile.h"

#include <frame/big5.h>
#include <frame/inifile.h>

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>

namespace {

const QString kVersion = QStringLiteral("VERSION");
const QString kVer = QStringLiteral("Ver");

QString num(qsizetype n) { return QString::number(n); }

// An answer's letters: the field's letter for 是, the other for 否.
QString answerLetter(const TFieldInfo &f, TYesNoAnswer a)
{
    // The letter for 是 differs by field: SAMP_SIGN has YesLetter N, so 是 is stored as N and 否 as
    // Y, while SAMP_REFUND stores 是 as Y and 否 as N.
    const char other = f.YesLetter == 'N' ? 'Y' : 'N';
    switch (a) {
    case ynYes: return QString(QLatin1Char(f.YesLetter));
    case ynNo: return QString(QLatin1Char(other));
    case ynUnanswered: break;
    }
    return QStringLiteral("0");   // what the reader assumes for a missing key: unanswered again
}

// The reverse of answerLetter. The value must be exactly one capital N or Y; "0", an empty text,
// "y" or "Y " all give unanswered instead of stopping the load.
TYesNoAnswer answerOf(const TFieldInfo &f, const QString &v)
{
    if (v.size() != 1 || (v.at(0) != QLatin1Char('N') && v.at(0) != QLatin1Char('Y')))
        return ynUnanswered;
    return v.at(0) == QLatin1Char(f.YesLetter) ? ynYes : ynNo;
}

// This order fixes both the order of the rewritten sections and the order of reading, so it also
// decides which groups are already filled when a load stops at a bad count.
constexpr TApplyGroup kFileGroups[] = {agApply, agProduct, agReport, agSample};

// The data sections of one save in file order. Each value is converted once, straight into its section's
// text, and the conversion is its check: nothing is written to the file before every value has passed.
class TWriter
{
public:
    struct TSection {
        QString Name;
        TIniFile::TSectionText Text;
    };
    QList<TSection> Sections;

    // Must be called before the first Add of a group, since Add puts its line into the last
    // section of the list.
    void Section(TApplyGroup g) { Sections.append({GroupSection(g), {}}); }

    // An index below 0 means the key stands alone; from 0 up it is the number after the stem, so
    // OTHER_CHI with index 3 is reported as OTHER_CHI3.
    void Add(const QByteArray &key, qsizetype index, QStringView value, const QString &label)
    {
        if (!Sections.last().Text.Add(key, index, value))
            Refuse(QString::fromLatin1(key) + (index >= 0 ? num(index) : QString()), value.toString(), label);
    }

private:
    // Runs after a conversion has failed and finds the reason to report, always ending in an
    // exception. A line break is looked for first, then a single character outside Big5; what
    // remains is a value that fails as a whole and has no character to name.
    [[noreturn]] static void Refuse(const QString &key, const QString &value, const QString &label)
    {
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
            throw EApplyFieldError(QStringLiteral("「%1」(%2)不可含有換行，無法儲存!").arg(label, key), key);
        const int bad = Big5::firstUnencodable(value);
        if (bad < 0)   // every character alone passes, together they do not come back
            throw EConvertError(QStringLiteral("Invalid INI value: %1").arg(value));
        // A character outside the basic plane takes two UTF-16 units, so both are cut out; one
        // alone would not show as a character in the message.
        const QString ch = value.at(bad).isHighSurrogate() ? value.mid(bad, 2) : value.mid(bad, 1);
        throw EApplyFieldError(
            QStringLiteral("「%1」(%2)含有 Big5 無法表示的字元「%3」，無法儲存!").arg(label, key, ch), key);
    }
};

// The file keys of the fields in ApplyFields() order, and of the test items, as bytes: made once.
struct TFileKeys {
    // Both lists run parallel to ApplyFields(), so index n means the same field in all three.
    // CountKeys holds an empty entry for fields that are not line lists, which keeps the indexes
    // in step.
    QList<QByteArray> Keys, CountKeys;
    QByteArray ItemCount, ItemStems[2];
};

const TFileKeys &fileKeys()
{
    static const TFileKeys keys = [] {
        TFileKeys k;
        for (const TFieldInfo &f : ApplyFields()) {
            k.Keys.append(f.Key.toLatin1());
            k.CountKeys.append(f.CountKey.toLatin1());
        }
        const QList<TFieldInfo> &itemFields = TestItemFields();
        k.ItemCount = itemFields.constFirst().CountKey.toLatin1();
        k.ItemStems[0] = itemFields[0].Key.toLatin1();
        k.ItemStems[1] = itemFields[1].Key.toLatin1();
        return k;
    }();
    return keys;
}

// Builds all four sections without changing the record or any INI object, so an exception from Add
// leaves nothing half done. Each group is walked twice: once to add up sizes for Reserve, once to
// convert.
TWriter convertAll(const TApplyRecord &a)
{
    const TFileKeys &keys = fileKeys();
    const QList<TFieldInfo> &fields = ApplyFields();
    TWriter w;
    for (const TApplyGroup g : kFileGroups) {
        w.Section(g);
        // The section's size first, so that its text is made in one buffer.
        qsizetype chars = 0, lines = 0;
        // The test items have one count line and two lines each, so 3 items make 1 + 2 * 3 = 7
        // lines. The character sum uses the untrimmed texts and leaves out the digits of the count
        // and of the indexes.
        if (g == agReport) {
            lines += 1 + 2 * a.TestItems.size();
            for (const TTestItem &item : a.TestItems)
                chars += keys.ItemStems[0].size() + keys.ItemStems[1].size() + item.R_ID.size() + item.R_NAME.size();
        }
        for (qsizetype n = 0; n < fields.size(); ++n) {
            const TFieldInfo &f = fields[n];
            if (f.Group != g)
                continue;
            if (f.TextMember) {
                chars += keys.Keys[n].size() + (a.*f.TextMember).size();
                ++lines;
            } else if (f.LinesMember) {
                lines += 1 + (a.*f.LinesMember).size();
                chars += keys.CountKeys[n].size();
                for (const QString &line : a.*f.LinesMember)
                    chars += keys.Keys[n].size() + line.size();
            } else {
                chars += keys.Keys[n].size();
                ++lines;
            }
        }
        w.Sections.last().Text.Reserve(chars, lines);
        // The test items are written from their own table. No row of ApplyFields() belongs to
        // agReport, so the field loop below adds nothing to this section. Two items give COUNT,
        // R_ID0, R_NAME0, R_ID1, R_NAME1.
        if (g == agReport) {
            const QList<TFieldInfo> &itemFields = TestItemFields();
            w.Add(keys.ItemCount, -1, num(a.TestItems.size()), itemFields.constLast().Label);
            QString TTestItem::*const members[2] = {itemFields[0].ItemMember, itemFields[1].ItemMember};
            const TTestItem *const items = a.TestItems.constData();
            for (qsizetype i = 0; i < a.TestItems.size(); ++i)
                for (int k = 0; k < 2; ++k)
                    w.Add(keys.ItemStems[k], i, TrimBlanks(QStringView(items[i].*members[k])), itemFields[k].Label);
        }
        for (qsizetype n = 0; n < fields.size(); ++n) {
            const TFieldInfo &f = fields[n];
            if (f.Group != g)
                continue;
            const QByteArray &key = keys.Keys[n];
            if (f.TextMember) {
                const QString &v = a.*f.TextMember;
                // Applicant values keep their outer blanks in the file, but readAll trims all text
                // fields, so such blanks do not survive a save and a load.
                w.Add(key, -1, f.Trim ? TrimBlanks(QStringView(v)) : QStringView(v), f.Label);
            } else if (f.LinesMember) {
                const QStringList &lines = a.*f.LinesMember;
                // The count goes first and is written for an empty list too, as 0 with no numbered
                // lines after it.
                w.Add(keys.CountKeys[n], -1, num(lines.size()), f.Label);
                for (qsizetype i = 0; i < lines.size(); ++i)
                    w.Add(key, i, lines[i], f.Label);
            } else if (f.AnswerMember) {
                w.Add(key, -1, answerLetter(f, a.*f.AnswerMember), f.Label);
            }
        }
    }
    return w;
}

// A count the file can use: a decimal whole number (sign allowed) no larger than the limit.
bool parseCount(const QString &text, int &count)
{
    const QByteArray b = TrimBlanks(text).toLatin1();
    const char *first = b.constData(), *last = first + b.size();
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over
    // here.
    if (first != last && *first == '+')
        ++first;
    int n = 0;
    const auto [ptr, ec] = std::from_chars(first, last, n);
    // The whole text must be used up: "12" passes, "12a", an empty text and a number too large for
    // int do not. 9999 is the largest count taken. A negative number passes, and the readers then
    // read no entries.
    if (first == last || ec != std::errc() || ptr != last || n > kMaxApplyCount)
        return false;
    // Set on success only, so a refused text leaves the caller's count as it was.
    count = n;
    return true;
}

// The numbered keys of a list in their order, stem0, stem1, ..., counted up in one buffer.
class TNumberedKeys
{
public:
    explicit TNumberedKeys(const QString &stem) : FStem(stem.size())
    {
        FKey.resize(FStem + 1);
        std::copy_n(stem.utf16(), FStem, FKey.data());
        FKey[FStem] = u'0';
    }
    // The view points into the buffer that Next changes, so use it before the next call of Next
    // and do not keep it.
    QStringView Key() const { return QStringView(FKey.constData(), FKey.size()); }
    void Next()
    {
        // Adds 1 to the decimal digits from the right: each 9 becomes 0 and the carry moves left.
        // R_ID19 becomes R_ID20; for R_ID99 the carry runs out at the stem and a 1 is inserted,
        // giving R_ID100. Stopping at FStem keeps digits within the stem itself unchanged.
        qsizetype i = FKey.size() - 1;
        while (i >= FStem && FKey[i] == u'9')
            FKey[i--] = u'0';
        if (i >= FStem)
            ++FKey[i];
        else
            FKey.insert(FStem, u'1');
    }

private:
    qsizetype FStem;
    QVarLengthArray<char16_t, 64> FKey;
};

// Reads the keys in the file's order, each key of a section once; a count that cannot be used ends the load,
// naming its key.
bool readAll(const TIniFile &ini, TApplyRecord &a, QString &stopped)
{
    for (const TApplyGroup g : kFileGroups) {
        TIniFile::TSectionReader section(ini, GroupSection(g));
        // A missing count key is read as "0" and gives an empty list; a text parseCount refuses
        // puts the key into stopped and makes readAll return false.
        const auto count = [&](const QString &k, int &n) {
            if (parseCount(section.Read(k, QStringLiteral("0")), n))
                return true;
            stopped = k;
            return false;
        };
        if (g == agReport) {
            const QList<TFieldInfo> &itemFields = TestItemFields();
            int n = 0;
            if (!count(itemFields.constFirst().CountKey, n))
                return false;
            // Both keys must advance once per item, also when a value turns out empty, or the
            // codes and names of later items would no longer belong together.
            TNumberedKeys keys[2] = {TNumberedKeys(itemFields[0].Key), TNumberedKeys(itemFields[1].Key)};
            QString TTestItem::*const members[2] = {itemFields[0].ItemMember, itemFields[1].ItemMember};
            a.TestItems.resize(std::max(n, 0));   // a count below 0 reads none
            // Taken after the resize, which may move the items; the list keeps its size while this
            // pointer is in use.
            TTestItem *const items = a.TestItems.data();
            for (int i = 0; i < n; ++i) {
                for (int k = 0; k < 2; ++k) {
                    items[i].*members[k] = TrimBlanks(section.Read(keys[k].Key()));
                    keys[k].Next();
                }
            }
        }
        for (const TFieldInfo &f : ApplyFields()) {
            if (f.Group != g)
                continue;
            if (f.TextMember) {
                // Trims whatever f.Trim says; that flag concerns writing alone.
                a.*f.TextMember = TrimBlanks(section.Read(f.Key));
            } else if (f.LinesMember) {
                int n = 0;
                if (!count(f.CountKey, n))
                    return false;
                // Lines are appended, so the list has to be empty beforehand; ReadApplyIni sees to
                // that with Clear.
                QStringList &lines = a.*f.LinesMember;
                lines.reserve(n);
                TNumberedKeys keys(f.Key);
                for (int i = 0; i < n; ++i, keys.Next())
                    lines.append(section.Read(keys.Key()));
            } else if (f.AnswerMember) {
                a.*f.AnswerMember = answerOf(f, section.Read(f.Key, QStringLiteral("0")));
            }
        }
    }
    return true;
}

} // namespace

QString VersionMismatchMessage() { return QStringLiteral("無法讀取!資料版本不符!"); }
QString SaveDoneMessage() { return QStringLiteral("儲存完畢!"); }

QString LoadFailureMessage(const TLoadResult &Result)
{
    switch (Result.Outcome) {
    case loLoaded: break;
    case loRefused: return VersionMismatchMessage();
    case loStopped: return QStringLiteral("讀取未完成: %1 的值無法使用").arg(Result.StoppedKey);
    }
    return QString();
}

void WriteApplyIni(TIniFile &ini, const TApplyRecord &Application)
{
    // Has to stay ahead of the first write: if a value is refused, not even the version line has
    // been set.
    TWriter w = convertAll(Application);
    ini.WriteString(kVersion, kVer, QLatin1String(kApplyFileVersion));
    // Each data section is erased and written again whole, so it comes back at the end in its order.
    for (TWriter::TSection &section : w.Sections)
        ini.ReplaceSection(section.Name, std::move(section.Text));
}

TLoadResult ReadApplyIni(const TIniFile &ini, TApplyRecord &Application)
{
    TLoadResult result;
    // The result starts as loRefused, so returning here, before Clear, leaves the record as it
    // was. The comparison is of text: "1.00" or a missing Ver does not match "1.0".
    if (ini.ReadString(kVersion, kVer, QString()) != QLatin1String(kApplyFileVersion))
        return result;

    // After a stopped load the fields not reached keep what Clear gave them. If OTHER_CHI_COUNT is
    // unusable, CNAME is already loaded, while PRO_COUNT is still "1", TEST_KIND still "2" and the
    // test items are empty.
    Application.Clear();
    if (readAll(ini, Application, result.StoppedKey))
        result.Outcome = loLoaded;
    else
        result.Outcome = loStopped;
    return result;
}

void SaveApplyFile(const QString &FileName, const TApplyRecord &Application)
{
    if (FileName.isEmpty())
        return;
    // Only UpdateFile touches the disk, and only after every value has passed.
    TIniFile ini(FileName);
    WriteApplyIni(ini, Application);
    ini.UpdateFile();
}

TLoadResult LoadApplyFile(const QString &FileName, TApplyRecord &Application)
{
    if (FileName.isEmpty())
        return {};
    // The temporary INI object lives until ReadApplyIni has returned, so the section readers made
    // from it there stay valid.
    return ReadApplyIni(TIniFile(FileName), Application);
}
