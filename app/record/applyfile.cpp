#include "applyfile.h"

#include <frame/big5.h>
#include <frame/inifile.h>

#include <charconv>

namespace {

const QString kVersion = QStringLiteral("VERSION");
const QString kVer = QStringLiteral("Ver");

QString num(qsizetype n) { return QString::number(n); }

// An answer's letters: the field's letter for 是, the other for 否.
QString answerLetter(const TFieldInfo &f, TYesNoAnswer a)
{
    const char other = f.YesLetter == 'N' ? 'Y' : 'N';
    switch (a) {
    case ynYes: return QString(QLatin1Char(f.YesLetter));
    case ynNo: return QString(QLatin1Char(other));
    case ynUnanswered: break;
    }
    return QStringLiteral("0");   // what the reader assumes for a missing key: unanswered again
}

TYesNoAnswer answerOf(const TFieldInfo &f, const QString &v)
{
    if (v.size() != 1 || (v.at(0) != QLatin1Char('N') && v.at(0) != QLatin1Char('Y')))
        return ynUnanswered;
    return v.at(0) == QLatin1Char(f.YesLetter) ? ynYes : ynNo;
}

constexpr TApplyGroup kFileGroups[] = {agApply, agProduct, agReport, agSample};

struct TWrite {
    QString Section;
    QString Key;
    QString Value;
    QString Label;
};

// Every key of one save in file order, built first so that nothing is written when one value is unusable.
class TWriteList
{
public:
    QList<TWrite> Items;

    void Add(const QString &section, const QString &key, const QString &value, const QString &label)
    {
        Items.append({section, key, value, label});
    }

};

TWriteList buildWrites(const TApplyRecord &a)
{
    TWriteList w;
    w.Add(kVersion, kVer, QLatin1String(kApplyFileVersion), kVer);
    for (const TApplyGroup g : kFileGroups) {
        const QString section = GroupSection(g);
        if (g == agReport) {
            const QList<TFieldInfo> &itemFields = TestItemFields();
            w.Add(section, itemFields.constFirst().CountKey, num(a.TestItems.size()), itemFields.constLast().Label);
            for (qsizetype i = 0; i < a.TestItems.size(); ++i)
                for (const TFieldInfo &f : itemFields)
                    w.Add(section, f.Key + num(i), TrimBlanks(a.TestItems[i].*f.ItemMember), f.Label);
        }
        for (const TFieldInfo &f : ApplyFields()) {
            if (f.Group != g)
                continue;
            if (f.TextMember) {
                const QString &v = a.*f.TextMember;
                w.Add(section, f.Key, f.Trim ? TrimBlanks(v) : v, f.Label);
            } else if (f.LinesMember) {
                const QStringList &lines = a.*f.LinesMember;
                w.Add(section, f.CountKey, num(lines.size()), f.Label);
                for (qsizetype i = 0; i < lines.size(); ++i)
                    w.Add(section, f.Key + num(i), lines[i], f.Label);
            } else if (f.AnswerMember) {
                w.Add(section, f.Key, answerLetter(f, a.*f.AnswerMember), f.Label);
            }
        }
    }
    return w;
}

void checkWrites(const TWriteList &w)
{
    for (const TWrite &item : w.Items) {
        if (item.Value.contains(QLatin1Char('\n')) || item.Value.contains(QLatin1Char('\r')))
            throw EApplyFieldError(QStringLiteral("「%1」(%2)不可含有換行，無法儲存!").arg(item.Label, item.Key),
                                   item.Key);
        bool ok = false;
        Big5::encode(item.Value, ok);
        if (const int bad = ok ? -1 : Big5::firstUnencodable(item.Value); bad >= 0) {
            const QString ch = item.Value.at(bad).isHighSurrogate() ? item.Value.mid(bad, 2) : item.Value.mid(bad, 1);
            throw EApplyFieldError(
                QStringLiteral("「%1」(%2)含有 Big5 無法表示的字元「%3」，無法儲存!").arg(item.Label, item.Key, ch),
                item.Key);
        }
    }
}

// A count the file can use: a decimal whole number (sign allowed) no larger than the limit.
bool parseCount(const QString &text, int &count)
{
    const QByteArray b = TrimBlanks(text).toLatin1();
    const char *first = b.constData(), *last = first + b.size();
    if (first != last && *first == '+')
        ++first;
    int n = 0;
    const auto [ptr, ec] = std::from_chars(first, last, n);
    if (first == last || ec != std::errc() || ptr != last || n > kMaxApplyCount)
        return false;
    count = n;
    return true;
}

// Reads the keys in the file's order; a count that cannot be used ends the load, naming its key.
bool readAll(const TIniFile &ini, TApplyRecord &a, QString &stopped)
{
    QString section;
    const auto value = [&](const QString &key, const QString &def = {}) { return ini.ReadString(section, key, def); };
    const auto count = [&](const QString &key, int &n) {
        if (parseCount(value(key, QStringLiteral("0")), n))
            return true;
        stopped = key;
        return false;
    };
    for (const TApplyGroup g : kFileGroups) {
        section = GroupSection(g);
        if (g == agReport) {
            const QList<TFieldInfo> &itemFields = TestItemFields();
            int n = 0;
            if (!count(itemFields.constFirst().CountKey, n))
                return false;
            for (int i = 0; i < n; ++i) {
                TTestItem item;
                for (const TFieldInfo &f : itemFields)
                    item.*f.ItemMember = TrimBlanks(value(f.Key + num(i)));
                a.TestItems.append(std::move(item));
            }
        }
        for (const TFieldInfo &f : ApplyFields()) {
            if (f.Group != g)
                continue;
            if (f.TextMember) {
                a.*f.TextMember = TrimBlanks(value(f.Key));
            } else if (f.LinesMember) {
                int n = 0;
                if (!count(f.CountKey, n))
                    return false;
                QStringList &lines = a.*f.LinesMember;
                for (int i = 0; i < n; ++i)
                    lines.append(value(f.Key + num(i)));
            } else if (f.AnswerMember) {
                a.*f.AnswerMember = answerOf(f, value(f.Key, QStringLiteral("0")));
            }
        }
    }
    return true;
}

} // namespace

QString VersionMismatchMessage() { return QStringLiteral("無法讀取!資料版本不符!"); }
QString SaveDoneMessage() { return QStringLiteral("儲存完畢!"); }

void WriteApplyIni(TIniFile &ini, const TApplyRecord &Application)
{
    const TWriteList writes = buildWrites(Application);
    checkWrites(writes);
    QString erased;
    for (const TWrite &w : writes.Items) {
        // Each data section is erased once, just before its first key, so it comes back whole at the end.
        if (w.Section != kVersion && w.Section != erased) {
            ini.EraseSection(w.Section);
            erased = w.Section;
        }
        ini.WriteString(w.Section, w.Key, w.Value);
    }
}

TLoadResult ReadApplyIni(const TIniFile &ini, TApplyRecord &Application)
{
    TLoadResult result;
    if (ini.ReadString(kVersion, kVer, QString()) != QLatin1String(kApplyFileVersion))
        return result;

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
    return ReadApplyIni(TIniFile(FileName), Application);
}
