#pragma once
// Code comparison shared by the code tables and the code box.

#include <QString>

namespace CodeText {

// The same code with ASCII letter case ignored; every other character compares exactly.
bool SameIgnoringCase(const QString &a, const QString &b);

} // namespace CodeText
