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
#include <cstring>
#include <new>
#include <vector>

#include "blockstore_p.h"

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

// Builds one record after another straight in large blocks of its own, each record behind a header of the
// size given (room for the owner's own bookkeeping): Begin, one call per value in column order, Finish. The
// records stay where they were made until Clear; a record begun and not finished leaves nothing behind.
class TRowPacker
{
public:
    explicit TRowPacker(std::size_t header = 0) : FHeader(RowPack::Align(header)) {}
    TRowPacker(const TRowPacker &) = delete;
    TRowPacker &operator=(const TRowPacker &) = delete;
    ~TRowPacker() { Clear(); }

    void Begin(int count)
    {
        FCount = count;
        FColumn = 0;
        FSlots = RowPack::SlotsAt(std::size_t(count));
        const std::size_t fixed = FHeader + FSlots + 8 * std::size_t(count);
        FStart = nullptr;   // a record begun and not finished is written over
        FSize = 0;
        Room(fixed + 64);
        FRow = FStart + FHeader;
        FSize = FSlots + 8 * std::size_t(count);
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
    // Ends the record begun last: its header's start; the record follows the header. It stays until Clear.
    char *Finish()
    {
        // The padding behind the tags and the bytes is never read.
        const std::size_t total = RowPack::Align(FSize);
        char *start = FStart;
        FBlocks.back().Used += FHeader + total;
        FStart = nullptr;
        return start;
    }
    std::size_t HeaderSize() const { return FHeader; }
    int Count() const { return FCount; }
    int Written() const { return FColumn; }
    // Frees every record made.
    void Clear()
    {
        for (TBlock &b : FBlocks)
            BlockMemory::Free(b.Data, b.Capacity);
        FBlocks.clear();
        FStart = FRow = nullptr;
    }

private:
    static constexpr std::size_t First = 16384;
    static constexpr std::size_t Largest = std::size_t(8) << 20;
    struct TBlock {
        char *Data;
        std::size_t Used;
        std::size_t Capacity;
    };

    // Room for bytes more of the record begun (header included); a record that outgrows its block moves, whole,
    // to a new one.
    void Room(std::size_t more)
    {
        const std::size_t used = FStart ? std::size_t(FRow - FStart) + FSize : 0;
        if (!FBlocks.empty()) {
            TBlock &b = FBlocks.back();
            if (!FStart)
                FStart = b.Data + b.Used;
            if (b.Capacity - b.Used >= used + more + 8)
                return;
        }
        const std::size_t need = used + more + 8;
        const std::size_t grown = FBlocks.empty() ? First : std::min(FBlocks.back().Capacity * 2, Largest);
        const std::size_t cap = std::max(need * 2, grown);
        FBlocks.reserve(FBlocks.size() + 1);
        char *data = static_cast<char *>(BlockMemory::Allocate(cap));
        if (used)
            std::memcpy(data, FStart, used);
        FBlocks.push_back({data, 0, cap});
        FStart = data;
        FRow = data + FHeader;
    }
    void Put(RowPack::TTag tag, std::uint64_t slot)
    {
        // Through locals: a store of a char may alias the members, which would then be read again.
        char *row = FRow;
        const int column = FColumn;
        const std::size_t slots = FSlots;
        FColumn = column + 1;
        row[column] = char(tag);
        std::memcpy(row + slots + 8 * std::size_t(column), &slot, 8);
    }
    void PutBytes(RowPack::TTag tag, const char *data, qsizetype bytes)
    {
        const std::size_t n = bytes > 0 ? std::size_t(bytes) : 0;
        if (FSize + n > 0xffffffffu)
            throw std::bad_alloc();   // a record of 4 GB does not fit the slot's offset
        Room(n);
        if (n)
            std::memcpy(FRow + FSize, data, n);
        Put(tag, std::uint64_t(FSize) | (std::uint64_t(n) << 32));
        FSize += n;
    }

    std::vector<TBlock> FBlocks;
    char *FStart = nullptr;   // the header of the record begun
    char *FRow = nullptr;     // its values
    std::size_t FHeader;
    std::size_t FSize = 0;    // bytes of the record so far
    std::size_t FSlots = 0;
    int FCount = 0;
    int FColumn = 0;
};
