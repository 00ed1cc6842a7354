#pragma once
// The window's panels and splitter: a panel with an outer and an inner bevel, a border and a caption, and a
// thin splitter that resizes the panel to its left.

#include <QFrame>
#include <QPointer>

enum TPanelBevel { bvNone, bvLowered, bvRaised };

class TPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TPanel(QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment alignment);
    void SetBevels(TPanelBevel outer, TPanelBevel inner);
    void SetBorderWidth(int width);
    void SetSingleBorder(bool on);
    // The text colour of the caption.
    void SetFontColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void UpdateMargins();

    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignCenter;
    TPanelBevel FOuter = bvRaised;
    TPanelBevel FInner = bvNone;
    int FBorderWidth = 0;
    bool FSingleBorder = false;
};

// A splitter a few pixels wide; dragging it changes the width of the widget on its left.
class TSplitter : public QWidget
{
    Q_OBJECT
public:
    explicit TSplitter(QWidget *parent = nullptr);

    void SetTarget(QWidget *target) { FTarget = target; }
    static constexpr int MinSize = 30;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<QWidget> FTarget;   // a sibling, not owned
    int FPressX = -1;
    int FStartWidth = 0;
};
