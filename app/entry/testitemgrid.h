#pragma once
// The string grid of the test-item list: row 0 and column 0 are fixed, the other cells only display.
// Rows and columns are counted as the grid shows them: row 0 is the header row, whose cell in
// column 0 holds the item count.

#include <QTableWidget>

#include <functional>

class TTestItemGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit TTestItemGrid(QWidget *parent = nullptr);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);

    // Rows including the header row.
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int rows);
    // Inserts count empty rows before row index (1 or more), or removes count rows from index on.
    void InsertRows(int index, int count);
    void RemoveRows(int index, int count);
    // Empties every cell outside the fixed row and column.
    void ClearNormalCells();

    // The current cell; a grid without item rows has none and reports row 1, column 1.
    int Row() const;
    int Col() const;
    void SetRow(int row);
    void SetCol(int col);

    // A cell was clicked with the mouse (the header row included).
    std::function<void(QObject *Sender, int ARow, int ACol)> OnClickCell;

    static constexpr int kColumnWidths[3] = {20, 135, 580};
    static constexpr int kRowHeight = 26;

private:
    QTableWidgetItem *CellItem(int col, int row);
    void PaintFixedColumn();
};
