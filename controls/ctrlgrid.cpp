/*
 * Shows several records of one dataset at once with a single live panel: the real child widgets
 * sit on the current record's row, and the other rows are painted from record values at the same
 * child positions. Arrange is the hub: dataset notifications, property setters and resizes run it,
 * and it settles FTop, the scroll bar and the live panel's place before it asks for a repaint.
 * Scroll bar, clicks and keys move the dataset's cursor and leave the redrawing to the data link.
 * Keys of the panel's children are caught by an application-wide event filter and pass through
 * ChildKey.
 */
#include "ctrlgrid.h"

#include "dbcontrols.h"

#include <data/textforms.h>
#include <frame/exceptions.h>
#include <gui/helpers.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

namespace {
// The variant's own type picks the formatter. An invalid variant matches no case and comes out of
// the default as an empty text, so its place is painted blank.
QString ValueText(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::LongLong: case QMetaType::Int: return DataText::FormatInteger(v.toLongLong());
    case QMetaType::Double: return DataText::FormatFloat(v.toDouble());
    case QMetaType::QDate: return DataText::FormatDate(v.toDate());
    case QMetaType::QDateTime: return DataText::FormatDateTime(v.toDateTime());
    case QMetaType::QTime: return DataText::FormatTime(v.toTime());
    case QMetaType::Bool: return DataText::FormatBoolean(v.toBool());
    default: return v.toString();
    }
}

// A widget with a focus proxy is left out because focus given to it would land on the proxy, and
// the search in TabField would then not find the place again.
bool TabStop(const QWidget *w)
{
    return w->isVisibleTo(w->window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
           !w->focusProxy();
}
} // namespace

THDBCustomCtrlGrid::THDBCustomCtrlGrid(QWidget *parent)
    : QFrame(parent), FPanel(new QWidget(this)), FScroll(new QScrollBar(Qt::Vertical, this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    FPanel->setObjectName(QStringLiteral("Panel"));
    FPanel->setAutoFillBackground(true);
    FScroll->setRange(1, 1);
    // actionTriggered comes from user actions, not from the setValue in Arrange, so the two do not
    // chase each other. The slider position has already moved while the value has not: a page step
    // at record 5 with three rows gives position 8, hence MoveBy(3).
    connect(FScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        Guarded(this, [&] {
            if (action == QAbstractSlider::SliderSingleStepAdd)
                RowDown();
            else if (action == QAbstractSlider::SliderSingleStepSub)
                RowUp();
            else if (TDataSet *ds = FDataLink.DataSet(); ds && ds->Active())
                ds->MoveBy(FScroll->sliderPosition() - ds->RecNo());
        });
    });
    // The child keys: the grid sees a key of a panel control before the control does.
    qApp->installEventFilter(this);
    Arrange();
}

THDBCustomCtrlGrid::~THDBCustomCtrlGrid()
{
    qApp->removeEventFilter(this);
    // Detached while the panel and the scroll bar still exist, since a notification from the link
    // would run Arrange, which uses both.
    FDataLink.SetDataSource(nullptr);
}

void THDBCustomCtrlGrid::SetRowCount(int v)
{
    // At least one row, or the upper bound FRowCount - 1 in PanelIndex would fall below its lower
    // bound of 0.
    FRowCount = qMax(1, v);
    Arrange();
}

void THDBCustomCtrlGrid::SetPanelHeight(int v)
{
    // The lower limit also keeps the division by FPanelHeight in mousePressEvent away from zero.
    FPanelHeight = qMax(8, v);
    Arrange();
}

void THDBCustomCtrlGrid::SetDataSource(TDataSource *source)
{
    FDataLink.SetDataSource(source);
    Arrange();
}

int THDBCustomCtrlGrid::RecordCount() const
{
    TDataSet *ds = FDataLink.DataSet();
    return ds && ds->Active() ? ds->RecordCount() : 0;
}

int THDBCustomCtrlGrid::PanelIndex() const
{
    TDataSet *ds = FDataLink.DataSet();
    if (!ds || !ds->Active())
        return 0;
    // A record being inserted is shown in the top row, whatever its number. Otherwise, with FTop
    // 4, record 6 gives row 2.
    const int rec = ds->State() == dsInsert ? FTop : qMax(1, ds->RecNo());
    return qBound(0, rec - FTop, FRowCount - 1);
}

void THDBCustomCtrlGrid::Arrange()
{
    // A nested call is dropped; the running one ends with update(), so the repaint still comes.
    if (FArranging)
        return;
    FArranging = true;
    TDataSet *ds = FDataLink.DataSet();
    const bool active = ds && ds->Active();
    // During an insert rec equals FTop, so neither test below scrolls the column. Otherwise, with
    // FTop 1 and three rows, record 5 gives FTop 3 and becomes the last row; going back to record
    // 2 then gives FTop 2 and makes it the first.
    const int rec = active && ds->State() != dsInsert ? qMax(1, ds->RecNo()) : FTop;
    // The current record stays in view: the column scrolls as little as it must.
    if (rec < FTop)
        FTop = rec;
    else if (rec >= FTop + FRowCount)
        FTop = rec - FRowCount + 1;
    FTop = qMax(1, FTop);
    const QRect area = contentsRect();
    const int scrollWidth = FScroll->sizeHint().width();
    // right() is the last pixel inside the area, hence the + 1: with right() at 200 and a bar 16
    // wide, the bar covers 185 to 200.
    FScroll->setGeometry(area.right() - scrollWidth + 1, area.top(), scrollWidth, area.height());
    const int count = RecordCount();
    FScroll->setRange(1, qMax(1, count));
    FScroll->setPageStep(FRowCount);
    FScroll->setValue(rec);
    // PanelIndex counts from FTop, so this has to follow the scrolling above.
    FPanel->setGeometry(area.left(), area.top() + PanelIndex() * FPanelHeight, area.width() - scrollWidth,
                        FPanelHeight);
    // Disabling the panel also takes its controls out of PanelFields, as TabStop asks for enabled
    // widgets.
    FPanel->setEnabled(active);
    FArranging = false;
    update();
}

void THDBCustomCtrlGrid::RowUp()
{
    if (TDataSet *ds = FDataLink.DataSet(); ds && ds->Active()) {
        // Comes before the move so that a pending edit is settled on its own record; if it throws,
        // the cursor stays where it is.
        ds->CheckBrowseMode();
        ds->Prior();
    }
}

void THDBCustomCtrlGrid::RowDown()
{
    if (TDataSet *ds = FDataLink.DataSet(); ds && ds->Active()) {
        ds->CheckBrowseMode();
        ds->Next();
    }
}

QList<QWidget *> THDBCustomCtrlGrid::PanelFields() const
{
    // The panel's fields in tab order, as the window's focus chain has them.
    QList<QWidget *> out;
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // panel and skips what lies outside it.
    for (QWidget *w = FPanel->nextInFocusChain(); w && w != FPanel; w = w->nextInFocusChain()) {
        if (FPanel->isAncestorOf(w) && TabStop(w) && !out.contains(w))
            out.append(w);
        if (out.size() > 1000)
            break;
    }
    return out;
}

void THDBCustomCtrlGrid::TabField(QWidget *from, bool Prior)
{
    const QList<QWidget *> fields = PanelFields();
    if (fields.isEmpty())
        return;
    int i = 0;
    while (i < fields.size() && fields[i] != from && !fields[i]->isAncestorOf(from))
        ++i;
    // A control that is not a tab stop counts as the last field going forward and the first going
    // back, so the step leaves the record: with four fields, i is 3 and next is 4.
    if (i == fields.size())
        i = Prior ? 0 : fields.size() - 1;
    int next = Prior ? i - 1 : i + 1;
    TDataSet *ds = FDataLink.DataSet();
    if (next < 0 || next >= fields.size()) {
        // Past the panel's end: the same place on the next (or prior) record, when there is one.
        QWidget *target = Prior ? fields.constLast() : fields.constFirst();
        // The focus moves before the record does, because a bound control writes its value when it
        // loses the focus, and that value belongs to the record being left. A refused write takes
        // the focus back, which the test below detects.
        target->setFocus(Prior ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        if (QApplication::focusWidget() != target && !target->isAncestorOf(QApplication::focusWidget()))
            return;   // the field refused to be left
        // Without an active dataset the focus has simply wrapped round inside the panel.
        if (ds && ds->Active()) {
            const int before = ds->RecNo();
            Prior ? RowUp() : RowDown();
            Q_UNUSED(before);
        }
        return;
    }
    fields[next]->setFocus(Prior ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

bool THDBCustomCtrlGrid::ChildKey(QWidget *control, int key, Qt::KeyboardModifiers shift)
{
    // Returning here keeps the Enter-and-arrow rule below from also stepping through the fields
    // for the same key.
    if (FTag == 4 && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        key == Qt::Key_Up ? RowUp() : RowDown();
        return false;   // the key itself still reaches the control
    }
    Q_UNUSED(shift);
    if (FTabOnEnter && GetShiftKeys() == Qt::NoModifier) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            SetShiftKeys({});
            // Carries on into the Tab branch below, which reads no Shift and so goes forward.
            key = Qt::Key_Tab;
        } else if (key == Qt::Key_Up) {
            // Shift reads as held while the grid takes the key as Shift+Tab, and released again however that ends.
            SetShiftKeys(Qt::ShiftModifier);
            struct TRelease {
                ~TRelease() { SetShiftKeys({}); }
            } release;
            TabField(control, true);
            return true;
        }
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Shift+Tab may arrive as its own key, Backtab, or as Tab with Shift held; both go back.
        TabField(control, key == Qt::Key_Backtab || (GetShiftKeys() & Qt::ShiftModifier));
        return true;
    }
    return false;
}

bool THDBCustomCtrlGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // A key the focused control ignores is offered to its parents and passes this filter
        // again; the focus test keeps it from being handled twice.
        if (w == QApplication::focusWidget() && FPanel->isAncestorOf(w)) {
            auto *k = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers shift = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            if (Guarded(this, true, [&] { return ChildKey(w, k->key(), shift); })) {
                // Taking the key here also stops Qt's own Tab handling, which would move the focus
                // a second time.
                event->accept();
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void THDBCustomCtrlGrid::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    Guarded(this, [&] { PaintOtherRecords(); });
}

void THDBCustomCtrlGrid::PaintOtherRecords()
{
    TDataSet *ds = FDataLink.DataSet();
    if (!ds || !ds->Active())
        return;
    QPainter p(this);
    const QRect area = contentsRect();
    const int width = area.width() - FScroll->width();
    const int current = PanelIndex();
    // Direct children only: a control nested in a container on the panel shows in the live row but
    // is not painted in the others.
    const QList<QWidget *> children = FPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (int row = 0; row < FRowCount; ++row) {
        const QRect panel(area.left(), area.top() + row * FPanelHeight, width, FPanelHeight);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(panel.bottomLeft(), panel.bottomRight());
        const int rec = FTop + row;
        // The current row is covered by the live panel; rows past the last record keep just their
        // separator line.
        if (row == current || rec > RecordCount())
            continue;
        // Another record's panel: each bound control's place shows that record's value.
        for (QWidget *c : children) {
            if (!c->isVisibleTo(FPanel))
                continue;
            // Child positions are relative to the panel, so shifting them by the row's corner
            // gives the same layout in each row.
            const QRect r = c->geometry().translated(panel.topLeft());
            auto *binding = dynamic_cast<TDBFieldBinding *>(c);
            if (!binding) {
                // Labels repeat their text in each row; other unbound children leave their place
                // empty.
                if (auto *label = qobject_cast<QLabel *>(c)) {
                    p.setFont(label->font());
                    p.setPen(palette().color(QPalette::WindowText));
                    p.drawText(r, int(label->alignment()), label->text());
                }
                continue;
            }
            p.fillRect(r, c->palette().color(QPalette::Base));
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            TField *field = ds->FindField(binding->DataField());
            p.setFont(c->font());
            p.setPen(c->palette().color(QPalette::Text));
            // Values are asked for by record number, so painting needs no cursor move, which would
            // run Arrange and ask for another repaint.
            p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       field ? ValueText(ds->RecordValue(rec, field)) : QString());
        }
    }
}

void THDBCustomCtrlGrid::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    Guarded(this, [this] { Arrange(); });
}

void THDBCustomCtrlGrid::mousePressEvent(QMouseEvent *event)
{
    // A click on another record's panel makes that record current.
    Guarded(this, [&] {
        TDataSet *ds = FDataLink.DataSet();
        if (!ds || !ds->Active())
            return;
        // With the contents starting at y 1 and panels of 72, a click at y 150 gives (150 - 1) /
        // 72 = 2, which is record 6 when FTop is 4.
        const int row = (event->position().toPoint().y() - contentsRect().top()) / FPanelHeight;
        const int rec = FTop + row;
        if (row >= 0 && row < FRowCount && rec <= RecordCount() && rec != ds->RecNo()) {
            ds->CheckBrowseMode();
            // The distance is taken after CheckBrowseMode, since settling an edit or insert can
            // change RecNo.
            ds->MoveBy(rec - ds->RecNo());
        }
    });
    QFrame::mousePressEvent(event);
}

// ---- THCoreDBCtrlGrid

THCoreDBCtrlGrid::THCoreDBCtrlGrid(QWidget *parent)
    : THDBCustomCtrlGrid(parent), TStyleLinkOwner(this), FCoreLink(this)
{
    FCoreLink.OnDataSourceChange = [this](TDataSource *source) { SetDataSource(source); };
}

THCoreDBCtrlGrid::~THCoreDBCtrlGrid()
{
    QObject::disconnect(FCoreGone);
    // Done here, while the grid underneath is still whole, because a source change reported by the
    // link calls SetDataSource.
    FCoreLink.SetCore(nullptr);
}

void THCoreDBCtrlGrid::SetCore(THCustomCore *core)
{
    if (core != FCoreLink.Core()) {
        QObject::disconnect(FCoreGone);
        FCoreLink.SetCore(core);
        // The data source came from the core, so the grid lets go of it when the core is
        // destroyed.
        if (core)
            FCoreGone = connect(core, &QObject::destroyed, this, [this] { SetDataSource(nullptr); });
    }
    // Runs for an unchanged core too, so setting the same core again picks up its present data
    // source.
    SetDataSource(core ? core->DataSource() : nullptr);
}
