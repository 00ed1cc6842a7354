#include "testitemgrid.h"

#include <frame/exceptions.h>

#include <QHeaderView>

namespace {
// Column 0 looks fixed: button face, never selected.
void makeFixed(QTableWidgetItem *item, const QPalette &palette)
{
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(palette.button());
}

// The header row has a fixed height and fixed column widths, so the size of a section's contents is
// never shown: the toolkit would measure each caption in a bold face of its own for a size it then
// overrides, every time the grid lays itself out.
class TFixedHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        return {sectionSize(logicalIndex), TTestItemGrid::kRowHeight};
    }
};
} // namespace

// The columns come once the header is in place, so the grid's first layout already uses it.
TTestItemGrid::TTestItemGrid(QWidget *parent) : QTableWidget(0, 0, parent)
{
    setHorizontalHeader(new TFixedHeader(Qt::Horizontal, this));
    setColumnCount(3);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Tab leaves the grid for the next field instead of walking its cells.
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // The header row stays in view while the items scroll, as a fixed row does.
    QHeaderView *top = horizontalHeader();
    top->setSectionsMovable(false);
    top->setSectionsClickable(true);
    top->setHighlightSections(false);
    top->setSectionResizeMode(QHeaderView::Fixed);
    top->setFixedHeight(kRowHeight);
    top->setMinimumSectionSize(1);
    top->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < 3; ++c) {
        setHorizontalHeaderItem(c, new QTableWidgetItem());
        setColumnWidth(c, kColumnWidths[c]);
    }
    QHeaderView *left = verticalHeader();
    left->hide();
    left->setSectionResizeMode(QHeaderView::Fixed);
    left->setMinimumSectionSize(1);
    left->setDefaultSectionSize(kRowHeight);

    connect(this, &QTableWidget::cellClicked, this, [this](int r, int c) {
        Guarded(this, [&] {
            if (OnClickCell)
                OnClickCell(this, r + 1, c);
        });
    });
    connect(top, &QHeaderView::sectionClicked, this, [this](int c) {
        Guarded(this, [&] {
            if (OnClickCell)
                OnClickCell(this, 0, c);
        });
    });
}

QString TTestItemGrid::Cells(int col, int row) const
{
    if (col < 0 || col > 2 || row < 0 || row >= RowCount())
        return QString();
    const QTableWidgetItem *cell = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return cell ? cell->text() : QString();
}

QTableWidgetItem *TTestItemGrid::CellItem(int col, int row)
{
    if (row == 0)
        return horizontalHeaderItem(col);
    QTableWidgetItem *cell = item(row - 1, col);
    if (!cell) {
        cell = new QTableWidgetItem();
        if (col == 0)
            makeFixed(cell, palette());
        setItem(row - 1, col, cell);
    }
    return cell;
}

void TTestItemGrid::SetCells(int col, int row, const QString &text)
{
    if (col < 0 || col > 2 || row < 0 || row >= RowCount())
        return;
    CellItem(col, row)->setText(text);
}

void TTestItemGrid::SetRowCount(int rows)
{
    setRowCount(qMax(0, rows - 1));
    PaintFixedColumn();
}

void TTestItemGrid::PaintFixedColumn()
{
    for (int r = 0; r < rowCount(); ++r)
        if (!item(r, 0)) {
            auto *cell = new QTableWidgetItem();
            makeFixed(cell, palette());
            setItem(r, 0, cell);
        }
}

void TTestItemGrid::InsertRows(int index, int count)
{
    index = qBound(1, index, RowCount());
    for (int i = 0; i < count; ++i) {
        insertRow(index - 1);
        setRowHeight(index - 1, kRowHeight);
    }
    PaintFixedColumn();
}

void TTestItemGrid::RemoveRows(int index, int count)
{
    if (index < 1)
        return;
    for (int i = 0; i < count && index < RowCount(); ++i)
        removeRow(index - 1);
}

void TTestItemGrid::ClearNormalCells()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 1; c < 3; ++c)
            if (QTableWidgetItem *cell = item(r, c))
                cell->setText(QString());
}

int TTestItemGrid::Row() const
{
    const int r = currentRow();
    return r < 0 ? 1 : r + 1;
}

int TTestItemGrid::Col() const
{
    const int c = currentColumn();
    return c < 1 ? 1 : c;
}

void TTestItemGrid::SetRow(int row)
{
    if (row >= 1 && row < RowCount())
        setCurrentCell(row - 1, Col());
}

void TTestItemGrid::SetCol(int col)
{
    if (col >= 1 && col <= 2 && rowCount() > 0)
        setCurrentCell(Row() - 1, col);
}
