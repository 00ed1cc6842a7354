#include "entrycontrol.h"

#include "entrykeys_p.h"

bool TEntryFocus::Enter(const QWidget *control)
{
    if (FRefocusing || FEntered || EntryKeys::TExitScope::OtherLeaving(control))
        return false;
    FEntered = true;
    return true;
}

void TEntryFocus::TakeBack(QWidget *target)
{
    FEntered = true;
    FRefocusing = true;
    target->setFocus(Qt::OtherFocusReason);
    FRefocusing = false;
}
