#pragma once
// The data-bound entry edit: the keyboard behaviour of the entry edits (entrycontrol.h) on the data-bound edit
// (dbcontrols.h), and its binding to a data core: painted for query entry, its query condition, the required
// field check before a post, empty entries stored as null, and a value carried into the next new record.
//
// THDBCustomEdit adds the keyboard behaviour, THCoreDBEdit the style link (a TStyleIO), the query script and
// the core, THDBEdit publishes the properties. Every length, position and MaxLength counts Big5 bytes.

#include "dbcontrols.h"
#include "entrycontrol.h"
#include "events.h"

#include <controls/styles.h>
#include <data/datacore.h>
#include <data/sqlscript.h>

#include <QMetaObject>
#include <QMetaType>

#include <exception>

Q_DECLARE_METATYPE(TSQLScript *)

class THDBCustomEdit : public THTextEntryControl<TDBEdit>
{
    Q_OBJECT
public:
    explicit THDBCustomEdit(QWidget *parent = nullptr);
    ~THDBCustomEdit() override;

    bool AutoSkip() const { return FAutoSkip; }
    void SetAutoSkip(bool v) { FAutoSkip = v; }
    // One byte (Latin-1); the null character means no filling.
    char AddChar() const { return FAddChar; }
    void SetAddChar(char v) { FAddChar = v; }

    // With an edit mask the length of the shown text, else the data-bound edit's limit (0: none).
    int MaxLength() const;
    // Selection start and end in Big5 bytes; with a mask and nothing selected the position after the caret
    // counts as selected, as the masked edit shows its caret.
    void GetSelection(int &Start, int &End) const;

protected:
    // Leaving: filling, then the check; false keeps the focus. An error of the check keeps the focus too and
    // goes on to the error display once the focus is back.
    virtual bool CanExit();
    virtual void FillOnExit();
    bool Destroying() const { return FDestroying; }

    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    // Qt's own menu would change the text past the byte limit and without starting the record's edit.
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void CharMessage(QKeyEvent *e, QChar key);
    void SkipAfterChar();
    void PasteLimited();
    // Room left for typed text in Big5 bytes (the selection is replaced); -1 without a limit or under a mask.
    int Room() const;

    bool FAutoSkip = false;
    char FAddChar = 0;
    TEntryFocus FFocus;
    std::exception_ptr FCheckError;
    bool FDestroying = false;
};

// What binds a data-bound edit to a data core: the core link with its six answers and the query script. The
// edit and the date edit each own one.
class TDBEditCoreBinding
{
public:
    // InQueryAnyField: the date edit's rule, painted for query entry whatever its field.
    TDBEditCoreBinding(THDBCustomEdit *edit, TStyleIO *link, bool InQueryAnyField);
    ~TDBEditCoreBinding();
    TDBEditCoreBinding(const TDBEditCoreBinding &) = delete;
    TDBEditCoreBinding &operator=(const TDBEditCoreBinding &) = delete;

    THCustomCore *Core() const { return FLink.Core(); }
    // Joins the core and takes its data source; none empties the edit's data source.
    void SetCore(THCustomCore *core);
    TSQLScript Script{soAND, scLIKE};
    TCoreDataLink &Link() { return FLink; }

private:
    void CheckRecord();

    THDBCustomEdit *FEdit;
    TStyleIO *FStyleLink;
    TCoreDataLink FLink;
    QMetaObject::Connection FCoreGone;
};

class THCoreDBEdit : public THDBCustomEdit, public TStyleLinkOwner
{
    Q_OBJECT
    Q_PROPERTY(TStyleIO *StyleLink READ StyleLink WRITE SetStyleLink)
    Q_PROPERTY(TSQLScript *SQLScript READ SQLScriptPtr)
    Q_PROPERTY(THCustomCore *Core READ Core WRITE SetCore)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
public:
    explicit THCoreDBEdit(QWidget *parent = nullptr);
    ~THCoreDBEdit() override;

    TStyleIO *StyleLink() const { return static_cast<TStyleIO *>(TStyleLinkOwner::StyleLink()); }
    // Type and set are copied, Remain is not.
    void SetStyleLink(const TStyleLink *v) { TStyleLinkOwner::SetStyleLink(v); }
    TSQLScript &SQLScript() { return FBinding.Script; }
    const TSQLScript &SQLScript() const { return FBinding.Script; }
    void SetSQLScript(const TSQLScript &v) { FBinding.Script.Assign(v); }
    THCustomCore *Core() const { return FBinding.Core(); }
    void SetCore(THCustomCore *core) { FBinding.SetCore(core); }
    TCoreDataLink &CoreLink() { return FBinding.Link(); }

private:
    TSQLScript *SQLScriptPtr() { return &FBinding.Script; }
    TDBEditCoreBinding FBinding;
};

// The data-bound edit placed on forms.
class THDBEdit : public THCoreDBEdit
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSkip READ AutoSkip WRITE SetAutoSkip)
    Q_PROPERTY(char AddChar READ AddChar WRITE SetAddChar)
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE SetTabOnEnter)
    Q_PROPERTY(bool UseDefaultIME READ UseDefaultIME WRITE SetUseDefaultIME)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TImeMode ImeMode READ ImeMode WRITE SetImeMode)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
public:
    explicit THDBEdit(QWidget *parent = nullptr) : THCoreDBEdit(parent) {}
};

// Whether the control can take the focus now (shown, enabled, focusable).
bool CanTakeFocus(const QWidget *control);
