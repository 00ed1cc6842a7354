/*
 * Builds the application entry window in two stages, applies its input rules and moves data
 * between controls, record, file and printout. The constructor makes the first page; EnsurePages
 * makes the rest once, after the first paint or earlier when a method needs them, so later-page
 * pointers are usable only after it. Fields are reached by name through EntryControls and
 * ApplyFields, while the test items live in the grid, whose corner cell holds their count. Saving
 * checks, asks for a name, gathers the record and writes it; loading reads a record first, then
 * clears the screen and fills it.
 */
#include "fmbase1.h"

#include "entryrules.h"
#include "entrytexts.h"

#include <app/record/applyfile.h>
#include <app/report/applyprint.h>
#include <controls/codebox.h>
#include <controls/edits.h>
#include <controls/labels.h>
#include <controls/maskedits.h>
#include <controls/pagecontrol.h>
#include <controls/radiogroups.h>
#include <frame/big5.h>
#include <frame/exceptions.h>
#include <gui/dialogs.h>
#include <gui/helpers.h>
#include <navigator/navigator.h>
#include <navigator/speedbutton.h>

#include <QAction>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
constexpr int kOtherLineWidth = 78;     // Memo1, Memo2
constexpr int kSamplerLineWidth = 80;   // Memo3, Memo4
constexpr int kNavButtonWidth = 121;
constexpr int kNavButtonHeight = 25;
constexpr int kPage2InnerHeight = 308;
constexpr int kClientWidth = 792;
constexpr int kClientHeight = 566;

// Every tab caption of the window's page controls is blue 8-point "MS Sans Serif"; the active one is
// drawn again in the control's TabFont, the same font.
void setTabCaptionFont(THPageControl *pages, const QFont &font)
{
    pages->SetTabFont(font);
    QTabBar *bar = pages->tabBar();
    bar->setFont(font);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::WindowText, ToQColor(clBlue));
    palette.setColor(QPalette::ButtonText, ToQColor(clBlue));
    bar->setPalette(palette);
}

QFont tabCaptionFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // 8 points at 96 dots per inch are 8 x 96 / 72 = 10.7 pixels, rounded to 11.
    font.setPixelSize(11);
    return font;
}

QString hintOf(const QObject *control)
{
    return control->property("Hint").toString();
}

// The index follows the order Yes, No given to SetItems, so reordering those captions would swap
// the meaning of the answers. No choice is index -1 and counts as unanswered.
TYesNoAnswer answerOf(const THRadioGroup *group)
{
    switch (group->ItemIndex()) {
    case 0: return ynYes;
    case 1: return ynNo;
    default: return ynUnanswered;
    }
}

// Inverse of answerOf: -1 leaves both buttons unchosen, so an unanswered record shows as
// unanswered again.
int indexOfAnswer(TYesNoAnswer answer)
{
    switch (answer) {
    case ynYes: return 0;
    case ynNo: return 1;
    default: return -1;
    }
}

} // namespace

// The order matters: the pages must exist before the fields placed on them, and the fields before
// the tab chain that looks them up by name. Loaded comes last, when the first page's controls and
// the navigator's buttons are in place.
TfmBase1::TfmBase1(QWidget *parent) : TfmBase(parent), OpenFolder(EntryText::OpenFolder()),
    SaveFileName(EntryText::FirstSaveName())
{
    setObjectName(QStringLiteral("fmBase1"));
    CreatePages();
    // The first page is all the first showing draws; the other pages are built once it is on screen, or
    // before that as soon as anything needs them (EnsurePages).
    CreateFields(true);
    CreateButtons();
    SetTabOrders();
    HPageControl1->installEventFilter(this);
    connect(HPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        Guarded(this, [this, index] {
            if (index > 0)
                EnsurePages();
        });
    });
    panProgID->SetCaption(EntryText::ProgId());
    // 800 x 600 with the frame: the bar (26), the title bar (22) and the main panel (792 x 518). The
    // maximised window would keep this size; window systems that ignore the limit for a maximised
    // window (X without a window manager) are kept to it by opening at the size, centred.
    setMaximumSize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);
    OpenMaximized = false;
    Loaded();
}

// What reading a form file ends with: every control finishes its loading.
void TfmBase1::Loaded()
{
    LoadedControls(findChildren<QWidget *>());
    NAV->Loaded();
    HPageControl1->Loaded();
}

// Runs in three passes: plain edits, masked edits, code boxes. An edit whose parent is a code box
// is left out of the first pass, since its box gets its own call in the last.
void TfmBase1::LoadedControls(const QList<QWidget *> &controls)
{
    for (QWidget *w : controls)
        if (auto *e = qobject_cast<THEdit *>(w); e && e->parentWidget() && !qobject_cast<THCodeBox *>(e->parentWidget()))
            e->Loaded();
    for (QWidget *w : controls)
        if (auto *e = qobject_cast<THMaskEdit *>(w))
            e->Loaded();
    for (QWidget *w : controls)
        if (auto *b = qobject_cast<THCodeBox *>(w))
            b->Loaded();
}

// Does nothing once the flag is set, so it may be called freely. A method that touches a
// later-page control directly must have come through here first, because those member pointers get
// their widgets only in BuildLaterPages.
void TfmBase1::EnsurePages() const
{
    // Building a page changes nothing the window holds: readers may ask for it too.
    if (!FPagesBuilt)
        const_cast<TfmBase1 *>(this)->BuildLaterPages();
}

// Second stage of the construction. It may run before FormCreate or after it, and whichever comes
// second sizes the new labels and sets the starting values: this method if the form is already
// created, otherwise FormCreate.
void TfmBase1::BuildLaterPages()
{
    // Set first, so a call to EnsurePages made while the pages are being built returns at once
    // instead of building them twice.
    FPagesBuilt = true;
    // The filter on the page control serves only to notice the first paint, which no longer
    // matters.
    HPageControl1->removeEventFilter(this);
    // All the second page holds is made here: its page control, the two pages and the fields of all three.
    CreateInnerPages();
    CreateFields(false);
    CreateTestItemList();
    SetTabOrders();
    LoadedControls(TabSheet2->findChildren<QWidget *>());
    HPageControl2->Loaded();
    if (FFormCreated) {
        AdoptComponents(TabSheet2);
        SizeLabels(TabSheet2->findChildren<THLabel *>());
        SetLaterPageDefaults();
    }
    // A page on screen shows what is added to it only when told to; the inner pages show with their control.
    if (TabSheet2->isVisible())
        for (QWidget *w : TabSheet2->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            w->show();
}

void TfmBase1::SizeLabels(const QList<THLabel *> &labels)
{
    // Labels size themselves to their caption in the font the style set has given them.
    for (THLabel *label : labels) {
        label->adjustSize();
        label->resize(label->width(), kLabelHeight);
    }
}

// The same starting values as after clearScreen. HCodeBox2 and HEdit17 live on the second page, so
// this waits until both the later pages and the form are created.
void TfmBase1::SetLaterPageDefaults()
{
    HCodeBox2->SetText(QStringLiteral("2"));
    HEdit17->SetText(QStringLiteral("1"));
    MarkSamplingDateRequired();
}

TfmBase1::~TfmBase1() = default;

// ---- Building ---------------------------------------------------------------------------------------------

void TfmBase1::CreatePages()
{
    const QFont tabFont = tabCaptionFont();

    auto *mainLayout = new QVBoxLayout(panMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    HPageControl1 = new THPageControl(panMain);
    HPageControl1->setObjectName(QStringLiteral("HPageControl1"));
    mainLayout->addWidget(HPageControl1);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    // The caption font comes before the tabs, so the tabs are measured once, in the font they show in.
    setTabCaptionFont(HPageControl1, tabFont);
    HPageControl1->addTab(TabSheet1, EntryText::Page1());
    HPageControl1->addTab(TabSheet2, EntryText::Page2());

    // The inner page control keeps to the bottom of its page whatever the page's height.
    auto *page2 = new QVBoxLayout(TabSheet2);
    page2->setContentsMargins(0, 0, 0, 0);
    page2->addStretch(1);
}

void TfmBase1::CreateInnerPages()
{
    HPageControl2 = new THPageControl(TabSheet2);
    HPageControl2->setObjectName(QStringLiteral("HPageControl2"));
    HPageControl2->setFixedHeight(kPage2InnerHeight);
    // The cast holds because CreatePages gave this page a QVBoxLayout; its stretch comes before
    // the control and takes the spare height.
    static_cast<QBoxLayout *>(TabSheet2->layout())->addWidget(HPageControl2);
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    setTabCaptionFont(HPageControl2, tabCaptionFont());
    HPageControl2->addTab(TabSheet3, EntryText::PageItems());
    HPageControl2->addTab(TabSheet4, EntryText::PageSampling());
}

// Called twice, with true for the first page and false for the other three. Each call walks the
// whole table, makes the label and control of the rows it is due, then looks the member pointers
// up again and attaches the handlers of its own stage. The controls are children of their page,
// which owns them.
void TfmBase1::CreateFields(bool firstPage)
{
    // Indexed by TEntryPage, so the order must match that enum; the first stage uses entry 0
    // alone.
    QWidget *pages[] = {TabSheet1, TabSheet2, TabSheet3, TabSheet4};
    int labels = 0;
    for (const TEntryControlLayout &c : EntryControls()) {
        // Counted before the skip, so a label gets the same number whichever stage makes it: the
        // first page has 17 rows, and HEdit13, the first row of the second page, gets Label18.
        ++labels;
        if ((c.Page == epApplicant) != firstPage)
            continue;
        QWidget *page = pages[c.Page];
        auto *label = new THLabel(page);
        label->setObjectName(QStringLiteral("Label%1").arg(labels));
        label->setText(c.Label());
        label->StyleLink()->SetControlType(ctIgnore);
        // Sized to its caption once the style set has given it its font (FormCreate): measuring it now,
        // in the page's font, would be thrown away.
        label->move(c.LabelPos);

        const TFieldInfo *field = c.Field;
        QWidget *w = nullptr;
        switch (c.Class()) {
        case ecEdit: {
            auto *e = new THEdit(page);
            e->SetMaxLength(c.MaxLength());
            e->SetAutoSkip(false);
            e->StyleLink()->SetControlType(c.Type());
            CheckTypedCharacters(e);
            w = e;
            break;
        }
        case ecMaskEdit: {
            auto *e = new THMaskEdit(page);
            // In the mask 9 is an optional digit and 0 a needed one, _ shows an empty place, and
            // the 0 in the second part keeps the slashes out of the text. A date thus has at most
            // seven digits, such as 1130105 shown as 113/01/05.
            e->SetEditMask(QStringLiteral("!999/99/00;0;_"));
            e->SetAutoSkip(false);
            e->StyleLink()->SetControlType(c.Type());
            CheckTypedCharacters(e);
            w = e;
            break;
        }
        case ecCodeBox: {
            auto *b = new THCodeBox(page);
            QStringList items, values;
            // Items and values are filled in step, so an item and its code share a position; a
            // field without a code list leaves both empty.
            if (const TCodeList *codes = field->Codes)
                for (const TCodeListItem &code : *codes) {
                    items << code.Item;
                    values << code.Code;
                }
            b->SetItems(items);
            b->SetValues(values);
            b->SetEditWidth(c.Name == QLatin1String("HCodeBox3") ? 30 : 40);
            b->SetMaxLength(c.MaxLength());
            b->SetAutoSkip(false);
            b->SetComboBoxColor(clSilver);
            b->StyleLink()->SetControlType(c.Type());
            // Keys arrive at the edit inside the box, not at the box, so the character check goes
            // there.
            CheckTypedCharacters(b->Edit());
            w = b;
            break;
        }
        case ecRadioGroup: {
            auto *g = new THRadioGroup(page);
            g->SetItems({EntryText::Yes(), EntryText::No()});
            g->SetColumns(2);
            g->StyleLink()->SetControlType(c.Type());
            w = g;
            break;
        }
        case ecMemo: {
            auto *m = new TMemo(page);
            m->SetMaxLength(c.MaxLength());
            // Memos are not put under the event filter; they report refused text through this
            // call, and the user sees the same message.
            m->OnRefuse = [this](QObject *, const QString &) { ShowMsg(EntryText::Unencodable()); };
            w = m;
            break;
        }
        }
        w->setObjectName(c.Name);
        w->setGeometry(c.Geometry);
        // Kept as a property because the checks before saving show it as their message.
        if (!field->Hint.isEmpty())
            w->setProperty("Hint", field->Hint);
    }

    // findChild gives null for what is not built yet. After the first stage the later members are
    // therefore null; the second stage fills them in and finds the first page's controls again.
    auto edit = [this](const char *name) { return findChild<THEdit *>(QLatin1String(name)); };
    HEdit1 = edit("HEdit1"); HEdit2 = edit("HEdit2"); HEdit3 = edit("HEdit3"); HEdit4 = edit("HEdit4");
    HEdit5 = edit("HEdit5"); HEdit6 = edit("HEdit6"); HEdit7 = edit("HEdit7"); HEdit8 = edit("HEdit8");
    HEdit9 = edit("HEdit9"); HEdit10 = edit("HEdit10"); HEdit11 = edit("HEdit11"); HEdit12 = edit("HEdit12");
    HEdit13 = edit("HEdit13"); HEdit14 = edit("HEdit14"); HEdit15 = edit("HEdit15"); HEdit16 = edit("HEdit16");
    HEdit17 = edit("HEdit17"); HEdit18 = edit("HEdit18"); HEdit19 = edit("HEdit19"); HEdit20 = edit("HEdit20");
    HEdit21 = edit("HEdit21"); HEdit22 = edit("HEdit22"); HEdit23 = edit("HEdit23"); HEdit24 = edit("HEdit24");
    HEdit25 = edit("HEdit25");
    HCodeBox1 = findChild<THCodeBox *>(QStringLiteral("HCodeBox1"));
    HCodeBox2 = findChild<THCodeBox *>(QStringLiteral("HCodeBox2"));
    HCodeBox3 = findChild<THCodeBox *>(QStringLiteral("HCodeBox3"));
    HCodeBox4 = findChild<THCodeBox *>(QStringLiteral("HCodeBox4"));
    Memo1 = findChild<TMemo *>(QStringLiteral("Memo1"));
    Memo2 = findChild<TMemo *>(QStringLiteral("Memo2"));
    Memo3 = findChild<TMemo *>(QStringLiteral("Memo3"));
    Memo4 = findChild<TMemo *>(QStringLiteral("Memo4"));
    HRadioGroup1 = findChild<THRadioGroup *>(QStringLiteral("HRadioGroup1"));
    HRadioGroup2 = findChild<THRadioGroup *>(QStringLiteral("HRadioGroup2"));
    HMaskEdit1 = findChild<THMaskEdit *>(QStringLiteral("HMaskEdit1"));

    if (firstPage) {
        // The other-requirements memos explain their line width; no other control shows a tooltip.
        Memo1->setToolTip(hintOf(Memo1));
        Memo2->setToolTip(hintOf(Memo2));

        HEdit1->OnExit = [this](QObject *s) { HEdit1Exit(s); };
        HEdit2->OnExit = [this](QObject *s) { HEdit2Exit(s); };
        HEdit9->OnKeyPress = [this](QObject *s, QChar &k) { HEdit9KeyPress(s, k); };
        HEdit10->OnKeyPress = [this](QObject *s, QChar &k) { HEdit10KeyPress(s, k); };
        HEdit10->OnChange = [this](QObject *s) { HEdit10Change(s); };
        Memo1->OnChange = [this](QObject *s) { Memo1Change(s); };
        Memo2->OnChange = [this](QObject *s) { Memo1Change(s); };
        Memo1->OnKeyUp = [this](QObject *s, int &k, Qt::KeyboardModifiers sh) { Memo1KeyUp(s, k, sh); };
        Memo2->OnKeyUp = [this](QObject *s, int &k, Qt::KeyboardModifiers sh) { Memo2KeyUp(s, k, sh); };
    } else {
        HEdit17->OnKeyPress = [this](QObject *s, QChar &k) { HEdit17KeyPress(s, k); };
        HEdit18->OnKeyPress = [this](QObject *s, QChar &k) { HEdit18KeyPress(s, k); };
        HRadioGroup1->OnClick = [this](QObject *s) { HRadioGroup1Click(s); };
        Memo3->OnKeyUp = [this](QObject *s, int &k, Qt::KeyboardModifiers sh) { Memo3KeyUp(s, k, sh); };
        Memo4->OnMouseUp = [this](QObject *s, Qt::MouseButton b, Qt::KeyboardModifiers sh, int x, int y) {
            Memo4MouseUp(s, b, sh, x, y);
        };
    }
}

// The grid is kept with one heading row and one spare row at the end, so its row count is the
// number of items plus 2, and the corner cell (0, 0) holds the number of items as text. Cells are
// addressed column first: 1 is the code, 2 the name. An empty list therefore has 2 rows and a
// corner of 0.
void TfmBase1::CreateTestItemList()
{
    AdvStringGrid1 = new TTestItemGrid(TabSheet3);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setGeometry(8, 8, 745, 153);
    AdvStringGrid1->SetRowCount(2);
    AdvStringGrid1->SetCells(0, 0, QStringLiteral("0"));
    AdvStringGrid1->SetCells(1, 0, EntryText::ItemCodeCaption());
    AdvStringGrid1->SetCells(2, 0, EntryText::ItemNameCaption());
    AdvStringGrid1->SetRow(1);
    AdvStringGrid1->OnClickCell = [this](QObject *s, int r, int c) { AdvStringGrid1ClickCell(s, r, c); };

    struct Button {
        TSpeedButton **Field;
        const char *Name;
        QString Caption;
        int Left, Width;
        void (TfmBase1::*Click)(QObject *);
    };
    const Button buttons[] = {
        {&SpeedButton5, "SpeedButton5", EntryText::AddCaption(), 433, 72, &TfmBase1::SpeedButton5Click},
        {&SpeedButton6, "SpeedButton6", EntryText::ModifyCaption(), 505, 72, &TfmBase1::SpeedButton6Click},
        {&SpeedButton8, "SpeedButton8", EntryText::DeleteCaption(), 577, 72, &TfmBase1::SpeedButton8Click},
        {&SpeedButton9, "SpeedButton9", EntryText::DeleteAllCaption(), 649, 112, &TfmBase1::SpeedButton9Click},
    };
    for (const Button &b : buttons) {
        auto *sb = new TSpeedButton(TabSheet3);
        sb->setObjectName(QLatin1String(b.Name));
        sb->SetCaption(b.Caption);
        sb->setGeometry(b.Left, 234, b.Width, 25);
        // Copied by value, since the table ends with this function while the handler lives on.
        auto click = b.Click;
        sb->OnClick = [this, click](TSpeedButton *s) { (this->*click)(s); };
        *b.Field = sb;
    }
}

void TfmBase1::CreateButtons()
{
    NAV->SetVisibleButtons(TVisibleButtons{tbbClose});
    struct Button {
        TSpeedButton **Field;
        const char *Name;
        QString Caption;
        void (TfmBase1::*Click)(QObject *);
    };
    const Button buttons[] = {
        {&SpeedButton1, "SpeedButton1", EntryText::ClearCaption(), &TfmBase1::SpeedButton1Click},
        {&SpeedButton2, "SpeedButton2", EntryText::SaveCaption(), &TfmBase1::SpeedButton2Click},
        {&SpeedButton3, "SpeedButton3", EntryText::LoadCaption(), &TfmBase1::SpeedButton3Click},
        {&SpeedButton4, "SpeedButton4", EntryText::PrintCaption(), &TfmBase1::SpeedButton4Click},
    };
    for (const Button &b : buttons) {
        auto *sb = new TSpeedButton(NAV);
        sb->setObjectName(QLatin1String(b.Name));
        sb->SetCaption(b.Caption);
        sb->SetFlat(true);
        sb->resize(kNavButtonWidth, kNavButtonHeight);
        auto click = b.Click;
        sb->OnClick = [this, click](TSpeedButton *s) { (this->*click)(s); };
        *b.Field = sb;
    }
    // Called once the four buttons exist, as they were given a size but no position.
    NAV->ArrangeButtons();

    Action1 = new QAction(this);
    Action1->setObjectName(QStringLiteral("Action1"));
    Action1->setShortcut(QKeySequence(Qt::Key_F2));
    Action1->setShortcutContext(Qt::WindowShortcut);
    addAction(Action1);
    // F2 takes the same route as a click on the first button, with the action as the sender.
    connect(Action1, &QAction::triggered, this, [this] { Guarded(Action1, [this] { SpeedButton1Click(Action1); }); });
}

// Called once per stage. Names not found are skipped, so the first call links the outer tabs and
// the first page alone, and the second lays the whole chain anew.
void TfmBase1::SetTabOrders()
{
    // A code box and a radio group take the focus in their parts: the chain runs through those.
    auto parts = [](QWidget *control) -> QList<QWidget *> {
        if (auto *box = qobject_cast<THCodeBox *>(control))
            return {box->Edit(), box->ComboBox()};
        if (auto *group = qobject_cast<THRadioGroup *>(control)) {
            QList<QWidget *> buttons;
            for (QRadioButton *b : group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
                buttons << b;
            return buttons;
        }
        // The tabs themselves: a page control's own place in the chain would hold all its pages.
        if (auto *pages = qobject_cast<THPageControl *>(control))
            return {pages->tabBar()};
        return {control};
    };
    // One chain from the outer tabs through the pages in turn: the focus passes over the fields of
    // hidden pages, so Tab from a page's tabs lands on the first field of the page shown.
    QList<QWidget *> chain{HPageControl1->tabBar()};
    for (TEntryPage page : {epApplicant, epProduct, epItems, epSampling})
        for (const QString &name : EntryTabOrder(page))
            if (auto *control = findChild<QWidget *>(name))
                chain << parts(control);
    // setTabOrder works on pairs: a chain A, B, C needs the calls A, B and then B, C, in that
    // order, each link building on the one before.
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

// Tab walks the ring as Enter does: over the fields and tabs only. Left to itself the toolkit also
// stops at a container that hands its focus on (a code box, a page control), and those keep the
// places they were created in, so Tab past a page's last field would land in the wrong control.
bool TfmBase1::focusNextPrevChild(bool next)
{
    EnsurePages();
    QWidget *from = focusWidget();
    if (!from)
        return TfmBase::focusNextPrevChild(next);
    // The second argument asks for the way back, hence the negation; returning true tells Qt that
    // the move has been dealt with.
    MoveFocus(from, !next);
    return true;
}

// Gives null for an unknown name. The loops over EntryControls and ApplyFields cast the result
// without a test, so the names there have to match the object names given in CreateFields.
QWidget *TfmBase1::Control(const QString &name) const
{
    EnsurePages();
    return findChild<QWidget *>(name);
}

// ---- Start -------------------------------------------------------------------------------------------------

void TfmBase1::FormCreate()
{
    // The base runs first, then the labels are measured in the font they have by then. The flag
    // tells BuildLaterPages that from now on it must adopt and size its own controls.
    TfmBase::FormCreate();
    FFormCreated = true;
    SizeLabels(findChildren<THLabel *>());
    if (FPagesBuilt)
        SetLaterPageDefaults();
}

void TfmBase1::FormShow()
{
    TfmBase::FormShow();
    HPageControl1->setCurrentWidget(TabSheet1);
}

// ---- Clear screen ------------------------------------------------------------------------------------------

void TfmBase1::SpeedButton1Click(QObject *)
{
    clearScreen();
}

// Empties each control by its class, then restores the starting values and the markings that
// depend on them. Loading calls this before ApplyToWindow, which appends items to the grid and
// would otherwise add them to the old ones.
void TfmBase1::clearScreen()
{
    EnsurePages();
    for (const TEntryControlLayout &c : EntryControls()) {
        QWidget *w = Control(c.Name);
        switch (c.Class()) {
        case ecEdit: static_cast<THEdit *>(w)->SetText(QString()); break;
        case ecMaskEdit: static_cast<THMaskEdit *>(w)->SetText(QString()); break;
        case ecCodeBox: static_cast<THCodeBox *>(w)->SetText(QString()); break;
        case ecMemo: static_cast<TMemo *>(w)->Clear(); break;
        case ecRadioGroup: static_cast<THRadioGroup *>(w)->SetItemIndex(-1); break;
        }
    }
    ClearGrid();
    HCodeBox2->SetText(QStringLiteral("2"));
    HEdit17->SetText(QStringLiteral("1"));
    // Called outright, so the marking is right even where setting the text raised no change.
    HEdit10Change(HEdit10);
    MarkSamplingDateRequired();
}

// ---- Field rules -------------------------------------------------------------------------------------------

void TfmBase1::DigitFilter(QChar &Key, const QString &message)
{
    // An accepted key also wipes the message left by an earlier refused one. A refused key is
    // replaced, through the reference, by the null character: typing 5 passes, typing x becomes
    // null and shows the message.
    if (DigitFilterAccepts(Key)) {
        ShowMsg(QString());
    } else {
        Key = QChar();
        ShowMsg(message);
    }
}

void TfmBase1::HEdit9KeyPress(QObject *, QChar &Key) { DigitFilter(Key, EntryText::CopyChiFormat()); }
void TfmBase1::HEdit10KeyPress(QObject *, QChar &Key) { DigitFilter(Key, EntryText::CopyEngFormat()); }
void TfmBase1::HEdit17KeyPress(QObject *, QChar &Key) { DigitFilter(Key, EntryText::ProCountFormat()); }
void TfmBase1::HEdit18KeyPress(QObject *, QChar &Key) { DigitFilter(Key, EntryText::SamCountFormat()); }

void TfmBase1::HEdit1Exit(QObject *)
{
    // The helper works on a copy of HEdit11's text, and the field is written only when the helper
    // returns true.
    QString payer = HEdit11->Text();
    if (TApplyRecord::CopyPayerDefault(HEdit1->Text(), payer))
        HEdit11->SetText(payer);
}

void TfmBase1::HEdit2Exit(QObject *)
{
    QString payer = HEdit12->Text();
    if (TApplyRecord::CopyPayerDefault(HEdit2->Text(), payer))
        HEdit12->SetText(payer);
}

void TfmBase1::HEdit10Change(QObject *)
{
    // Both fields are reset first, so a count that no longer calls for English takes the marking
    // away again; the second loop then marks them if EnglishRequiredFor says so.
    for (THEdit *e : {HEdit3, HEdit5}) {
        e->SetColor(clWindow);
        e->StyleLink()->SetControlType(ctNone);
    }
    if (TApplyRecord::EnglishRequiredFor(HEdit10->Text()))
        for (THEdit *e : {HEdit3, HEdit5}) {
            e->SetColor(clAqua);
            e->StyleLink()->SetControlType(ctMustKeyin);
        }
}

void TfmBase1::HRadioGroup1Click(QObject *)
{
    MarkSamplingDateRequired();
}

// The date and time are asked for when the sample bears no signature (否), the answer the file keeps
// as "Y"; until the question is answered they are marked as needed too.
void TfmBase1::MarkSamplingDateRequired()
{
    // In read-only mode every field stays display only, whatever the answer.
    if (ReadOnly())
        return;
    // Only an answered yes lifts the marking: index 0 gives ctNone, while index 1 and no choice
    // both give ctMustKeyin. The two controls change together.
    const TControlType type = answerOf(HRadioGroup1) == ynYes ? ctNone : ctMustKeyin;
    HMaskEdit1->StyleLink()->SetControlType(type);
    HCodeBox3->StyleLink()->SetControlType(type);
}

// ---- Memo line rules ---------------------------------------------------------------------------------------

void TfmBase1::Memo1Change(QObject *Sender)
{
    // The flag keeps a change raised by SetState from entering the rule again. A sender that is no
    // memo ends it too.
    auto *memo = qobject_cast<TMemo *>(Sender);
    if (!memo || FMemoRuleRunning)
        return;
    FMemoRuleRunning = true;
    // Taken once: BreakTypedLine alters this copy in place, and each of the at most four rounds
    // carries on from it.
    TMemoText state = memo->State();
    // Each step may leave the caret at the width again (a moved character on a full line): run to rest.
    for (int guard = 0; guard < 4 && BreakTypedLine(state, kOtherLineWidth); ++guard)
        memo->SetState(state);
    FMemoRuleRunning = false;
}

void TfmBase1::LimitMemo(TMemo *memo, int width)
{
    // The rule works on a copy, and the memo is written only when LimitLines reports a change, so
    // most keys leave it untouched.
    TMemoText state = memo->State();
    if (LimitLines(state, width))
        memo->SetState(state);
}

void TfmBase1::Memo1KeyUp(QObject *, int &, Qt::KeyboardModifiers) { LimitMemo(Memo1, kOtherLineWidth); }
void TfmBase1::Memo2KeyUp(QObject *, int &, Qt::KeyboardModifiers) { LimitMemo(Memo2, kOtherLineWidth); }
void TfmBase1::Memo3KeyUp(QObject *, int &, Qt::KeyboardModifiers) { LimitMemo(Memo3, kSamplerLineWidth); }
void TfmBase1::Memo4MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    LimitMemo(Memo4, kSamplerLineWidth);
}

void TfmBase1::CheckTypedCharacters(QWidget *field)
{
    // eventFilter also sees other watched objects, such as HPageControl1; the set tells it which
    // ones are under the character check.
    FCheckedFields.insert(field);
    field->installEventFilter(this);
}

bool TfmBase1::eventFilter(QObject *watched, QEvent *event)
{
    return Guarded(this, false, [&]() -> bool {
        // The other pages are built once the first paint is through, before anything typed is handled.
        if (watched == HPageControl1 && event->type() == QEvent::Paint)
            PostGuarded(this, [this] { EnsurePages(); });
        if (event->type() == QEvent::KeyPress && FCheckedFields.contains(watched))
            EnsurePages();
        // A character code page 950 cannot hold never reaches a field: the file could not carry it.
        if (FCheckedFields.contains(watched)) {
            if (event->type() == QEvent::KeyPress) {
                auto *key = static_cast<QKeyEvent *>(event);
                // Keys without text, such as the arrows, pass; returning true keeps an unencodable
                // one from the field.
                if (!key->text().isEmpty() && !Big5::canEncode(key->text())) {
                    ShowMsg(EntryText::Unencodable());
                    return true;
                }
            } else if (event->type() == QEvent::InputMethod) {
                auto *im = static_cast<QInputMethodEvent *>(event);
                // An input method may commit several characters at once, so the event is not
                // swallowed: it goes on with the part that can be stored, and the range it
                // replaces stays the same.
                if (!Big5::canEncode(im->commitString())) {
                    im->setCommitString(Big5::encodable(im->commitString()), im->replacementStart(),
                                        im->replacementLength());
                    ShowMsg(EntryText::Unencodable());
                }
            }
        }
        return TfmBase::eventFilter(watched, event);
    });
}

// ---- Test-item list ----------------------------------------------------------------------------------------

int TfmBase1::TestItemCount() const
{
    EnsurePages();
    bool ok = false;
    const int n = AdvStringGrid1->Cells(0, 0).toInt(&ok);
    // The corner cell counts only as far as the grid has room: 5 rows hold 3 items, so a corner of
    // 4 gives 3, and text that is no number gives 0.
    return ok ? qBound(0, n, AdvStringGrid1->RowCount() - 2) : 0;
}

void TfmBase1::ClearGrid()
{
    // A fresh row goes in under the heading before the old ones are taken out from row 2 on. With
    // 2 items the grid has 4 rows, then 5, and removing 5 - 2 = 3 leaves the heading and the blank
    // row.
    AdvStringGrid1->InsertRows(1, 1);
    AdvStringGrid1->RemoveRows(2, AdvStringGrid1->RowCount() - 2);
    AdvStringGrid1->SetCells(0, 0, QStringLiteral("0"));
    AdvStringGrid1->SetRow(1);
    AdvStringGrid1->SetCol(1);
    HEdit19->SetText(QString());
    HEdit20->SetText(QString());
}

// Adding writes into the spare last row and then makes a new spare one. With 1 item there are 3
// rows: row 2 is filled, the grid grows to 4 and the corner becomes 2. Modifying writes over the
// current row and leaves the count alone.
void TfmBase1::EditToGrid(bool append)
{
    TTestItemGrid *g = AdvStringGrid1;
    const int row = append ? g->RowCount() - 1 : g->Row();
    g->SetCells(1, row, TrimBlanks(HEdit19->Text()));
    g->SetCells(2, row, TrimBlanks(HEdit20->Text()));
    if (append) {
        g->SetRowCount(g->RowCount() + 1);
        g->SetRow(g->RowCount() - 1);
        g->SetCol(1);
        g->SetCells(0, 0, QString::number(g->RowCount() - 2));
    }
    HEdit19->SetText(QString());
    HEdit20->SetText(QString());
}

// Used while loading, once per item. It grows the grid first and fills the row before the last:
// from 2 rows it goes to 3 and writes row 1. The corner cell is not touched, so ApplyToWindow sets
// it after its loop.
void TfmBase1::AppendLoadedItem(const TTestItem &item)
{
    TTestItemGrid *g = AdvStringGrid1;
    g->SetRowCount(g->RowCount() + 1);
    g->SetRow(g->RowCount() - 1);
    g->SetCells(1, g->RowCount() - 2, item.R_ID);
    g->SetCells(2, g->RowCount() - 2, item.R_NAME);
}

void TfmBase1::AdvStringGrid1ClickCell(QObject *, int, int)
{
    if (!TabSheet3->isVisible())
        return;
    // Taken from the grid's current row rather than from the arguments; a blank row empties both
    // fields.
    const int row = AdvStringGrid1->Row();
    HEdit19->SetText(TrimBlanks(AdvStringGrid1->Cells(1, row)));
    HEdit20->SetText(TrimBlanks(AdvStringGrid1->Cells(2, row)));
}

void TfmBase1::SpeedButton5Click(QObject *)
{
    // The name is required, the code is not; without a name the grid stays as it was.
    if (HEdit20->Text().isEmpty()) {
        ShowError(EntryText::ItemNameMissing(), mbOK);
        HEdit20->setFocus();
        return;
    }
    EditToGrid(true);
    HEdit19->setFocus();
}

void TfmBase1::SpeedButton6Click(QObject *)
{
    if (HEdit20->Text().isEmpty()) {
        ShowError(EntryText::ItemNameMissing(), mbOK);
        HEdit20->setFocus();
        return;
    }
    EditToGrid(false);
    HEdit19->setFocus();
}

void TfmBase1::SpeedButton8Click(QObject *)
{
    TTestItemGrid *g = AdvStringGrid1;
    // Two rows mean no items, so there is no row to remove and only the cells are cleared.
    // Otherwise the current row has to be an item: with 5 rows those are 1 to 3, and row 4 is the
    // spare one.
    if (g->RowCount() == 2) {
        g->ClearNormalCells();
    } else if (g->Row() < 1 || g->Row() > g->RowCount() - 2) {
        ShowError(EntryText::ChooseRowToDelete(), mbOK);
        return;
    } else {
        g->RemoveRows(g->Row(), 1);
    }
    g->SetCells(0, 0, QString::number(g->RowCount() - 2));
    HEdit19->SetText(QString());
    HEdit20->SetText(QString());
}

void TfmBase1::SpeedButton9Click(QObject *)
{
    ClearGrid();
}

// ---- Save and load -----------------------------------------------------------------------------------------

void TfmBase1::ShowPage(QWidget *page)
{
    EnsurePages();
    // The inner pages sit inside the second page, so the outer tabs must turn to it for the inner
    // choice to be seen.
    if (page == TabSheet3 || page == TabSheet4) {
        HPageControl1->setCurrentWidget(TabSheet2);
        HPageControl2->setCurrentWidget(page);
    } else {
        HPageControl1->setCurrentWidget(page);
    }
}

// Stops at the first required edit or code box that is empty, shows its hint, gives it the focus
// and aborts. Only direct children are looked at, so the check of the second page leaves out the
// fields on its inner pages. The caller shows the page first, so that the focus can land there.
void TfmBase1::CheckRequiredOnPage(QWidget *page)
{
    // Creation order, and the marking as it is now: the entry window switches it while the user works.
    for (QObject *child : page->children()) {
        QWidget *control = nullptr;
        if (auto *e = qobject_cast<THEdit *>(child)) {
            if (e->StyleLink()->ControlType() == ctMustKeyin && e->Text().isEmpty())
                control = e;
        } else if (auto *b = qobject_cast<THCodeBox *>(child)) {
            if (b->StyleLink()->ControlType() == ctMustKeyin && b->Text().isEmpty())
                control = b;
        }
        if (control) {
            ShowInfo(hintOf(control), mbOK);
            control->setFocus();
            // Abort has to leave the whole action: the caller tests no result and would go on to
            // the next step.
            Abort();
        }
    }
}

// Runs the checks in turn and ends at the first failure through Abort: required fields of the two
// outer pages, then the two answers, the test items, and the sampling date and time. When all
// pass, the window is left on the second page.
void TfmBase1::CheckApplyData()
{
    EnsurePages();
    ShowPage(TabSheet1);
    CheckRequiredOnPage(TabSheet1);
    ShowPage(TabSheet2);
    CheckRequiredOnPage(TabSheet2);

    for (THRadioGroup *answer : {HRadioGroup1, HRadioGroup2}) {
        if (answer->ItemIndex() < 0) {
            ShowInfo(hintOf(answer), mbOK);
            ShowPage(TabSheet4);
            answer->setFocus();
            Abort();
        }
    }
    if (TestItemCount() == 0) {
        ShowInfo(EntryText::NoTestItem(), mbOK);
        ShowPage(TabSheet3);
        HEdit19->setFocus();
        Abort();
    }
    // The date and time are demanded only for the answer no; a missing answer has been caught
    // above.
    if (answerOf(HRadioGroup1) == ynNo) {
        // Trimmed, because the mask can return blanks for unfilled places.
        if (TrimBlanks(HMaskEdit1->Text()).isEmpty()) {
            ShowInfo(hintOf(HMaskEdit1), mbOK);
            ShowPage(TabSheet4);
            HMaskEdit1->setFocus();
            Abort();
        }
        if (TrimBlanks(HCodeBox3->Text()).isEmpty()) {
            ShowInfo(hintOf(HCodeBox3), mbOK);
            ShowPage(TabSheet4);
            HCodeBox3->setFocus();
            Abort();
        }
    }
}

// Each field entry names its control and the record member it fills, and its kind decides the
// cast, so a control's class has to agree with the kind of its field.
TApplyRecord TfmBase1::ApplyFromWindow() const
{
    EnsurePages();
    TApplyRecord a;
    for (const TFieldInfo &f : ApplyFields()) {
        QWidget *w = Control(f.Control);
        switch (f.Kind) {
        case fkText:
        case fkDigits: a.*f.TextMember = static_cast<THEdit *>(w)->Text(); break;
        case fkCode: a.*f.TextMember = static_cast<THCodeBox *>(w)->Text(); break;
        // The mask leaves unfilled optional digits as leading blanks; the value is the digits.
        case fkDate: a.*f.TextMember = TrimBlanks(static_cast<THMaskEdit *>(w)->Text()); break;
        case fkLines: a.*f.LinesMember = static_cast<TMemo *>(w)->Lines(); break;
        case fkAnswer: a.*f.AnswerMember = answerOf(static_cast<THRadioGroup *>(w)); break;
        }
    }
    a.TestItems.clear();
    // Row 0 is the heading, so the items run from row 1 to the count, and the spare last row is
    // left out.
    for (int row = 1, n = TestItemCount(); row <= n; ++row)
        a.TestItems.append({AdvStringGrid1->Cells(1, row), AdvStringGrid1->Cells(2, row)});
    return a;
}

// The reverse of ApplyFromWindow. The fields are overwritten but the items are appended, so the
// grid has to be empty at the start.
void TfmBase1::ApplyToWindow(const TApplyRecord &application)
{
    EnsurePages();
    for (const TFieldInfo &f : ApplyFields()) {
        QWidget *w = Control(f.Control);
        switch (f.Kind) {
        case fkText:
        case fkDigits: static_cast<THEdit *>(w)->SetText(application.*f.TextMember); break;
        case fkCode: static_cast<THCodeBox *>(w)->SetText(application.*f.TextMember); break;
        case fkDate: static_cast<THMaskEdit *>(w)->SetText(application.*f.TextMember); break;
        case fkLines: static_cast<TMemo *>(w)->SetLines(application.*f.LinesMember); break;
        case fkAnswer: static_cast<THRadioGroup *>(w)->SetItemIndex(indexOfAnswer(application.*f.AnswerMember)); break;
        }
    }
    for (const TTestItem &item : application.TestItems)
        AppendLoadedItem(item);
    // Set once for all items: 3 loaded into an empty grid make 5 rows, so the corner becomes 3.
    AdvStringGrid1->SetCells(0, 0, QString::number(AdvStringGrid1->RowCount() - 2));
    HEdit10Change(HEdit10);
    MarkSamplingDateRequired();
}

void TfmBase1::SpeedButton2Click(QObject *)
{
    // A failed check aborts before the dialog opens, so nothing is written for an incomplete
    // application.
    CheckApplyData();
    TFileDialogSpec request;
    request.Filter = EntryText::SaveFilter();
    request.DefaultExt = EntryText::DefaultExt();
    request.FileName = SaveFileName;
    request.OverwritePrompt = false;
    const QString chosen = Dialogs().SaveFileName(this, request);
    if (chosen.isEmpty())
        return;
    // The name is kept as the dialog returned it and offered next time; the extension is completed
    // just for writing. If abc comes back, the file written is abc.KDX.
    SaveFileName = chosen;
    SaveApplyFile(CompleteSaveName(chosen), ApplyFromWindow());
    // Reached only when SaveApplyFile returns normally, so a save that throws reports no success.
    ShowInfo(SaveDoneMessage(), mbOK);
}

void TfmBase1::SpeedButton3Click(QObject *)
{
    TFileDialogSpec request;
    request.Filter = EntryText::OpenFilter();
    request.DefaultExt = EntryText::DefaultExt();
    request.InitialDir = OpenDialogFolder(OpenFolder, QDir::homePath());
    request.FileName = OpenFileName;
    request.FileMustExist = false;
    const QString chosen = Dialogs().OpenFileName(this, request);
    if (chosen.isEmpty())
        return;
    OpenFileName = chosen;
    TApplyRecord application;
    // Read into a separate record while the screen is untouched: a refused file returns below, and
    // what the user had entered stays.
    const TLoadResult result = LoadApplyFile(chosen, application);
    if (result.Outcome == loRefused) {
        ShowError(VersionMismatchMessage(), mbOK);
        return;
    }
    clearScreen();
    ApplyToWindow(application);
    // What was read stays on screen, but a damaged file must not pass for a whole application.
    if (result.Outcome == loStopped)
        ShowError(EntryText::LoadStopped(), mbOK);
}

// ---- Print -------------------------------------------------------------------------------------------------

void TfmBase1::SetApplyPrinter(TApplyPrinter *printer)
{
    // Puts a given printer in place of the one made on demand; passing null makes the next call of
    // ApplyPrinter create one.
    FPrinter = printer;
}

TApplyPrinter *TfmBase1::ApplyPrinter()
{
    if (!FPrinter)
        FPrinter = new TApplyPrinter(this);
    return FPrinter;
}

void TfmBase1::SpeedButton4Click(QObject *)
{
    TApplyPrinter *printer = ApplyPrinter();
    // The report is filled from the screen before the preview opens, without CheckApplyData, so an
    // unfinished application can be previewed too.
    printer->FillSlots(ApplyFromWindow());
    Dialogs().PrintPreview(this, *printer->QRCompositeReport1);
}
