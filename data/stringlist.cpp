/*
 * Edits go through Changed, which calls OnChange at once or, inside a BeginUpdate/EndUpdate pair,
 * only marks them pending for the outermost EndUpdate to report.
 */
#include "stringlist.h"

QString TStringList::Text() const
{
    QString text;
    for (const QString &line : FLines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

void TStringList::Clear()
{
    if (FLines.isEmpty())
        return;
    FLines.clear();
    Changed();
}

void TStringList::Add(const QString &line)
{
    FLines.append(line);
    Changed();
}

void TStringList::Assign(const QStringList &lines)
{
    FLines = lines;
    Changed();
}

void TStringList::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate does nothing, so the counter never goes
    // negative.
    if (FUpdating > 0 && --FUpdating == 0 && FPending) {
        FPending = false;
        if (OnChange)
            OnChange();
    }
}

void TStringList::Changed()
{
    if (FUpdating > 0) {
        FPending = true;
        return;
    }
    if (OnChange)
        OnChange();
}
