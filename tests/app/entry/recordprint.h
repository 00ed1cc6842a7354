/*
 * Lets GoogleTest print a TApplyRecord: PrintTo is found by the argument's type when a comparison
 * fails, so include this header wherever records are compared.
 */
#pragma once
// Prints an application field by field, so a failed comparison shows which field differs.

#include <app/record/applyrecord.h>

#include <ostream>

inline void PrintTo(const TApplyRecord &a, std::ostream *os)
{
    *os << "{";
    for (const TFieldInfo &f : ApplyFields()) {
        *os << f.Key.toStdString() << "=";
        // The first accessor that returns a pointer decides the form; a key that none knows prints
        // an empty value.
        if (const QString *t = a.Text(f.Key))
            *os << '"' << t->toStdString() << '"';
        else if (const QStringList *l = a.Lines(f.Key))
            *os << '[' << l->join('|').toStdString() << ']';
        else if (const TYesNoAnswer *y = a.Answer(f.Key))
            *os << int(*y);
        *os << " ";
    }
    *os << "items=[";
    for (const TTestItem &i : a.TestItems)
        *os << i.R_ID.toStdString() << ":" << i.R_NAME.toStdString() << "|";
    *os << "]}";
}
