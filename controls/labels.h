#pragma once
// The label: only a style link beyond the platform's label.

#include "entrycontrol.h"

#include <controls/styles.h>

#include <QLabel>

class THCustomLabel : public THColorControl<QLabel>
{
    Q_OBJECT
public:
    explicit THCustomLabel(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &v);
    // Color: THColorControl.
    // On (the default), the label takes the size of its caption whenever the caption or the font changes.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);

protected:
    void changeEvent(QEvent *e) override;

private:
    bool FAutoSize = true;
};

class THCoreLabel : public THCustomLabel, public TStyleLinkOwner
{
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE SetStyleLink)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
public:
    explicit THCoreLabel(QWidget *parent = nullptr) : THCustomLabel(parent), TStyleLinkOwner(this) {}
};

class THLabel : public THCoreLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    explicit THLabel(QWidget *parent = nullptr) : THCoreLabel(parent) {}
    THLabel(const QString &caption, QWidget *parent) : THCoreLabel(parent) { SetCaption(caption); }
};
