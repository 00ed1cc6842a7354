#pragma once
// A record in the client dataset's compact form: one tag byte and one 8-byte slot per value, integers, doubles,
// booleans, dates and times held in their slot, text kept as the server's UTF-8 bytes and blobs as their bytes
// behind the slots. A value becomes a QVariant only when it is read, so a record fetched and never read costs no
// allocation and no decoding. The layout (offsets from the record's start, which is 8-byte aligned; the number
// of values is kept beside the record): the tags, padding to 8, the slots (for text and bytes: offset in the low
// 32 bits, length in the high 32 bits), the bytes, padding to 8.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace RowPack {

enum TTag : std::uint8_t { tNull, tInt, tFloat, tBool, tText, tBytes, tDate, tTime };

constexpr std::size_t Align(std::size_t n) { return (n + 7) & ~std::size_t(7); }
constexpr std::size_t SlotsAt(std::size_t count) { return Align(count); }

inline TTag Tag(const char *row, int i) { return TTag(std::uint8_t(row[i])); }

inline std::uint64_t Slot(const char *row, int count, int i)
{
    std::uint64_t v;
    std::memcpy(&v, row + SlotsAt(std::size_t(count)) + 8 * std::size_t(i), 8);
    return v;
}

// The value as the provider would have handed it out: qint64, double, bool, QString, QByteArray, QDate, QTime;
// invalid for null.
inline QVariant Value(const char *row, int count, int i)
{
    const std::uint64_t s = Slot(row, count, i);
    switch (Tag(row, i)) {
    case tNull: return QVariant();
    case tInt: return QVariant(qint64(s));
    case tFloat: {
        double d;
        std::memcpy(&d, &s, 8);
        return QVariant(d);
    }
    case tBool: return QVariant(s != 0);
    case tText: return QVariant(QString::fromUtf8(row + (s & 0xffffffffu), qsizetype(s >> 32)));
    case tBytes: {
        const qsizetype n = qsizetype(s >> 32);
        // A blob of no bytes reads as the null byte array the server's empty blob gives.
        return QVariant(n ? QByteArray(row + (s & 0xffffffffu), n) : QByteArray());
    }
    case tDate: return QVariant(QDate::fromJulianDay(qint64(s)));
    case tTime: return QVariant(QTime::fromMSecsSinceStartOfDay(int(qint64(s))));
    }
    return QVariant();
}

} // namespace RowPack

// Builds one record after another in a buffer it keeps: Begin, one call per value in column order, Finish.
// A cursor fills it and hands it to the dataset, which copies the finished record into its storage.
class TRowPacker
{
public:
    TRowPacker() = default;
    TRowPacker(const TRowPacker &) = delete;
    TRowPacker &operator=(const TRowPacker &) = delete;
    ~TRowPacker() { std::free(FBuf); }

    void Begin(int count)
    {
        FCount = count;
        FColumn = 0;
        FSlots = RowPack::SlotsAt(std::size_t(count));
        FSize = FSlots + 8 * std::size_t(count);
        Reserve(FSize + 64);
    }
    void Null() { Put(RowPack::tNull, 0); }
    void Int(qint64 v) { Put(RowPack::tInt, std::uint64_t(v)); }
    void Float(double v)
    {
        std::uint64_t s;
        std::memcpy(&s, &v, 8);
        Put(RowPack::tFloat, s);
    }
    void Bool(bool v) { Put(RowPack::tBool, v ? 1 : 0); }
    void Date(const QDate &d) { Put(RowPack::tDate, std::uint64_t(d.toJulianDay())); }
    void Time(const QTime &t) { Put(RowPack::tTime, std::uint64_t(t.msecsSinceStartOfDay())); }
    void Text(const char *utf8, qsizetype bytes) { PutBytes(RowPack::tText, utf8, bytes); }
    void Bytes(const char *data, qsizetype bytes) { PutBytes(RowPack::tBytes, data, bytes); }
    // A value of the types a provider hands out; false (nothing written) for one the compact form does not
    // hold (a date and time, say): that record is then kept as values.
    bool Value(const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType: Null(); return true;
        case QMetaType::LongLong: Int(v.toLongLong()); return true;
        case QMetaType::Double: Float(v.toDouble()); return true;
        case QMetaType::Bool: Bool(v.toBool()); return true;
        case QMetaType::QString: {
            if (v.toString().isNull())
                return false;   // read back it would be an empty text, not a null one
            const QByteArray u = v.toString().toUtf8();
            Text(u.constData(), u.size());
            return true;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            if (b.isEmpty() && !b.isNull())
                return false;
            Bytes(b.constData(), b.size());
            return true;
        }
        case QMetaType::QDate:
            if (!v.toDate().isValid())
                return false;
            Date(v.toDate());
            return true;
        case QMetaType::QTime:
            if (!v.toTime().isValid())
                return false;
            Time(v.toTime());
            return true;
        default: return false;
        }
    }
    // The finished record; valid until the next Begin.
    const char *Finish(std::size_t &size)
    {
        const std::size_t total = RowPack::Align(FSize);
        Reserve(total);
        std::memset(FBuf + FSize, 0, total - FSize);
        std::memset(FBuf + FCount, 0, FSlots - std::size_t(FCount));
        size = total;
        return FBuf;
    }
    int Count() const { return FCount; }
    int Written() const { return FColumn; }

private:
    void Reserve(std::size_t n)
    {
        if (n <= FCap)
            return;
        std::size_t cap = FCap ? FCap : 256;
        while (cap < n)
            cap *= 2;
        char *grown = static_cast<char *>(std::realloc(FBuf, cap));
        if (!grown)
            throw std::bad_alloc();
        FBuf = grown;
        FCap = cap;
    }
    void Put(RowPack::TTag tag, std::uint64_t slot)
    {
        FBuf[FColumn] = char(tag);
        std::memcpy(FBuf + FSlots + 8 * std::size_t(FColumn), &slot, 8);
        ++FColumn;
    }
    void PutBytes(RowPack::TTag tag, const char *data, qsizetype bytes)
    {
        const std::size_t n = bytes > 0 ? std::size_t(bytes) : 0;
        if (FSize + n > 0xffffffffu)
            throw std::bad_alloc();   // a record of 4 GB does not fit the slot's offset
        Reserve(FSize + n + 8);
        if (n)
            std::memcpy(FBuf + FSize, data, n);
        Put(tag, std::uint64_t(FSize) | (std::uint64_t(n) << 32));
        FSize += n;
    }

    char *FBuf = nullptr;
    std::size_t FCap = 0;
    std::size_t FSize = 0;
    std::size_t FSlots = 0;
    int FCount = 0;
    int FColumn = 0;
};
