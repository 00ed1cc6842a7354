#pragma once
// Key and focus rules shared by the entry controls.

#include <QChar>
#include <QString>
#include <Qt>

class QKeyEvent;
class QWidget;

namespace EntryKeys {

// Shift, Ctrl and Alt of a key event, nothing else.
Qt::KeyboardModifiers ShiftOf(const QKeyEvent *e);

// The character message a key gives, as the platform's edits receive it: #13 for Enter (#10 with Ctrl), #8 for
// Backspace, #27 for Escape, control codes #1..#26 for Ctrl+letter, the typed character otherwise; the null
// character for keys that type nothing.
QChar CharOf(const QKeyEvent *e);

// True when the focus, now at QApplication::focusWidget(), went to another widget of the same window outside
// 'control'. A focus loss to another window, a popup or to nothing is no leaving: the control stays the
// window's current one.
bool FocusLeftTo(const QWidget *control);

// Marks a control's leaving (its check and OnExit) as running. A message box shown meanwhile hands the focus to
// another window and back to whatever the window held last; entry controls take no focus-in or focus-out during
// that time as entering or leaving.
class TExitScope
{
public:
    explicit TExitScope(const QWidget *leaving);
    ~TExitScope();
    TExitScope(const TExitScope &) = delete;
    TExitScope &operator=(const TExitScope &) = delete;
    // True while some other control than 'control' (or one of its children) is leaving.
    static bool OtherLeaving(const QWidget *control);
    static bool AnyLeaving();

private:
    const QWidget *FPrevious;
};

} // namespace EntryKeys
