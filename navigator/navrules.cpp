/*
 * Two pure functions turn one snapshot of the dataset's state into the buttons to enable, each
 * answering for its own group. Both start from an empty set, so a button whose condition fails is
 * simply absent from the result.
 */
#include "navrules.h"

namespace {
void Set(TVisibleButtons &set, TButtonID id, bool on)
{
    if (on)
        set.Include(id);
}
} // namespace

TVisibleButtons NavigationEnabled(const TNavState &s)
{
    const bool E = s.Enabled, A = s.Active, Ed = s.Editing;
    TVisibleButtons on;
    Set(on, tbbFirst, E && A && !s.Bof && !Ed);
    Set(on, tbbPrior, E && A && !s.Bof && !Ed);
    Set(on, tbbNext, E && A && !s.Eof && !Ed);
    Set(on, tbbLast, E && A && !s.Eof && !Ed);
    Set(on, tbbDelete, E && A && !Ed && s.CanModify && !(s.Bof && s.Eof));
    return on;
}

TVisibleButtons EditingEnabled(const TNavState &s)
{
    const bool E = s.Enabled, A = s.Active, Ed = s.Editing, H = s.HasChanges;
    const bool M = E && A && s.CanModify;
    const bool empty = s.Bof && s.Eof;
    TVisibleButtons on;
    Set(on, tbbAdd, M && !Ed);
    Set(on, tbbModify, M && !Ed && !empty);
    // A core's unsaved changes keep OK and Cancel open after the record itself was posted.
    Set(on, tbbCancel, s.HasCore ? M && (Ed || H) : M && Ed);
    Set(on, tbbOK, s.HasCore ? M && (Ed || H) : M && Ed);
    // With a core, an edit without changes still allows a query: Ed true and H false enables it,
    // while both true blocks it. Without a core, any editing blocks it.
    Set(on, tbbEnterQuery, s.HasCore ? M && A && !(Ed && H) : M && A && !Ed);
    Set(on, tbbClose, E && !Ed);
    Set(on, tbbCopyRecord, M && A && !Ed && !empty);
    return on;   // ExecQuery never: only EnterQuery opens it
}
