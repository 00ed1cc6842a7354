#pragma once
// The data-bound control grid: a scrolling column of panels, one per record, each showing the controls placed
// on the grid's panel bound to its record. The current record's panel is the live one (the placed controls
// themselves); the others show the values of their records. Tab moves through the fields of the panel, on to
// the next record after its last field; with TabOnEnter, Enter and Down act as Tab and Up as Shift+Tab, and a
// grid whose Tag is 4 moves its record with Up and Down first.
//
// THDBCustomCtrlGrid adds the key rules, THCoreDBCtrlGrid the style link and the core, THDBCtrlGrid publishes.

#include <controls/styles.h>
#include <data/datacore.h>
#include <data/datasource.h>

#include <QFrame>
#include <QMetaObject>

class QScrollBar;

class THDBCustomCtrlGrid : public QFrame
{
    Q_OBJECT
public:
    explicit THDBCustomCtrlGrid(QWidget *parent = nullptr);
    ~THDBCustomCtrlGrid() override;

    // The panel template: place the controls on it, bound to the grid's data source.
    QWidget *Panel() const { return FPanel; }
    // Panels shown at once.
    int RowCount() const { return FRowCount; }
    void SetRowCount(int v);
    int PanelHeight() const { return FPanelHeight; }
    void SetPanelHeight(int v);
    bool TabOnEnter() const { return FTabOnEnter; }
    void SetTabOnEnter(bool v) { FTabOnEnter = v; }
    int Tag() const { return FTag; }
    void SetTag(int v) { FTag = v; }

    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *source);
    // The row of the current record among the panels shown (0 at the top).
    int PanelIndex() const;
    // The platform grid's steps: one record up or down.
    void RowUp();
    void RowDown();

protected:
    // A key going down in a control of the panel, before the control sees it: false hands it on to the control.
    virtual bool ChildKey(QWidget *control, int key, Qt::KeyboardModifiers shift);
    // Tab (Prior: Shift+Tab) inside the panel; past its last field the next record, before its first the prior.
    void TabField(QWidget *from, bool Prior);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void PaintOtherRecords();   // the panels of the records that are not current, drawn from their values
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    class TGridLink : public TDataLink
    {
    public:
        explicit TGridLink(THDBCustomCtrlGrid *grid) : FGrid(grid) {}
        THDBCustomCtrlGrid *FGrid;

    protected:
        void ActiveChanged() override { FGrid->Arrange(); }
        void DataSetChanged() override { FGrid->Arrange(); }
        void RecordChanged(TField *) override { FGrid->update(); }
    };
    void Arrange();
    QList<QWidget *> PanelFields() const;
    int RecordCount() const;

    QWidget *FPanel;
    QScrollBar *FScroll;
    TGridLink FDataLink{this};
    int FRowCount = 3;
    int FPanelHeight = 72;
    int FTop = 1;   // the record shown in the first panel
    bool FTabOnEnter = true;
    int FTag = 0;
    bool FArranging = false;
};

class THCoreDBCtrlGrid : public THDBCustomCtrlGrid, public TStyleLinkOwner
{
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE SetStyleLink)
    Q_PROPERTY(THCustomCore *Core READ Core WRITE SetCore)
public:
    explicit THCoreDBCtrlGrid(QWidget *parent = nullptr);
    ~THCoreDBCtrlGrid() override;

    THCustomCore *Core() const { return FCoreLink.Core(); }
    void SetCore(THCustomCore *core);

private:
    TCoreDataLink FCoreLink;
    QMetaObject::Connection FCoreGone;
};

class THDBCtrlGrid : public THCoreDBCtrlGrid
{
    Q_OBJECT
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE SetTabOnEnter)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(int PanelHeight READ PanelHeight WRITE SetPanelHeight)
public:
    explicit THDBCtrlGrid(QWidget *parent = nullptr) : THCoreDBCtrlGrid(parent) {}
};
