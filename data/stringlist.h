#pragma once
// A list of text lines that tells its owner of every change, once per batch of changes: the SQL of a data core.

#include <QString>
#include <QStringList>

#include <functional>

class TStringList
{
public:
    TStringList() = default;
    TStringList(const TStringList &) = delete;
    TStringList &operator=(const TStringList &) = delete;

    const QStringList &Lines() const { return FLines; }
    int Count() const { return int(FLines.size()); }
    const QString &operator[](int i) const { return FLines.at(i); }
    // Every line followed by a line break, so text appended to it starts on a line of its own.
    QString Text() const;

    void Clear();
    void Add(const QString &line);
    void Assign(const QStringList &lines);

    // Changes between the two are told once, at the end.
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();

    std::function<void()> OnChange;

private:
    void Changed();

    QStringList FLines;
    int FUpdating = 0;
    bool FPending = false;
};
