#pragma once
// Applications for the printing tests: a typical one and one with every text at its longest.

#include <app/record/applyrecord.h>

TApplyRecord TypicalApplication();
TApplyRecord MaximalApplication();
// count test items of the longest code and name: "A000001" and "項目01" followed by 74 bytes; with the
// hyphen and the comma each fills a line of the main form's test-item box.
QList<TTestItem> LongTestItems(int count);
