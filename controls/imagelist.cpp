/*
 * Calls that alter the list emit Change only after the list is updated, so a receiver reading
 * Count or Image sees the new state.
 */
#include "imagelist.h"

TImageList::TImageList(QObject *owner, int width, int height)
    : QObject(owner), FWidth(width), FHeight(height)
{
}

QPixmap TImageList::Image(int index) const
{
    return index >= 0 && index < FImages.size() ? FImages.at(index) : QPixmap();
}

int TImageList::Add(const QPixmap &image)
{
    FImages.append(image);
    Q_EMIT Change(this);
    return Count() - 1;
}

void TImageList::Replace(int index, const QPixmap &image)
{
    if (index < 0 || index >= FImages.size())
        return;
    FImages[index] = image;
    Q_EMIT Change(this);
}

void TImageList::Delete(int index)
{
    if (index < 0 || index >= FImages.size())
        return;
    // Later pictures move down one: after deleting index 1 of 3, the old index 2 is found at 1.
    FImages.removeAt(index);
    Q_EMIT Change(this);
}

void TImageList::Clear()
{
    if (FImages.isEmpty())
        return;
    FImages.clear();
    Q_EMIT Change(this);
}
