#pragma once
// A flat-capable push button with a caption and a one- or two-state glyph that never takes the keyboard
// focus, so the field being edited keeps it while the button runs; it can repeat its click while held.

#include <QBasicTimer>
#include <QPixmap>
#include <QWidget>

#include <functional>

// Where the glyph sits relative to the caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TSpeedButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
public:
    explicit TSpeedButton(QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    // Two glyphs side by side: normal on the left, disabled on the right.
    QPixmap Glyph() const { return FGlyph; }
    void SetGlyph(const QPixmap &glyph);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int n);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout layout);
    bool Flat() const { return FFlat; }
    void SetFlat(bool flat);
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    // While held down, the click repeats after RepeatDelay ms and then every RepeatInterval ms.
    bool AutoRepeat() const { return FAutoRepeat; }
    void SetAutoRepeat(bool on) { FAutoRepeat = on; }
    static constexpr int RepeatDelay = 400;
    static constexpr int RepeatInterval = 100;

    bool IsDown() const { return FPressed && FInside; }

    // Runs the click as a mouse release over the button does (nothing when disabled).
    void Click();
    std::function<void(TSpeedButton *Sender)> OnClick;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap CurrentGlyph() const;
    void StopRepeat();

    QString FCaption;
    QPixmap FGlyph;
    int FNumGlyphs = 1;
    TButtonLayout FLayout = blGlyphLeft;
    bool FFlat = false;
    int FTag = 0;
    bool FAutoRepeat = false;
    bool FPressed = false;
    bool FInside = false;
    bool FHover = false;
    QBasicTimer FRepeat;
};
