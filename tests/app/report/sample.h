#pragma once
// Applications for the printing tests: a typical one and one with every text at its longest.

#include <app/record/applyrecord.h>

TApplyRecord TypicalApplication();
TApplyRecord MaximalApplication();
