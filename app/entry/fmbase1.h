#pragma once
// The entry window fmBase1: one application typed into two pages and two sub-pages, its test-item
// list, the save and load commands and the print button.

#include "entrylayout.h"
#include "memo.h"
#include "testitemgrid.h"

#include <app/record/applyrecord.h>
#include <window/fmbase.h>

#include <QPointer>
#include <QSet>

class QAction;
class THCodeBox;
class THEdit;
class THLabel;
class THMaskEdit;
class THPageControl;
class THRadioGroup;
class TSpeedButton;
class TApplyPrinter;

// Made through TfmBase::CreateForm<TfmBase1>(), so that the base window's creation runs once the
// controls exist.
class TfmBase1 : public TfmBase
{
    Q_OBJECT
public:
    explicit TfmBase1(QWidget *parent = nullptr);
    ~TfmBase1() override;

    // Pages
    THPageControl *HPageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;   // 申請人(委託者)
    QWidget *TabSheet2 = nullptr;   // 產品資料
    THPageControl *HPageControl2 = nullptr;
    QWidget *TabSheet3 = nullptr;   // 物品試驗或技術服務項目
    QWidget *TabSheet4 = nullptr;   // 取樣資料

    // Fields (designer names)
    THEdit *HEdit1 = nullptr, *HEdit2 = nullptr, *HEdit3 = nullptr, *HEdit4 = nullptr, *HEdit5 = nullptr;
    THEdit *HEdit6 = nullptr, *HEdit7 = nullptr, *HEdit8 = nullptr, *HEdit9 = nullptr, *HEdit10 = nullptr;
    THEdit *HEdit11 = nullptr, *HEdit12 = nullptr, *HEdit13 = nullptr, *HEdit14 = nullptr, *HEdit15 = nullptr;
    THEdit *HEdit16 = nullptr, *HEdit17 = nullptr, *HEdit18 = nullptr, *HEdit19 = nullptr, *HEdit20 = nullptr;
    THEdit *HEdit21 = nullptr, *HEdit22 = nullptr, *HEdit23 = nullptr, *HEdit24 = nullptr, *HEdit25 = nullptr;
    THCodeBox *HCodeBox1 = nullptr, *HCodeBox2 = nullptr, *HCodeBox3 = nullptr, *HCodeBox4 = nullptr;
    TMemo *Memo1 = nullptr, *Memo2 = nullptr, *Memo3 = nullptr, *Memo4 = nullptr;
    THRadioGroup *HRadioGroup1 = nullptr, *HRadioGroup2 = nullptr;
    THMaskEdit *HMaskEdit1 = nullptr;
    TTestItemGrid *AdvStringGrid1 = nullptr;

    // Buttons on the navigator bar and under the grid
    TSpeedButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr;
    TSpeedButton *SpeedButton5 = nullptr, *SpeedButton6 = nullptr, *SpeedButton8 = nullptr, *SpeedButton9 = nullptr;
    QAction *Action1 = nullptr;   // clear screen, F2

    // Handlers
    void clearScreen();
    void SpeedButton1Click(QObject *Sender);
    void HEdit9KeyPress(QObject *Sender, QChar &Key);
    void HEdit10KeyPress(QObject *Sender, QChar &Key);
    void HEdit17KeyPress(QObject *Sender, QChar &Key);
    void HEdit18KeyPress(QObject *Sender, QChar &Key);
    void HEdit1Exit(QObject *Sender);
    void HEdit2Exit(QObject *Sender);
    void HEdit10Change(QObject *Sender);
    void HRadioGroup1Click(QObject *Sender);
    void Memo1Change(QObject *Sender);
    void Memo1KeyUp(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void Memo2KeyUp(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void Memo3KeyUp(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void Memo4MouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void SpeedButton2Click(QObject *Sender);   // save
    void SpeedButton3Click(QObject *Sender);   // load
    void SpeedButton4Click(QObject *Sender);   // print

    // Test-item list
    void ClearGrid();
    void EditToGrid(bool append);
    // Loading: a new entry row, the item in the row before it; the count is set once at the end.
    void AppendLoadedItem(const TTestItem &item);
    void AdvStringGrid1ClickCell(QObject *Sender, int ARow, int ACol);
    void SpeedButton5Click(QObject *Sender);   // 新增
    void SpeedButton6Click(QObject *Sender);   // 修改
    void SpeedButton8Click(QObject *Sender);   // 刪除
    void SpeedButton9Click(QObject *Sender);   // 刪除全部
    // The count cell, which saving, printing and the check read.
    int TestItemCount() const;

    // Save and load
    void CheckApplyData();
    TApplyRecord ApplyFromWindow() const;
    void ApplyToWindow(const TApplyRecord &application);

    // The open dialog's configured first folder ("C:\talv"); see OpenDialogFolder.
    QString OpenFolder;
    // The save dialog offers the last chosen name, "TWRPT000" the first time; the open dialog too.
    QString SaveFileName;
    QString OpenFileName;

    // The three reports of the program; when none was given the window makes its own on first print.
    void SetApplyPrinter(TApplyPrinter *printer);
    TApplyPrinter *ApplyPrinter();

    // A field of the window by its designer name.
    QWidget *Control(const QString &name) const;

    // The pages after the first are built once the window's first paint is through, or sooner when something
    // needs them: showing one, a key in a field, the record's save, load, clear and print, Control(). Until
    // then their controls' pointers are empty, and so are the second page's page control and its pages.
    void EnsurePages() const;
    bool PagesBuilt() const { return FPagesBuilt; }

protected:
    void FormCreate() override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void Loaded();
    void LoadedControls(const QList<QWidget *> &controls);
    void BuildLaterPages();
    void SizeLabels(const QList<THLabel *> &labels);
    // The start values of the later pages' fields.
    void SetLaterPageDefaults();
    void CreatePages();
    // The page control of the second page and its two pages.
    void CreateInnerPages();
    // The labels and fields of the first page, or of the others.
    void CreateFields(bool firstPage);
    void CreateTestItemList();
    void CreateButtons();
    void SetTabOrders();
    void DigitFilter(QChar &Key, const QString &message);
    void LimitMemo(TMemo *memo, int width);
    // Steps 1 and 2 of the check: the required fields placed directly on a page.
    void CheckRequiredOnPage(QWidget *page);
    void MarkSamplingDateRequired();
    void ShowPage(QWidget *page);
    // The fields whose typed characters the window checks for code page 950 (children of the window); the
    // window's filter also sees every other window's keys, which it leaves alone.
    void CheckTypedCharacters(QWidget *field);
    QSet<const QObject *> FCheckedFields;
    bool FMemoRuleRunning = false;
    bool FPagesBuilt = false;
    bool FFormCreated = false;
    QPointer<TApplyPrinter> FPrinter;
};
