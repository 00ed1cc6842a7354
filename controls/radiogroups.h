#pragma once
// The keyboard entry radio group: its buttons hand their keys to the group, so Enter and the plain Up and Down
// arrows leave the group instead of moving between its buttons. Buttons are laid out in columns.

#include "entrycontrol.h"
#include "events.h"

#include <controls/styles.h>

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QGridLayout;
class QRadioButton;

class THCustomRadioGroup : public THEntryControl<QGroupBox>
{
    Q_OBJECT
public:
    explicit THCustomRadioGroup(QWidget *parent = nullptr);
    ~THCustomRadioGroup() override;

    // TabOnEnter, OnValid and Color: THEntryControl.

    // ---- the platform radio group's properties
    QString Caption() const { return title(); }
    void SetCaption(const QString &v) { setTitle(v); }
    const QStringList &Items() const { return FItems; }
    void SetItems(const QStringList &v);
    // -1: no button chosen.
    int ItemIndex() const { return FItemIndex; }
    // Choosing a button (by the program as by the user) fires OnClick; -1 clears the choice silently.
    void SetItemIndex(int v);
    int Columns() const { return FColumns; }
    void SetColumns(int v);
    QRadioButton *Button(int i) const { return FButtons.value(i); }
    int ButtonCount() const { return int(FButtons.size()); }

    TNotifyEvent OnClick;

protected:
    // The arrows leave the group only without modifiers.
    bool ArrowMoves(int key, Qt::KeyboardModifiers shift) const override;
    // The focused button, or the group while none of its buttons has the focus.
    QWidget *FocusOrigin() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    void ArrangeButtons();
    void UpdateTabStops();
    void ButtonChosen(int i);
    bool ButtonKey(QRadioButton *b, QKeyEvent *e);
    bool ButtonFocusOut(QRadioButton *b, QFocusEvent *e);

    QStringList FItems;
    QList<QRadioButton *> FButtons;
    QGridLayout *FLayout;
    int FItemIndex = -1;
    int FColumns = 1;
    TEntryFocus FFocus;
    bool FUpdating = false;
    bool FDestroying = false;
};

class THCoreRadioGroup : public THCustomRadioGroup, public TStyleLinkOwner
{
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE SetStyleLink)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
public:
    explicit THCoreRadioGroup(QWidget *parent = nullptr) : THCustomRadioGroup(parent), TStyleLinkOwner(this) {}

    // Parallel to the items; copied only when its text differs, in one assignment.
    const QStringList &Values() const { return FValues; }
    void SetValues(const QStringList &v);
    // Fires when Values changes.
    TNotifyEvent OnValuesChange;

private:
    QStringList FValues;
};

class THRadioGroup : public THCoreRadioGroup
{
    Q_OBJECT
    Q_PROPERTY(QStringList Values READ Values WRITE SetValues)
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE SetTabOnEnter)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
public:
    explicit THRadioGroup(QWidget *parent = nullptr) : THCoreRadioGroup(parent) {}
};
