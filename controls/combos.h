#pragma once
// The keyboard entry combo box: Enter and (in the drop-down style, with no modifier) the arrows move between
// fields, a read-only flag that keeps the list closed, and the list of values behind the items.

#include "entrycontrol.h"
#include "events.h"

#include <controls/styles.h>
#include <gui/helpers.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QPointer>
#include <QStringList>

enum TComboBoxStyle : quint8 { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// Whether typing into the text part completes the text from the items (the platform's way) or not (a combo box
// whose text part only ever shows the chosen item).
enum class TTextCompletion : quint8 { Inline, None };

class THCustomComboBox : public THTextEntryControl<QComboBox>
{
    Q_OBJECT
public:
    explicit THCustomComboBox(QWidget *parent = nullptr, TTextCompletion completion = TTextCompletion::Inline);
    ~THCustomComboBox() override;

    // TabOnEnter, OnValid, the input method, Color and TabStop: THTextEntryControl.
    bool ReadOnly() const { return FReadOnly; }
    // Stores the flag, makes the text part read-only to match and tells ReadOnlyChanged; while set, the list
    // does not drop down.
    void SetReadOnly(bool v);
    // The text part's read-only state alone; the flag stays.
    void SetEditReadOnly(bool v);
    // Entry i is the value of item i.
    const QStringList &Values() const { return FValues; }
    void SetValues(const QStringList &v) { FValues = v; }
    // The value of the selected item; empty with no selection or no value at that position.
    QString SelectedValue() const;

    // ---- the platform combo box's properties
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle v);
    QStringList Items() const;
    void SetItems(const QStringList &v);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int v) { setCurrentIndex(v); }
    QString Text() const { return currentText(); }
    void SetText(const QString &v);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int v) { setMaxVisibleItems(v); }

    // A cancelled drop-down (read-only) fires nothing.
    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // OnChange: the user picked an item or typed into the text part.
    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;

protected:
    // Hooks for descendants.
    virtual void EnabledChanged() {}
    virtual void ReadOnlyChanged() {}
    // The text part was made (the platform's window creation): it takes the read-only flag.
    virtual void CreateWnd();
    // The arrows leave the field only without modifiers and only in the drop-down style.
    bool ArrowMoves(int key, Qt::KeyboardModifiers shift) const override;

    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void changeEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FReadOnly = false;
    QStringList FValues;
    TComboBoxStyle FStyle = csDropDown;
    TTextCompletion FCompletion = TTextCompletion::Inline;
    TEntryFocus FFocus;
    bool FDestroying = false;
    // Whether the list (the popup window) exists yet.
    bool ListBuilt() const;
    // A font change that came before the list was built, handed to the combo box now.
    void ApplyPendingFont() const;
    bool FFontPending = false;
    // The list whose keys the box watches; set when the list first shows.
    QPointer<QAbstractItemView> FWatchedView;
};

class THCoreComboBox : public THCustomComboBox, public TStyleLinkOwner
{
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE SetStyleLink)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
public:
    explicit THCoreComboBox(QWidget *parent = nullptr, TTextCompletion completion = TTextCompletion::Inline)
        : THCustomComboBox(parent, completion), TStyleLinkOwner(this) {}
};

class THComboBox : public THCoreComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE SetTabOnEnter)
    Q_PROPERTY(bool UseDefaultIME READ UseDefaultIME WRITE SetUseDefaultIME)
    Q_PROPERTY(TComboBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(TImeMode ImeMode READ ImeMode WRITE SetImeMode)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
public:
    explicit THComboBox(QWidget *parent = nullptr, TTextCompletion completion = TTextCompletion::Inline)
        : THCoreComboBox(parent, completion) {}
};
