#pragma once
// Free-standing helpers of the widget layer that the frame and the entry controls share: published properties
// by name, keyboard and focus helpers. The field lists and the default input method are the ground's; they come
// along for the controls that use both.

#include <frame/fieldlists.h>
#include <frame/ime.h>

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <Qt>

class QObject;
class QWidget;

// Shift, Ctrl and Alt as a set (Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier).
using TShiftState = Qt::KeyboardModifiers;

// ---- Properties by name ------------------------------------------------------------------------------------
// Only properties the class publishes (Q_PROPERTY) count; any other name does nothing and returns nothing.
// "Class kind" means a QObject pointer, or a QFont, which stands for a control's own font object.

bool HasPublishedProp(const QObject *Component, const char *Name);

// The object the property holds; nullptr when the name is not published or the property is not a QObject.
QObject *GetPropObject(const QObject *Component, const char *Name);

// For a QFont property: the control's font takes every setting of Value (a QFont). For a QObject-pointer
// property: the property is set to Value (a QObject *). Other kinds and unknown names are left alone.
void AssignPropObject(QObject *Component, const char *Name, const QVariant &Value);
void AssignPropObject(QObject *Component, const char *Name, QObject *Value);
void AssignPropObject(QObject *Component, const char *Name, const QFont &Value);

// Integer and set (flag) properties get Value as an integer, character and text properties Value as text;
// other kinds are left unchanged. A value that is no integer raises EConvertError.
void SetPropByVariant(QObject *Control, const char *Name, const QVariant &Value);

// ---- Keyboard and focus ------------------------------------------------------------------------------------

// Qt cannot write the keyboard state, so this sets a process-wide override of Shift, Ctrl and Alt that
// GetShiftKeys (and the framework's own key handling through it) reads instead of the real keys. The empty set
// means "all three released". The override lasts until the next key event from the window system (or from
// QTest), which shows the real keys again, or until ClearShiftKeys.
void SetShiftKeys(TShiftState Shift);
void ClearShiftKeys();
bool ShiftKeysOverridden();

// Shift, Ctrl and Alt that are down now (the override when one is set).
TShiftState GetShiftKeys();

// Moves the focus from Control to the next (Prior: previous) widget of its window in tab order that can take the
// focus by Tab, wrapping at either end. Synchronous: the old control has had its focus-out before this returns
// (the window must be the active one, as it is while a user types).
void MoveFocus(QWidget *Control, bool Prior);

// Start and end of an edit's selection (the caret for both when nothing is selected) as Big5 byte columns.
// Takes a QLineEdit, an editable QComboBox, or a widget whose focus proxy is one; anything else gives 0, 0.
void GetEditSelection(const QWidget *Edit, int &Start, int &End);
