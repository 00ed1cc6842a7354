/*
 * Fits the label to its text by calling adjustSize after SetCaption or a font change while
 * FAutoSize is on.
 */
#include "labels.h"

#include <frame/exceptions.h>

#include <QEvent>

THCustomLabel::THCustomLabel(QWidget *parent) : THColorControl<QLabel>(parent, clBtnFace)
{
    // The platform's labels paint their own background.
    setAutoFillBackground(true);
}

void THCustomLabel::SetCaption(const QString &v)
{
    setText(v);
    if (FAutoSize)
        adjustSize();
}

void THCustomLabel::SetAutoSize(bool v)
{
    FAutoSize = v;
    if (v)
        adjustSize();
}

void THCustomLabel::changeEvent(QEvent *e)
{
    Guarded(this, [&] {
        // The base class handles the new font first, so adjustSize measures with it.
        QLabel::changeEvent(e);
        if (FAutoSize && e->type() == QEvent::FontChange)
            adjustSize();
    });
}
