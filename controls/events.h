#pragma once
// The event slots of the entry controls: one handler each, sender first, in-out arguments by reference.

#include <QChar>
#include <Qt>

#include <functional>

class QObject;

using TNotifyEvent = std::function<void(QObject *Sender)>;
// CanLeave is true on entry; a handler that sets it false keeps the focus in the control.
using TValidEvent = std::function<void(QObject *Sender, bool &CanLeave)>;
// The character typed; a handler that sets it to the null character discards it.
using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;
// The key (a Qt::Key value) and the Shift, Ctrl and Alt held; setting Key to 0 ends its handling.
using TKeyEvent = std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;
