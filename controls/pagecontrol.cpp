#include "pagecontrol.h"
#include "imagelist.h"

#include <frame/big5.h>
#include <frame/exceptions.h>
#include <gui/application.h>
#include <gui/painting.h>

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QStylePainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QWheelEvent>

// The tab bar paints the platform's tabs first; the active one is then drawn again over them.
class THPageTabBar : public QTabBar
{
public:
    explicit THPageTabBar(THPageControl *owner) : QTabBar(owner), FOwner(owner) {}

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QTabBar::paintEvent(e);
        Guarded(this, [this] {
            QPainter p(this);
            FOwner->DrawActiveTab(p);
        });
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        const int index = e->button() == Qt::LeftButton ? tabAt(e->position().toPoint()) : -1;
        if (index < 0 || index == currentIndex() || !isTabEnabled(index)) {
            QTabBar::mousePressEvent(e);
            return;
        }
        e->accept();
        Guarded(FOwner, [&] { FOwner->UserChange([&] { QTabBar::mousePressEvent(e); }); });
    }
    void wheelEvent(QWheelEvent *e) override
    {
        Guarded(FOwner, [&] { FOwner->UserChange([&] { QTabBar::wheelEvent(e); }); });
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        Guarded(FOwner, [&] { FOwner->UserChange([&] { QTabBar::keyPressEvent(e); }); });
    }
    // Hiding or showing a tab directly on the platform's API renumbers the tabs too.
    void tabLayoutChange() override
    {
        QTabBar::tabLayoutChange();
        Guarded(FOwner, [this] { FOwner->TabLayoutChanged(); });
    }

private:
    THPageControl *const FOwner;   // the parent
};

TActiveTabLayout LayoutActiveTab(const QRect &tab, const QSize &image, const QSize &text, int frame)
{
    // Edges as the platform's rectangles have them: right and bottom one past the last pixel.
    int left = tab.left(), top = tab.top(), right = tab.left() + tab.width(), bottom = tab.top() + tab.height();
    TActiveTabLayout out;
    out.Fill = tab.adjusted(frame, frame, -frame, -frame);
    left += 4, top += 4, right -= 4, bottom -= 4;
    if (!image.isEmpty()) {
        out.ImagePos = QPoint(left, top + (bottom - top - image.height()) / 2);
        left += image.width() + 4;
    }
    // C++ division drops the remainder toward zero, as the placement asks for a caption larger than the tab.
    const int dy = (bottom - top - text.height()) / 2;
    const int dx = (right - left - text.width()) / 2;
    top += dy - 1;
    left += dx - 1;
    bottom -= dy - 1;
    out.Text = QRect(left, top, right - left, bottom - top);
    return out;
}

THPageControl::THPageControl(QWidget *parent)
    : QTabWidget(parent), FTabBar(new THPageTabBar(this))
{
    setTabBar(FTabBar);
    FTabFont = font();
    FTabFont.setResolveMask(QFont::AllPropertiesResolved);
    connect(this, &QTabWidget::currentChanged, this, [this] { Guarded(this, [this] { Change(); }); });
}

THPageControl::~THPageControl() = default;

void THPageControl::SetTabFont(const QFont &font)
{
    FTabFont = font;
    FTabFont.setResolveMask(QFont::AllPropertiesResolved);
    RepaintTabs();
}

void THPageControl::SetTabFontColor(TColor color)
{
    FTabFontColor = color;
    RepaintTabs();
}

void THPageControl::SetImages(TImageList *list)
{
    if (list == FImages)
        return;
    if (FImages)
        disconnect(FImages, nullptr, this, nullptr);
    FImages = list;
    if (list) {
        connect(list, &TImageList::Change, this,
                [this](TImageList *sender) { Guarded(this, [&] { ImageListChange(sender); }); });
        connect(list, &QObject::destroyed, this, [this] {
            // The list is going away: forget it and its images, as removing it from the form does.
            FImages = nullptr;
            Guarded(this, [this] { UpdateTabImages(); });
        });
        FTabBar->setIconSize(QSize(list->Width(), list->Height()));
    }
    UpdateTabImages();
}

int THPageControl::TabIndexOf(int page) const
{
    if (page < 0 || page >= count() || !isTabVisible(page))
        return -1;
    int n = 0;
    for (int i = 0; i < page; ++i)
        n += isTabVisible(i) ? 1 : 0;
    return n;
}

void THPageControl::SetTabVisible(int page, bool visible)
{
    setTabVisible(page, visible);
    UpdateTabImages();
}

QColor THPageControl::Color() const
{
    return FTabBar->palette().color(QPalette::Window);
}

void THPageControl::Loaded()
{
    RepaintTabs();
}

void THPageControl::UpdateTabImages()
{
    if (FUpdatingImages)
        return;
    FUpdatingImages = true;
    FShownImages.clear();
    for (int i = 0; i < count(); ++i) {
        const int tab = TabIndexOf(i);
        const bool shown = FImages && tab >= 0 && tab < FImages->Count();
        setTabIcon(i, shown ? QIcon(FImages->Image(tab)) : QIcon());
        FShownImages.append(shown ? tab : -1);
    }
    FUpdatingImages = false;
}

void THPageControl::TabLayoutChanged()
{
    if (FUpdatingImages)
        return;
    for (int i = 0; i < count(); ++i) {
        const int tab = TabIndexOf(i);
        const int want = FImages && tab >= 0 && tab < FImages->Count() ? tab : -1;
        if (i >= FShownImages.size() || FShownImages.at(i) != want) {
            UpdateTabImages();
            return;
        }
    }
}

void THPageControl::ImageListChange(TImageList *list)
{
    if (list == FImages)
        UpdateTabImages();
}

void THPageControl::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    UpdateTabImages();
}

void THPageControl::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    UpdateTabImages();
}

void THPageControl::paintEvent(QPaintEvent *e)
{
    Guarded(this, [&] {
        if (documentMode()) {
            QTabWidget::paintEvent(e);
            return;
        }
        // The platform's painting of the pane's frame, its lines drawn tile by tile along the pane's edges.
        QStylePainter painter(this);
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
        const int ring = 4;
        const QRegion edges = QRegion(option.rect) - QRegion(option.rect.adjusted(ring, ring, -ring, -ring));
        DrawInTiles(painter, rect(), edges, QSize(90, 90),
                    [&] { painter.drawPrimitive(QStyle::PE_FrameTabWidget, option); });
    });
}

void THPageControl::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    const bool changesPage = (e->modifiers() & Qt::ControlModifier) && count() > 1 &&
                             (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp ||
                              key == Qt::Key_PageDown);
    if (!changesPage) {
        QTabWidget::keyPressEvent(e);
        return;
    }
    Guarded(this, [&] { UserChange([&] { QTabWidget::keyPressEvent(e); }); });
}

void THPageControl::UserChange(const std::function<void()> &platform)
{
    QWidget *page = currentWidget();
    QWidget *focused = QApplication::focusWidget();
    const bool fromPage = page && focused && page->isAncestorOf(focused);
    if (fromPage) {
        // The tabs take the focus, as a click on them does on the platform; a field that refuses takes it back.
        FTabBar->setFocus(Qt::MouseFocusReason);
        if (QApplication::focusWidget() != FTabBar)
            return;
    }
    QPointer<THPageControl> self(this);
    FUserChange = true;
    struct TEnd {
        QPointer<THPageControl> &self;
        ~TEnd()
        {
            if (self)
                self->FUserChange = false;
        }
    } end{self};
    const int before = currentIndex();
    platform();
    if (self && fromPage && QApplication::focusWidget() == FTabBar && currentIndex() != before)
        FocusIntoPage();
}

void THPageControl::FocusIntoPage()
{
    QWidget *page = currentWidget();
    if (!page)
        return;
    // The field the page had last, else its first tab stop; a page without one leaves the focus on the tabs.
    QWidget *target = page->focusWidget();
    if (!target || !target->isVisible() || !target->isEnabled()) {
        target = nullptr;
        for (QWidget *w = FTabBar->nextInFocusChain(); w && w != FTabBar; w = w->nextInFocusChain())
            if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
                w->isVisibleTo(page) && w->isEnabled()) {
                target = w;
                break;
            }
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void THPageControl::Change()
{
    struct Flag {
        bool &f;
        explicit Flag(bool &b) : f(b) { f = true; }
        ~Flag() { f = false; }
    } inChange(FInChange);
    // The change arrives through the tab bar's signal: an error must not unwind through Qt's emission.
    if (OnChange && FUserChange)
        Guarded(this, [this] { OnChange(this); });
    // The active tab is drawn now, in one paint; the full repaint asked for next comes later.
    if (FTabBar->isVisible())
        FTabBar->repaint();
    update();
}

void THPageControl::RepaintTabs()
{
    if (FTabBar->isVisible())
        FTabBar->repaint();   // at once, not queued
    else
        FTabBar->update();
}

void THPageControl::DrawActiveTab(QPainter &painter)
{
    const int page = currentIndex();
    const int tab = TabIndexOf(page);
    if (page < 0 || tab < 0)
        return;
    const QRect r = FTabBar->tabRect(page);
    if (r.isEmpty())
        return;
    const QString caption = Big5::leftBytes(tabText(page), 255);
    const int flags = Qt::TextShowMnemonic;
    const QSize textSize = QFontMetrics(FTabFont, FTabBar).size(flags, caption);
    const QSize imageSize = FImages ? QSize(FImages->Width(), FImages->Height()) : QSize();
    // Qt draws a tab's outline inside its rectangle (the platform drew it outside): the fill spares it.
    const int frame = FTabBar->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, FTabBar);
    const TActiveTabLayout layout = LayoutActiveTab(r, imageSize, textSize, frame);

    painter.save();
    painter.fillRect(layout.Fill, Color());
    if (FImages) {
        const QPixmap image = FImages->Image(tab);
        if (!image.isNull())
            painter.drawPixmap(QRect(layout.ImagePos, imageSize), image);
    }
    painter.setFont(FTabFont);
    painter.setPen(ToQColor(FTabFontColor));
    painter.drawText(layout.Text, flags | Qt::AlignHCenter | Qt::AlignTop, caption);
    painter.restore();
}
