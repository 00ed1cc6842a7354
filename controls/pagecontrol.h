#pragma once
// The tabbed page control: the platform's, with the active tab drawn again in a font of its own (blue by
// default) and one image per visible tab from an image list.

#include "styles.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QTabWidget>

#include <functional>

class QPainter;
class TImageList;
class THPageTabBar;

// Where the active tab's parts go inside the tab's rectangle (right and bottom edges exclusive, as the
// platform's rectangles are): the fill, the image's top-left corner, the caption's box (drawn centred
// horizontally, from its top).
struct TActiveTabLayout {
    QRect Fill;
    QPoint ImagePos;
    QRect Text;
};
// image: the list's image size, or an empty size when there is no list; text: the caption's size in TabFont;
// frame: the width of the outline the style draws inside the tab, which the fill leaves alone.
TActiveTabLayout LayoutActiveTab(const QRect &tab, const QSize &image, const QSize &text, int frame = 0);

class THPageControl : public QTabWidget
{
    Q_OBJECT
    Q_PROPERTY(QFont TabFont READ TabFont WRITE SetTabFont)
    Q_PROPERTY(TColor TabFontColor READ TabFontColor WRITE SetTabFontColor)
    Q_PROPERTY(TImageList *Images READ Images WRITE SetImages)
public:
    explicit THPageControl(QWidget *parent = nullptr);
    ~THPageControl() override;

    // The active tab's caption font; at creation the control's own font. Setting it repaints at once.
    QFont TabFont() const { return FTabFont; }
    void SetTabFont(const QFont &font);
    // The colour of TabFont, clBlue at creation.
    TColor TabFontColor() const { return FTabFontColor; }
    void SetTabFontColor(TColor color);

    // Not owned: dropped when the list is destroyed. Tab n shows image n.
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *list);

    // A page's position among the pages whose tab is visible; -1 for a hidden tab (or no such page).
    int TabIndexOf(int page) const;
    // Shows or hides a page's tab and renumbers the tab images at once.
    void SetTabVisible(int page, bool visible);

    // The colour the active tab is filled with.
    QColor Color() const;
    // True while the control handles a change of the active page (OnChange runs inside it).
    bool InChange() const { return FInChange; }

    // Called by a form once it is built: the active tab is drawn again.
    void Loaded();

    // The user changed the page (a tab clicked, the wheel over the tabs, the keys of the tabs); a page the
    // program shows, inserts or removes fires nothing.
    std::function<void(QObject *Sender)> OnChange;

    // Draws the active tab on the tab bar; the bar calls it after its own painting.
    void DrawActiveTab(QPainter &painter);
    // Gives every tab the image its tab index names, or none.
    void UpdateTabImages();

protected:
    virtual void Change();
    // Ctrl+Tab and Ctrl+PageUp/PageDown from inside a page are the user's changes too.
    void keyPressEvent(QKeyEvent *e) override;
    // The pane's frame is painted tile by tile, on the painting thread (gui/painting.h).
    void paintEvent(QPaintEvent *e) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    friend class THPageTabBar;
    void ImageListChange(TImageList *list);
    void TabLayoutChanged();
    void RepaintTabs();
    // A change of the page by the user, run by 'platform' (the tab bar's or the control's own handling). A
    // field of the page being left is left first, while it is still shown, so its check is asked: a refusal
    // keeps the page. The focus that left the page goes into the page shown.
    void UserChange(const std::function<void()> &platform);
    void FocusIntoPage();

    THPageTabBar *FTabBar;
    QFont FTabFont;
    TColor FTabFontColor = clBlue;
    TImageList *FImages = nullptr;      // kept valid by its destroyed connection
    QList<int> FShownImages;            // the image each page shows now, -1 for none
    bool FInChange = false;
    bool FUserChange = false;
    bool FUpdatingImages = false;
};
