#pragma once
// Which buttons the bar enables for the state of the dataset it watches: plain rules the bar applies after
// every click and whenever the dataset moves, changes or starts or ends editing.

#include "navtypes.h"

struct TNavState {
    bool Enabled = false;     // E: the bar itself is enabled
    bool Active = false;      // A: the data source has an open dataset
    bool Editing = false;     // Ed: the dataset is in edit or insert state
    bool Bof = true;
    bool Eof = true;
    bool CanModify = false;   // the dataset can be modified
    bool HasChanges = false;  // H: the core holds changes not yet saved
    bool HasCore = false;
};

// The buttons each rule sets; Help is never among them.
constexpr TVisibleButtons NavigationButtons{tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete};
constexpr TVisibleButtons EditingButtons{tbbAdd,   tbbModify, tbbCancel,     tbbOK,
                                         tbbEnterQuery, tbbClose, tbbCopyRecord, tbbExecQuery};

// Of NavigationButtons, those to enable.
TVisibleButtons NavigationEnabled(const TNavState &s);
// Of EditingButtons, those to enable.
TVisibleButtons EditingEnabled(const TNavState &s);
