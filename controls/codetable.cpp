/*
 * Keeps code/name entries grouped under classification names and answers lookups in both
 * directions. The lookups by code or name and FillCodeLists make a missing classification on first
 * use and run the LoadClassify hook on it, then scan its entries in order. GetCodes and GetNames
 * only read what is already there. Classification names match with ASCII letter case ignored,
 * while code matching follows the flag each classification copied when it was made.
 */
#include "codetable.h"

#include "codetable_p.h"

TCodeItem::~TCodeItem()
{
    Clear();
}

TCodeData *TCodeItem::Add(const QString &value, const QString &name, const QVariant &data)
{
    auto d = std::make_unique<TCodeData>();
    d->CodeValue = value;
    d->CodeName = name;
    d->CodeData = data;
    // Each entry has its own allocation, so the returned pointer survives later additions and ends
    // with Clear. Duplicate codes are accepted, and FindCode then returns the earliest.
    FEntries.push_back(std::move(d));
    return FEntries.back().get();
}

void TCodeItem::Clear()
{
    // Last first, as the entries were made.
    while (!FEntries.empty())
        FEntries.pop_back();
}

bool CodeText::SameIgnoringCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a.at(i), y = b.at(i);
        // Only a to z are folded, by subtracting 32: 'b' (98) becomes 'B' (66), while accented or
        // full-width letters must match exactly.
        if (x >= u'a' && x <= u'z')
            x = QChar(x.unicode() - 32);
        if (y >= u'a' && y <= u'z')
            y = QChar(y.unicode() - 32);
        if (x != y)
            return false;
    }
    return true;
}

namespace {
// Byte-for-byte for ASCII letters too, or with ASCII letter case ignored.
bool SameCode(const QString &a, const QString &b, bool exact)
{
    return exact ? a == b : CodeText::SameIgnoringCase(a, b);
}

// One field of every entry, in order.
QStringList EntryTexts(const TCodeItem *item, QString TCodeData::*field)
{
    QStringList out;
    for (int k = 0; k < item->Count(); ++k)
        out.append(item->Entries(k)->*field);
    return out;
}
} // namespace

THCustomCode::THCustomCode(QObject *owner) : QObject(owner) {}

THCustomCode::~THCustomCode()
{
    while (!FClassifies.empty())
        FClassifies.pop_back();
}

int THCustomCode::IndexOfClassify(const QString &name) const
{
    for (size_t i = 0; i < FClassifies.size(); ++i)
        if (CodeText::SameIgnoringCase(FClassifies[i]->Classify(), name))
            return int(i);
    return -1;
}

TCodeItem *THCustomCode::FindOrAddClassify(const QString &name)
{
    const int i = IndexOfClassify(name);
    TCodeItem *item = nullptr;
    if (i < 0) {
        FClassifies.push_back(std::make_unique<TCodeItem>(name, FCaseInSensitive));
        item = FClassifies.back().get();
        FClassifyFound = false;
    } else {
        item = FClassifies[size_t(i)].get();
        FClassifyFound = true;
    }
    // The hook runs on every call, so an override that only appends would double the entries of a
    // classification already filled. FClassifyFound is set beforehand, so the override can read
    // it.
    LoadClassify(item);
    return item;
}

void THCustomCode::LoadClassify(TCodeItem *) {}

TCodeItem *THCustomCode::Existing(const QString &name)
{
    // An existing classification is returned without running LoadClassify again; the result is
    // never null.
    const int i = IndexOfClassify(name);
    return i < 0 ? FindOrAddClassify(name) : FClassifies[size_t(i)].get();
}

void THCustomCode::GetCodes(const QString &name, QStringList &codes) const
{
    const int i = IndexOfClassify(name);
    if (i >= 0)
        codes = EntryTexts(FClassifies[size_t(i)].get(), &TCodeData::CodeValue);
}

void THCustomCode::GetNames(const QString &name, QStringList &names) const
{
    const int i = IndexOfClassify(name);
    if (i >= 0)
        names = EntryTexts(FClassifies[size_t(i)].get(), &TCodeData::CodeName);
}

void THCustomCode::FillCodeLists(const QString &name, QStringList &codes, QStringList &names)
{
    // Checking first keeps the hook from running again on a classification that is already there.
    if (IndexOfClassify(name) < 0)
        FindOrAddClassify(name);
    GetCodes(name, codes);
    GetNames(name, names);
}

const TCodeData *THCustomCode::FindCode(const QString &name, const QString &code)
{
    // Even a failed lookup can add a classification, which is why this method is not const.
    const TCodeItem *item = Existing(name);
    for (int k = 0; k < item->Count(); ++k)
        if (SameCode(item->Entries(k)->CodeValue, code, item->CaseInSensitive()))
            return item->Entries(k);
    return nullptr;
}

bool THCustomCode::CodeExists(const QString &name, const QString &code)
{
    return FindCode(name, code) != nullptr;
}

QString THCustomCode::NameOfCode(const QString &name, const QString &code)
{
    const TCodeData *d = FindCode(name, code);
    return d ? d->CodeName : QString();
}

QString THCustomCode::CodeOfName(const QString &name, const QString &text)
{
    const TCodeItem *item = Existing(name);
    for (int k = 0; k < item->Count(); ++k)
        if (item->Entries(k)->CodeName == text)
            return item->Entries(k)->CodeValue;
    // A null string means no match, but an entry whose code is empty also gives an empty result.
    return QString();
}
