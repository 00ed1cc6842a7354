#include "entrycontrol.h"

#include "entrykeys_p.h"

#include <QPointer>

bool TEntryFocus::Enter(const QWidget *control)
{
    if (FRefocusing || FEntered || EntryKeys::TExitScope::OtherLeaving(control))
        return false;
    FEntered = true;
    return true;
}

bool TEntryFocus::Leaving(QWidget *control, QWidget *target, const TLeaveSteps &steps)
{
    // A focus-out without a focus-in (the focus was taken back before it arrived here) is no leaving.
    if (!FEntered)
        return false;
    if (!EntryKeys::FocusLeftTo(control)) {
        if (steps.PassOn)
            steps.PassOn();
        return false;
    }
    FEntered = false;
    QPointer<QWidget> self(control);
    EntryKeys::TExitScope scope(control);
    bool leave = true;
    try {
        leave = steps.Check();
    } catch (...) {
        if (self && steps.PassOn)
            steps.PassOn();
        throw;
    }
    if (!self)
        return true;
    if (!leave) {
        TakeBack(target);
        if (steps.Refused)
            steps.Refused();
        return true;
    }
    if (steps.PassOn)
        steps.PassOn();
    if (steps.Exit)
        steps.Exit();
    return false;
}

void TEntryFocus::TakeBack(QWidget *target)
{
    FEntered = true;
    FRefocusing = true;
    target->setFocus(Qt::OtherFocusReason);
    FRefocusing = false;
}
