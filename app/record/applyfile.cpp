#include "applyfile.h"

#include <frame/big5.h>
#include <frame/inifile.h>

#include <charconv>

namespace {

const QString kVersion = QStringLiteral("VERSION");
const QString kVer = QStringLiteral("Ver");

// Removes what the file's writer counts as blanks (control characters and the space) from both ends;
// a full-width space is text and stays.
QString trimBlanks(const QString &s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s.at(from).unicode() <= ' ')
        ++from;
    while (to > from && s.at(to - 1).unicode() <= ' ')
        --to;
    return s.mid(from, to - from);
}

QString num(qsizetype n) { return QString::number(n); }

QString answerLetter(TYesNoAnswer a, bool yesIsN)
{
    switch (a) {
    case ynYes: return yesIsN ? QStringLiteral("N") : QStringLiteral("Y");
    case ynNo: return yesIsN ? QStringLiteral("Y") : QStringLiteral("N");
    case ynUnanswered: break;
    }
    return QStringLiteral("0");   // what the reader assumes for a missing key: unanswered again
}

TYesNoAnswer answerOf(const QString &v, bool yesIsN)
{
    if (v == QLatin1String("N"))
        return yesIsN ? ynYes : ynNo;
    if (v == QLatin1String("Y"))
        return yesIsN ? ynNo : ynYes;
    return ynUnanswered;
}

// SAMP_SIGN stores 是 as "N", SAMP_REFUND stores 是 as "Y".
constexpr bool kSignYesIsN = true;
constexpr bool kRefundYesIsN = false;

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

    void Text(const TApplyRecord &a, const QString &section, const char *key, bool trim)
    {
        const QString k = QLatin1String(key);
        const QString &v = *a.Text(k);
        Add(section, k, trim ? trimBlanks(v) : v, FindField(k)->Label);
    }

    void Lines(const TApplyRecord &a, const QString &section, const char *countKey, const char *stem)
    {
        const QString st = QLatin1String(stem);
        const QStringList &lines = *a.Lines(st);
        const QString label = FindField(st)->Label;
        Add(section, QLatin1String(countKey), num(lines.size()), label);
        for (qsizetype i = 0; i < lines.size(); ++i)
            Add(section, st + num(i), lines[i], label);
    }
};

TWriteList buildWrites(const TApplyRecord &a)
{
    TWriteList w;
    w.Add(kVersion, kVer, QLatin1String(kApplyFileVersion), kVer);

    const QString apply = GroupSection(agApply);
    for (const char *k : {"APPLNAME_ID", "APPLNAME_CHI", "APPLNAME_ENG", "ADDR_CHI", "ADDR_ENG", "APPL_TEL",
                          "APPL_FAX", "APPL_EMAIL", "CONTACT", "CONTACT_TEL", "COPY_DELIVER_WAY", "COPY_CHI",
                          "COPY_ENG", "PAY_COMPANY_ID", "PAY_COMPANY"})
        w.Text(a, apply, k, false);

    const QString product = GroupSection(agProduct);
    for (const char *k : {"CCC_CODE", "CNAME", "ENAME", "TYPE", "MODEL"})
        w.Text(a, product, k, true);
    w.Lines(a, product, "OTHER_CHI_COUNT", "OTHER_CHI");
    w.Lines(a, product, "OTHER_ENG_COUNT", "OTHER_ENG");
    for (const char *k : {"PRO_COUNT", "SAM_COUNT", "TEST_KIND", "MCN_TYPE", "MCN_APPLNO"})
        w.Text(a, product, k, true);

    const QString report = GroupSection(agReport);
    const QString idLabel = TestItemFields()[0].Label, nameLabel = TestItemFields()[1].Label;
    w.Add(report, QStringLiteral("COUNT"), num(a.TestItems.size()), nameLabel);
    for (qsizetype i = 0; i < a.TestItems.size(); ++i) {
        w.Add(report, QStringLiteral("R_ID") + num(i), trimBlanks(a.TestItems[i].R_ID), idLabel);
        w.Add(report, QStringLiteral("R_NAME") + num(i), trimBlanks(a.TestItems[i].R_NAME), nameLabel);
    }

    const QString sample = GroupSection(agSample);
    w.Lines(a, sample, "SAMPLE_CHI_COUNT", "SAM_NAME_CHI");
    w.Lines(a, sample, "SAMPLE_ENG_COUNT", "SAM_NAME_ENG");
    w.Text(a, sample, "SAMP_ADDR", true);
    w.Add(sample, QStringLiteral("SAMP_SIGN"), answerLetter(a.SAMP_SIGN, kSignYesIsN), FindField(u"SAMP_SIGN")->Label);
    w.Add(sample, QStringLiteral("SAMP_REFUND"), answerLetter(a.SAMP_REFUND, kRefundYesIsN),
          FindField(u"SAMP_REFUND")->Label);
    w.Text(a, sample, "SAMP_DATE", true);
    w.Text(a, sample, "SAMP_TIME", true);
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
    const QByteArray b = trimBlanks(text).toLatin1();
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

// Reads one section's keys in order; a count that cannot be used ends the load.
class TReader
{
public:
    TReader(const TIniFile &ini, TApplyRecord &a) : FIni(ini), FApp(a) {}

    void Section(TApplyGroup g) { FSection = GroupSection(g); }

    QString Value(const QString &key, const QString &def = {}) const { return FIni.ReadString(FSection, key, def); }

    void Text(const char *key)
    {
        const QString k = QLatin1String(key);
        *FApp.Text(k) = trimBlanks(Value(k));
    }

    // False when the count was unusable; Stopped then names it.
    bool Count(const char *key, int &n)
    {
        const QString k = QLatin1String(key);
        if (parseCount(Value(k, QStringLiteral("0")), n))
            return true;
        Stopped = k;
        return false;
    }

    bool Lines(const char *countKey, const char *stem)
    {
        int n = 0;
        if (!Count(countKey, n))
            return false;
        const QString st = QLatin1String(stem);
        QStringList &lines = *FApp.Lines(st);
        for (int i = 0; i < n; ++i)
            lines.append(Value(st + num(i)));
        return true;
    }

    QString Stopped;

private:
    const TIniFile &FIni;
    TApplyRecord &FApp;
    QString FSection;
};

bool readAll(TReader &r, TApplyRecord &a)
{
    r.Section(agApply);
    for (const char *k : {"APPLNAME_ID", "APPLNAME_CHI", "APPLNAME_ENG", "ADDR_CHI", "ADDR_ENG", "APPL_TEL",
                          "APPL_FAX", "APPL_EMAIL", "CONTACT", "CONTACT_TEL", "COPY_DELIVER_WAY", "COPY_CHI",
                          "COPY_ENG", "PAY_COMPANY_ID", "PAY_COMPANY"})
        r.Text(k);

    r.Section(agProduct);
    for (const char *k : {"CCC_CODE", "CNAME", "ENAME", "TYPE", "MODEL"})
        r.Text(k);
    if (!r.Lines("OTHER_CHI_COUNT", "OTHER_CHI") || !r.Lines("OTHER_ENG_COUNT", "OTHER_ENG"))
        return false;
    for (const char *k : {"PRO_COUNT", "SAM_COUNT", "TEST_KIND", "MCN_TYPE", "MCN_APPLNO"})
        r.Text(k);

    r.Section(agReport);
    int count = 0;
    if (!r.Count("COUNT", count))
        return false;
    for (int i = 0; i < count; ++i)
        a.TestItems.append({trimBlanks(r.Value(QStringLiteral("R_ID") + num(i))),
                            trimBlanks(r.Value(QStringLiteral("R_NAME") + num(i)))});

    r.Section(agSample);
    if (!r.Lines("SAMPLE_CHI_COUNT", "SAM_NAME_CHI") || !r.Lines("SAMPLE_ENG_COUNT", "SAM_NAME_ENG"))
        return false;
    r.Text("SAMP_ADDR");
    a.SAMP_SIGN = answerOf(r.Value(QStringLiteral("SAMP_SIGN"), QStringLiteral("0")), kSignYesIsN);
    a.SAMP_REFUND = answerOf(r.Value(QStringLiteral("SAMP_REFUND"), QStringLiteral("0")), kRefundYesIsN);
    r.Text("SAMP_DATE");
    r.Text("SAMP_TIME");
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
    TReader reader(ini, Application);
    if (readAll(reader, Application)) {
        result.Outcome = loLoaded;
    } else {
        result.Outcome = loStopped;
        result.StoppedKey = reader.Stopped;
    }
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
