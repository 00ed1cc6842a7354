#pragma once
// Key and focus rules shared by the entry controls.

#include <QChar>
#include <QString>
#include <Qt>

#include <functional>

class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QPoint;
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

// ---- the line edits' text rules (the keyboard edit and the data-bound edit)

// Room left in Big5 bytes for text replacing the edit's selection under 'limit'; -1 when 'limit' is no limit.
int RoomLeft(const QLineEdit *edit, int limit);

// The clipboard's text up to its first line break: a single-line edit takes the first line only.
QString ClipboardLine();

// An input-method commit taken as typed characters: each goes through 'keyPress' (which may change or consume
// it, or destroy the edit), 'admit' cuts what is left to what the edit takes, and 'base' (the platform's input
// method handling) gets the event, limited when anything was cut. 'afterwards' runs after a commit when the edit
// is still there (the skip). An event without a commit goes to 'base' only.
void CommitTyped(QWidget *edit, QInputMethodEvent *e, const std::function<void(QChar &)> &keyPress,
                 const std::function<QString(const QString &)> &admit,
                 const std::function<void(QInputMethodEvent *)> &base, const std::function<void()> &afterwards);

// The edit's own context menu, popped up at 'globalPos': Qt's menu pastes past the byte limit. 'paste' is the
// edit's limited paste; 'run' carries out every action, told whether the action changes the text.
void PopupEditMenu(QLineEdit *edit, const QPoint &globalPos, bool editable, const std::function<void()> &paste,
                   const std::function<void(const std::function<void()> &action, bool changes)> &run);

} // namespace EntryKeys
