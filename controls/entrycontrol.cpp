#include "entrycontrol.h"

#include "entrykeys_p.h"

#include <frame/exceptions.h>

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>

namespace {

// The entry control whose window lost the focus while it was entered (the part that had the focus).
QPointer<QWidget> gAway;

// Runs the away control's leaving when the focus comes to another widget of its window.
class TAwayWatch : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn || !gAway || !watched->isWidgetType())
            return false;
        auto *now = static_cast<QWidget *>(watched);
        QWidget *away = gAway;
        if (now->window() != away->window())
            return false;
        gAway = nullptr;
        if (now == away || away->isAncestorOf(now))
            return false;
        QPointer<QWidget> arriving(now);
        Guarded(away, [&] {
            QFocusEvent leave(QEvent::FocusOut, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(away, &leave);
        });
        // A refused leaving took the focus back: the widget that was to get it hears nothing.
        return !arriving || QApplication::focusWidget() != arriving;
    }
};

void watchAway(QWidget *away)
{
    static QPointer<QObject> watch;
    if (!watch) {
        watch = new TAwayWatch(qApp);
        qApp->installEventFilter(watch);
    }
    gAway = away;
}

} // namespace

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
        watchAway(target);
        if (steps.PassOn)
            steps.PassOn();
        return false;
    }
    FEntered = false;
    if (gAway == target)
        gAway = nullptr;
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
