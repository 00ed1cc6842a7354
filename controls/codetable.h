#pragma once
// Code tables: named classifications, each an ordered list of code/name entries, filled on first use through
// an overridable hook. Code boxes take their lists from one.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// One entry of a classification.
class TCodeData
{
public:
    QString CodeValue;
    QString CodeName;
    QVariant CodeData;

    void Assign(const TCodeData &source)
    {
        CodeValue = source.CodeValue;
        CodeName = source.CodeName;
        CodeData = source.CodeData;
    }
};

// One classification: its name, the case flag taken from the table when it was made, and its entries.
class TCodeItem
{
public:
    TCodeItem(QString name, bool caseInSensitive) : FClassify(std::move(name)), FCaseInSensitive(caseInSensitive) {}
    ~TCodeItem();

    const QString &Classify() const { return FClassify; }
    // True (the default): codes match byte for byte. False: ASCII letter case is ignored.
    bool CaseInSensitive() const { return FCaseInSensitive; }

    int Count() const { return int(FEntries.size()); }
    TCodeData *Entries(int i) const { return FEntries.at(size_t(i)).get(); }
    TCodeData *Add(const QString &value, const QString &name, const QVariant &data = QVariant());
    void Clear();

private:
    QString FClassify;
    bool FCaseInSensitive;
    std::vector<std::unique_ptr<TCodeData>> FEntries;
};

class THCustomCode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool CaseInSensitive READ CaseInSensitive WRITE SetCaseInSensitive)
public:
    explicit THCustomCode(QObject *owner = nullptr);
    ~THCustomCode() override;

    // Copied into each classification when it is made. Note the sense: true gives exact matching.
    bool CaseInSensitive() const { return FCaseInSensitive; }
    void SetCaseInSensitive(bool v) { FCaseInSensitive = v; }
    // Whether the last FindOrAddClassify found the classification already there.
    bool ClassifyFound() const { return FClassifyFound; }

    // Position of the first classification of that name, ASCII letter case ignored; -1 when none.
    int IndexOfClassify(const QString &name) const;
    // The classification, made (with the table's CaseInSensitive) when absent; LoadClassify runs either way.
    TCodeItem *FindOrAddClassify(const QString &name);
    int ClassifyCount() const { return int(FClassifies.size()); }
    TCodeItem *Classifies(int i) const { return FClassifies.at(size_t(i)).get(); }

    // The codes (names) of a classification in order; a classification that does not exist leaves the list.
    void GetCodes(const QString &name, QStringList &codes) const;
    void GetNames(const QString &name, QStringList &names) const;
    // Makes the classification when needed, then the codes go into the first list and the names into the second.
    void FillCodeLists(const QString &name, QStringList &codes, QStringList &names);

    virtual bool CodeExists(const QString &name, const QString &code);
    virtual QString NameOfCode(const QString &name, const QString &code);
    // Names always match byte for byte.
    virtual QString CodeOfName(const QString &name, const QString &text);

protected:
    // Fills a classification's entries; empty here.
    virtual void LoadClassify(TCodeItem *item);

private:
    TCodeItem *Existing(const QString &name);
    const TCodeData *FindCode(const QString &name, const QString &code);

    bool FCaseInSensitive = true;
    bool FClassifyFound = false;
    std::vector<std::unique_ptr<TCodeItem>> FClassifies;
};
