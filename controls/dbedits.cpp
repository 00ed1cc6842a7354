/*
 * Text that is typed, pasted or composed by an input method is filtered here to what Big5 can hold
 * before it is inserted. A key goes through KeyDown, then KeyPress, then the base edit's handler;
 * with auto skip on, the caret is compared with MaxLength afterwards and the focus may move on.
 * Losing the focus fills the text first and checks it second, and an error from the check is kept
 * until the focus is back. TDBEditCoreBinding answers a data core's requests from the edit's
 * current field, its style link and the query script.
 */
#include "dbedits.h"

#include "entrykeys_p.h"

#include <frame/big5.h>
#include <frame/exceptions.h>
#include <gui/helpers.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

#include <functional>

namespace {
// Says that the entry may not be blank; CheckRecord appends it directly to the field's display
// name.
const QString kMustKeyin = QStringLiteral("不可為空白！！");
}

// A null control gives false. isVisible() is also false when a parent is hidden, so an edit on a
// hidden page does not qualify.
bool CanTakeFocus(const QWidget *control)
{
    return control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus;
}

// ---- THDBCustomEdit

THDBCustomEdit::THDBCustomEdit(QWidget *parent) : THTextEntryControl<TDBEdit>(parent)
{
    setAcceptDrops(false);   // a drop would pass by the byte limit and the code page
}

THDBCustomEdit::~THDBCustomEdit()
{
    FDestroying = true;
}

int THDBCustomEdit::MaxLength() const
{
    // Counts fixed characters and blanks too, in the same units as GetSelection, so SkipAfterChar
    // can compare the two. A mask of five ASCII positions gives 5 however little is typed.
    return Mask().IsMasked() ? Big5::length(displayText()) : TDBEdit::MaxLength();
}

void THDBCustomEdit::GetSelection(int &Start, int &End) const
{
    GetEditSelection(this, Start, End);
    if (!Mask().IsMasked() || hasSelectedText())
        return;
    // With the mask 00/00 and the caret at 1, End becomes 2. With the caret at 5 no editable
    // position follows, so Start and End are both 5, which is what lets SkipAfterChar leave a
    // finished mask.
    const QString shown = displayText();
    const int pos = cursorPosition();
    if (Mask().NextEditable(pos) >= Mask().PositionCount())
        Start = End = Big5::length(shown);   // only fixed characters follow: the caret stands at the end
    else if (pos < shown.size())
        End = Big5::byteColumn(shown, pos + 1);
}

int THDBCustomEdit::Room() const
{
    // Asks the base for its limit, because this class's MaxLength() counts the blanks of a mask as
    // if they were typed text.
    return EntryKeys::RoomLeft(this, Mask().IsMasked() ? 0 : TDBEdit::MaxLength());
}

void THDBCustomEdit::keyPressEvent(QKeyEvent *e)
{
    Guarded(this, [&] {
        // The handlers called below may delete the edit, so self is tested before a member is
        // touched again. A handler that sets the key to 0 has consumed it.
        QPointer<THDBCustomEdit> self(this);
        e->accept();
        int key = e->key();
        const bool pasteKey = e->matches(QKeySequence::Paste);
        KeyDown(key, EntryKeys::ShiftOf(e));
        if (!self || key == 0)
            return;
        const QChar ch = EntryKeys::CharOf(e);
        if (!ch.isNull()) {
            CharMessage(e, ch);
            return;
        }
        if (pasteKey) {   // Shift+Insert
            PasteLimited();
            return;
        }
        TDBEdit::keyPressEvent(e);
    });
}

// KeyPress may replace the character or null it, which drops it. The code page test looks at the
// replaced character, not the one typed, and a refused character returns before the skip.
void THDBCustomEdit::CharMessage(QKeyEvent *e, QChar key)
{
    QPointer<THDBCustomEdit> self(this);
    QChar k = key;
    KeyPress(k);
    if (!self || k.isNull())
        return;
    const ushort code = k.unicode();
    if (code == 22) {   // Ctrl+V
        // Control characters (below 32, and 127) pass without the code page test, since the base
        // edit treats them as commands and not as text.
        PasteLimited();
    } else if (code >= 32 && code != 127 && !Big5::canEncode(QString(k))) {
        QApplication::beep();   // code page 950 cannot hold it
        return;
    } else if (k == key) {
        TDBEdit::keyPressEvent(e);
    } else {
        // A character changed by OnKeyPress goes in as if typed.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(k));
        TDBEdit::keyPressEvent(&typed);
    }
    if (self && FAutoSkip)
        SkipAfterChar();
}

void THDBCustomEdit::SkipAfterChar()
{
    // Nothing is looked at before the character: a key typed at the end of a full field moves on as well.
    int start = 0, end = 0;
    GetSelection(start, end);
    // With a limit of 4 and "1234" typed, start, end and max are all 4 and the focus moves. A
    // selection from 2 to 4 also ends at 4 but stays, because start differs. A limit of 0 means
    // none and never skips.
    const int max = MaxLength();
    if (end != max || Text().isEmpty())
        return;
    GetSelection(start, end);
    if (start == end && end == max && max > 0)
        MoveFocus(this, false);
}

void THDBCustomEdit::PasteLimited()
{
    if (ReadOnly() || isReadOnly())
        return;
    // The clipboard is filtered before StartEdit, so one with nothing usable in it does not put
    // the record into edit state.
    QString clip = Big5::encodable(EntryKeys::ClipboardLine());
    if (clip.isEmpty() || !StartEdit())
        return;
    // A negative room means no limit and leaves the text uncut. A room of 0 empties it, and then
    // the data link is not told of a change.
    if (const int room = Room(); room >= 0)
        clip = Big5::leftBytes(clip, room);
    if (clip.isEmpty())
        return;
    insert(clip);
    DataLink().Modified();
}

void THDBCustomEdit::inputMethodEvent(QInputMethodEvent *e)
{
    Guarded(this, [&] {
        // Committed characters are typed characters: OnKeyPress sees each, then the skip looks after them.
        EntryKeys::CommitTyped(
            this, e, [this](QChar &k) { KeyPress(k); },
            [this](const QString &t) {
                // Characters Big5 cannot hold are removed before the cut, so that they use up none
                // of the room.
                QString commit = Big5::encodable(t);
                if (const int room = Room(); room >= 0)
                    commit = Big5::leftBytes(commit, room);
                return commit;
            },
            [this](QInputMethodEvent *ev) { TDBEdit::inputMethodEvent(ev); },
            [this] {
                if (FAutoSkip)
                    SkipAfterChar();
            });
    });
}

void THDBCustomEdit::focusInEvent(QFocusEvent *e)
{
    Guarded(this, [&] {
        TDBEdit::focusInEvent(e);
        if (FFocus.Enter(this) && OnEnter)
            OnEnter(this);
    });
}

void THDBCustomEdit::FillOnExit()
{
    // An empty text stays empty, and without a limit there is no width to fill to. With the mask
    // 00/00, "123" typed and AddChar '0', the shown text becomes "01/23".
    const QString t = Text();
    const int max = MaxLength();
    if (t.isEmpty() || ReadOnly() || isReadOnly() || AddChar() == 0 || max == 0)
        return;
    const QChar ch = QChar::fromLatin1(AddChar());
    const QString shown = displayText();
    const QString filled = Mask().IsMasked() ? Mask().PadLeftDisplay(shown, ch) : PadLeftWith(t, ch, max);
    if (filled == shown)
        return;
    // Only a record being edited takes the filled text; browsing through a field changes nothing.
    if (DataSource() && !CanCommit())
        return;
    // setText() does not raise textEdited as typing does, so the data link is told of the change
    // explicitly.
    setText(filled);
    DataLink().Modified();
}

bool THDBCustomEdit::CanExit()
{
    // Filling comes first so that DoValid judges the text that will be stored. EAbort refuses the
    // exit silently; any other exception is kept for focusOutEvent to rethrow.
    FillOnExit();
    if (LeavesUnasked(FDestroying))
        return true;
    try {
        return DoValid();
    } catch (const EAbort &) {
        return false;
    } catch (...) {
        FCheckError = std::current_exception();
        return false;
    }
}

void THDBCustomEdit::focusOutEvent(QFocusEvent *e)
{
    Guarded(this, [&] {
        // The base handler is passed as a step of its own, not called up front, because the check
        // has to be able to refuse first. The exchange empties FCheckError before rethrowing, so
        // the same error is not raised again at the next exit.
        FFocus.Leaving(this, this,
                       {[this] { return CanExit(); }, [this, e] { TDBEdit::focusOutEvent(e); },
                        [this] {
                            // The check's error is shown with the focus back in the edit.
                            if (std::exception_ptr error = std::exchange(FCheckError, nullptr))
                                std::rethrow_exception(error);
                        },
                        [this] {
                            if (OnExit)
                                OnExit(this);
                        }});
    });
}

void THDBCustomEdit::contextMenuEvent(QContextMenuEvent *e)
{
    Guarded(this, [&] {
        // An action that changes the text starts the record's edit first, as typing does.
        EntryKeys::PopupEditMenu(
            this, e->globalPos(), !ReadOnly() && !isReadOnly(), [this] { PasteLimited(); },
            [this](const std::function<void()> &action, bool changes) {
                // When the record may not be changed the action is not run at all, so the shown
                // text cannot drift from the field.
                if (changes && !StartEdit())
                    return;
                action();
                if (changes)
                    DataLink().Modified();
            });
        e->accept();
    });
}

// ---- TDBEditCoreBinding

TDBEditCoreBinding::TDBEditCoreBinding(THDBCustomEdit *edit, TStyleIO *link, bool InQueryAnyField)
    : FEdit(edit), FStyleLink(link), FLink(edit)
{
    // The answers capture this binding and ask the edit for its field at each call, since Field()
    // is null while the dataset is closed.
    FLink.OnDataSourceChange = [this](TDataSource *source) { FEdit->SetDataSource(source); };
    FLink.OnQueryExit = [this](TCoreDataLink *) {
        if (TStyleSet *set = FStyleLink->StyleSet())
            set->RefreshLinks();
    };
    FLink.OnQueryEnter = [this, InQueryAnyField](TCoreDataLink *) {
        TStyleSet *set = FStyleLink->StyleSet();
        // Without a style set, or with a script that ignores the field, the edit keeps its normal
        // look during query entry.
        if (!set || Script.Operation() == soIgnore)
            return;
        TField *field = FEdit->Field();
        if (InQueryAnyField || (field && field->IsDataField()))
            set->InQuery()->ApplyTo(FEdit);   // the look only: the control type stays
    };
    FLink.OnQueryCondition = [this](TCoreDataLink *, QString &condition) {
        condition = Script.GetFieldCondition(FEdit->Field());
    };
    FLink.OnCheckRecord = [this](TCoreDataLink *) { CheckRecord(); };
    // With Remain on, saving a record that holds "A01" keeps that value, and the next inserted
    // record starts with it.
    FLink.OnRecordAction = [this](TCoreDataLink *, int action) {
        TField *field = FEdit->Field();
        if (!FStyleLink->Remain() || !field)
            return;
        if (action == raRecordSaved)
            FStyleLink->RemainValue = field->AsVariant();
        else if (action == raRecordInserted)
            field->SetAsVariant(FStyleLink->RemainValue);
    };
}

TDBEditCoreBinding::~TDBEditCoreBinding()
{
    // The connection's context is the edit, whose base part outlives this member, while its lambda
    // captures this. Left connected, it could run on a destroyed binding.
    QObject::disconnect(FCoreGone);
    FLink.SetCore(nullptr);
}

void TDBEditCoreBinding::SetCore(THCustomCore *core)
{
    if (core != FLink.Core()) {
        // The old core's connection is cut first; otherwise its later destruction would empty the
        // data source taken from the new core.
        QObject::disconnect(FCoreGone);
        FLink.SetCore(core);
        if (core)
            // The core clears the link as it goes; the edit lets go of its data source then.
            FCoreGone = QObject::connect(core, &QObject::destroyed, FEdit, [this] { FEdit->SetDataSource(nullptr); });
    }
    // Runs for an unchanged core as well, so setting the same core again picks up its present data
    // source.
    FEdit->SetDataSource(core ? core->DataSource() : nullptr);
}

void TDBEditCoreBinding::CheckRecord()
{
    // Looks at the field and not at the shown text, so typed text must have been written to the
    // field by then. The exception for a required field leaves before the clearing step.
    TField *field = FEdit->Field();
    if (!field || !field->Text().isEmpty())
        return;
    if (FStyleLink->ControlType() == ctMustKeyin) {
        if (CanTakeFocus(FEdit))
            FEdit->setFocus(Qt::OtherFocusReason);
        else
            field->FocusControl();
        throw Exception(field->DisplayName() + kMustKeyin);
    }
    // Empty entries are stored as null, not as empty texts.
    if (!field->IsNull())
        field->Clear();
}

// ---- THCoreDBEdit

THCoreDBEdit::THCoreDBEdit(QWidget *parent)
    : THDBCustomEdit(parent), TStyleLinkOwner(new TStyleIO(this)), FBinding(this, StyleLink(), false)
{
}

THCoreDBEdit::~THCoreDBEdit() = default;
