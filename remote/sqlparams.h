#pragma once
// Named parameters (":name") in a statement's text, found by the same scan the client dataset uses.

#include <QList>
#include <QString>
#include <QStringList>

struct TSQLParamRef
{
    QString Name;
    qsizetype Start = 0;    // position of the colon
    qsizetype Length = 0;   // colon and name as written
};

// Every parameter occurrence in text order. A quote character outside a name toggles the literal state; "::"
// outside a literal starts no parameter; a name runs to a blank, ",", ";", ")", CR or LF, and a quoted name
// may hold blanks, its quotes removed.
QList<TSQLParamRef> ScanSQLParams(const QString &Sql);
// The distinct names in order of first appearance.
QStringList SQLParamNames(const QString &Sql);
