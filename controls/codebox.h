#pragma once
// The code box: a small code edit on the left and the list of readable texts beside it, each keeping the other
// in step. The program reads and writes the code (Text); Items are the texts shown, Values the codes stored.

#include "codetable.h"
#include "combos.h"
#include "edits.h"
#include "events.h"

#include <controls/styles.h>

#include <QFrame>
#include <QPointer>

class THCodeBox : public QFrame, public TStyleLinkOwner
{
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE SetStyleLink)
    Q_PROPERTY(char AddChar READ AddChar WRITE SetAddChar)
    Q_PROPERTY(TEditCharCase CharCase READ CharCase WRITE SetCharCase)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(quint16 EditWidth READ EditWidth WRITE SetEditWidth)
    Q_PROPERTY(bool EditVisible READ EditVisible WRITE SetEditVisible)
    Q_PROPERTY(bool AutoSkip READ AutoSkip WRITE SetAutoSkip)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(QStringList Values READ Values WRITE SetValues)
    Q_PROPERTY(QString Classify READ Classify WRITE SetClassify)
    Q_PROPERTY(THCustomCode *Code READ Code WRITE SetCode)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(TColor ComboBoxColor READ ComboBoxColor WRITE SetComboBoxColor)
public:
    explicit THCodeBox(QWidget *parent = nullptr);
    ~THCodeBox() override;

    // After the form has built the box: the edit's link takes over the box's, the items are prepared when a
    // code is already there, and the list's text part is made read-only.
    virtual void Loaded();

    THEdit *Edit() const { return FEdit; }
    THComboBox *ComboBox() const { return FComboBox; }

    // The code. Writing it runs EditChange.
    QString Text() const { return FEdit->Text(); }
    void SetText(const QString &v) { FEdit->SetText(v); }

    // Into the box's own link and into the edit's link.
    void SetStyleLink(const TStyleLink *v);
    char AddChar() const { return FEdit->AddChar(); }
    void SetAddChar(char v) { FEdit->SetAddChar(v); }
    TEditCharCase CharCase() const { return FEdit->CharCase(); }
    void SetCharCase(TEditCharCase v) { FEdit->SetCharCase(v); }
    // The edit's background.
    TColor Color() const { return FEdit->Color(); }
    void SetColor(TColor v) { FEdit->SetColor(v); }
    quint16 EditWidth() const { return FEditWidth; }
    void SetEditWidth(quint16 v);
    bool EditVisible() const { return !FEdit->isHidden(); }
    // Hidden, the list takes the whole width and becomes the tab stop.
    void SetEditVisible(bool v);
    bool AutoSkip() const { return FEdit->AutoSkip(); }
    void SetAutoSkip(bool v) { FEdit->SetAutoSkip(v); }
    int MaxLength() const { return FEdit->MaxLength(); }
    void SetMaxLength(int v) { FEdit->SetMaxLength(v); }
    bool ReadOnly() const { return FEdit->ReadOnly(); }
    // The code cannot be typed and the list does not open.
    void SetReadOnly(bool v);
    QStringList Items() const { return FComboBox->Items(); }
    void SetItems(const QStringList &v) { FComboBox->SetItems(v); }
    QStringList Values() const { return FComboBox->Values(); }
    void SetValues(const QStringList &v) { FComboBox->SetValues(v); }
    const QString &Classify() const { return FClassify; }
    void SetClassify(const QString &v) { FClassify = v; }
    THCustomCode *Code() const { return FCode; }
    // Not owned: dropped when the table is destroyed.
    void SetCode(THCustomCode *v) { FCode = v; }
    bool TabStop() const { return FEdit->TabStop(); }
    void SetTabStop(bool v) { FEdit->SetTabStop(v); }
    TColor ComboBoxColor() const { return FComboBox->Color(); }
    void SetComboBoxColor(TColor v) { FComboBox->SetColor(v); }
    // Whether the items have been prepared (from the code table when the lists were empty).
    bool ItemsLoaded() const { return FLoaded; }

    // Fired after every change of the code, with Edit as Sender.
    TNotifyEvent OnChange;
    // Fired when the list opens, with the box as Sender.
    TNotifyEvent OnDropDown;
    // The focus came into the box, or left it, as a whole.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    void LayoutControls();
    void LoadItems(bool loaded);
    void SyncComboFromText();

protected:
    void EditChange();
    void ComboChange();
    void ComboDropDown();
    void EditExit();

    // The box hears of the focus coming in before its child controls do.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void FocusMoved(QWidget *now);
    void UpdateFocusProxy();
    int IndexOfValue(const QString &code) const;

    THEdit *FEdit;
    THComboBox *FComboBox;
    quint16 FEditWidth = 40;
    QString FClassify;
    QPointer<THCustomCode> FCode;
    bool FLoaded = false;
    bool FLayingOut = false;
    bool FFocusInside = false;
    bool FDestroying = false;
    QMetaObject::Connection FFocusWatch;
};
