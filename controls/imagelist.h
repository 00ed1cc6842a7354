#pragma once
// A list of equally sized pictures that controls take their images from; it tells its users when it changes.

#include <QList>
#include <QObject>
#include <QPixmap>

class TImageList : public QObject
{
    Q_OBJECT
public:
    explicit TImageList(QObject *owner = nullptr, int width = 16, int height = 16);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }
    // The picture at index, or a null pixmap when the list has no such image.
    QPixmap Image(int index) const;

    int Add(const QPixmap &image);
    void Replace(int index, const QPixmap &image);
    void Delete(int index);
    void Clear();

Q_SIGNALS:
    void Change(TImageList *sender);

private:
    int FWidth, FHeight;
    QList<QPixmap> FImages;
};
