/*
 * Walks or splits names separated by semicolons; the walker returns empty names between
 * separators, while the other two functions drop them.
 */
#include "fieldlists.h"

QString NextFieldName(const QString &List, int &Pos)
{
    const int size = int(List.size());
    if (Pos < 1)
        Pos = 1;
    if (Pos > size) {
        Pos = size + 1;
        return {};
    }
    const int sep = int(List.indexOf(QLatin1Char(';'), Pos - 1));
    const int end = sep < 0 ? size : sep;
    const QString name = List.mid(Pos - 1, end - (Pos - 1));
    // For "A;B" Pos goes 1, 3, 4; 4 is size + 1, where further calls return an empty string.
    Pos = end + (sep < 0 ? 1 : 2);
    return name;
}

namespace {

QStringList fieldNames(const QString &List)
{
    return List.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

QString NormalizeFieldList(const QString &List)
{
    return fieldNames(List).join(QLatin1Char(';'));
}

void SplitFieldList(const QString &List, QStringList &Strings)
{
    Strings = fieldNames(List);
}
