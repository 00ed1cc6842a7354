#pragma once
// Field lists written as names separated by ";" ("A;B;C"), shared by the frame and the data framework.

#include <QString>
#include <QStringList>

// The characters from Pos (1-based) up to the next ";" or the end; Pos moves past that ";" (or to one past the
// end).
QString NextFieldName(const QString &List, int &Pos);
// The nonempty names, in order, joined with ";".
QString NormalizeFieldList(const QString &List);
// Strings becomes the nonempty names of List, in order, in one assignment.
void SplitFieldList(const QString &List, QStringList &Strings);
