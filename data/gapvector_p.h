/*
 * Keeps the elements in one buffer as two live runs, before FGapStart and from FGapEnd on, with
 * unused slots between them. Insertion and removal first bring the gap to their position, so their
 * cost is the distance from the previous edit.
 */
#pragma once
// A vector with a movable gap: inserting where the last insertion happened (a user adding record after record
// before the current one) costs no shift of the records behind it. Indexing skips the gap.

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T>
class TGapVector
{
public:
    std::size_t size() const { return FBuf.size() - (FGapEnd - FGapStart); }
    bool empty() const { return size() == 0; }
    // With 16 slots and a gap from 3 to 13, index 2 is slot 2 and index 5 is slot 15.
    T &operator[](std::size_t i) { return FBuf[i < FGapStart ? i : i + (FGapEnd - FGapStart)]; }
    const T &operator[](std::size_t i) const { return FBuf[i < FGapStart ? i : i + (FGapEnd - FGapStart)]; }

    void insert(std::size_t pos, const T &value)
    {
        MoveGap(pos);
        if (FGapStart == FGapEnd)
            Grow();
        FBuf[FGapStart++] = value;
    }
    void push_back(const T &value) { insert(size(), value); }
    void erase(std::size_t pos)
    {
        // Once the gap ends right before the element, widening it by one removes the element. Its
        // old value stays in the slot until that is overwritten.
        MoveGap(pos);
        ++FGapEnd;
    }
    void clear()
    {
        FBuf.clear();
        FGapStart = FGapEnd = 0;
    }
    void reserve(std::size_t n)
    {
        if (n > FBuf.size()) {
            // The gap must be last before the buffer grows; otherwise the new slots would count as
            // elements.
            MoveGap(size());
            FBuf.resize(n);
            FGapEnd = n;
        }
    }

private:
    void MoveGap(std::size_t pos)
    {
        if (pos < FGapStart) {
            // Moved from the back, because source and target overlap when the gap is shorter than
            // the run.
            std::move_backward(FBuf.begin() + std::ptrdiff_t(pos), FBuf.begin() + std::ptrdiff_t(FGapStart),
                               FBuf.begin() + std::ptrdiff_t(FGapEnd));
            FGapEnd -= FGapStart - pos;
            FGapStart = pos;
        } else if (pos > FGapStart) {
            const std::size_t n = pos - FGapStart;
            std::move(FBuf.begin() + std::ptrdiff_t(FGapEnd), FBuf.begin() + std::ptrdiff_t(FGapEnd + n),
                      FBuf.begin() + std::ptrdiff_t(FGapStart));
            FGapStart += n;
            FGapEnd += n;
        }
    }
    void Grow()
    {
        const std::size_t cap = FBuf.size();
        const std::size_t grown = std::max<std::size_t>(16, cap * 2);
        // The run behind the gap goes to the end of the new buffer, so all added slots join the
        // gap.
        const std::size_t tail = cap - FGapEnd;
        std::vector<T> buf(grown);
        std::move(FBuf.begin(), FBuf.begin() + std::ptrdiff_t(FGapStart), buf.begin());
        std::move(FBuf.begin() + std::ptrdiff_t(FGapEnd), FBuf.end(), buf.end() - std::ptrdiff_t(tail));
        FBuf.swap(buf);
        FGapEnd = grown - tail;
    }

    std::vector<T> FBuf;
    std::size_t FGapStart = 0;
    std::size_t FGapEnd = 0;
};
