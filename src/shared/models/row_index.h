// The key -> row index of a list model.
//
// A flat table of (hash, row) pairs with linear probing, at most half full, its size a power of two. The
// keys themselves stay in the rows: a probe compares the 32-bit hashes and looks at a row's key only
// when they agree, so finding a row in a long history touches a cache line or two, not a key per probe.
// A removal moves the entries after it back, so the table never fills with deleted marks.
//
// Every call that looks at keys gets holds(row), whether a row holds the key looked for, and needs the rows
// of the index to hold the keys it was told; shift() brings the rows up to date after rows were inserted
// or removed.
#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace qvl {

template <class Key> class RowIndex {
public:
    int size() const { return _count; }

    // The row of the key, or -1.
    template <class Holds> int find(const Key &key, const Holds &holds) const
    {
        if (_count == 0)
            return -1;
        const quint32 h = hashOf(key);
        for (size_t i = h & _mask;; i = (i + 1) & _mask) {
            const Slot &s = _slots[i];
            if (s.row < 0)
                return -1;
            if (s.hash == h && holds(s.row))
                return s.row;
        }
    }

    // Adds the key at the row; when the key is already there, leaves it and returns its row, else -1.
    template <class Holds> int insert(const Key &key, int row, const Holds &holds)
    {
        if (size_t(_count + 1) * 2 > _slots.size())
            grow(std::max<size_t>(16, _slots.size() * 2));
        const quint32 h = hashOf(key);
        for (size_t i = h & _mask;; i = (i + 1) & _mask) {
            Slot &s = _slots[i];
            if (s.row < 0) {
                s = {h, row};
                ++_count;
                return -1;
            }
            if (s.hash == h && holds(s.row))
                return s.row;
        }
    }

    // Takes the key out; false when it is not there.
    template <class Holds> bool remove(const Key &key, const Holds &holds)
    {
        if (_count == 0)
            return false;
        const quint32 h = hashOf(key);
        size_t i = h & _mask;
        for (;; i = (i + 1) & _mask) {
            const Slot &s = _slots[i];
            if (s.row < 0)
                return false;
            if (s.hash == h && holds(s.row))
                break;
        }
        // Each entry after the hole that may live there moves back into it, until an empty slot.
        for (size_t j = (i + 1) & _mask;; j = (j + 1) & _mask) {
            if (_slots[j].row < 0)
                break;
            const size_t home = _slots[j].hash & _mask;
            // The entry at j stays when its home lies cyclically in (i, j].
            if (i <= j ? (i < home && home <= j) : (i < home || home <= j))
                continue;
            _slots[i] = _slots[j];
            i = j;
        }
        _slots[i].row = -1;
        --_count;
        return true;
    }

    // Rows from `from` on moved by `by` (rows inserted before them, or removed).
    void shift(int from, int by)
    {
        if (by == 0 || _count == 0)
            return;
        for (Slot &s : _slots)
            if (s.row >= from)
                s.row += by;
    }

    void clear()
    {
        std::fill(_slots.begin(), _slots.end(), Slot{});
        _count = 0;
    }

    // Room for that many keys without growing.
    void reserve(int count)
    {
        size_t want = 16;
        while (want < size_t(std::max(count, 0)) * 2)
            want *= 2;
        if (want > _slots.size())
            grow(want);
    }

private:
    struct Slot {
        quint32 hash = 0;
        qint32 row = -1;
    };

    static quint32 hashOf(const Key &key)
    {
        quint64 h;
        if constexpr (std::is_same_v<Key, QString>) {
            // Ids are short: FNV-1a over the code units is cheaper than the general string hash.
            h = 0xcbf29ce484222325ULL;
            for (const QChar c : key) {
                h ^= c.unicode();
                h *= 0x100000001b3ULL;
            }
        } else {
            h = quint64(qHash(key, size_t(0)));
        }
        // Mixed, so that keys in sequence (ids, indices) spread over the table.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return quint32(h);
    }

    // The position comes from the stored hash, so the keys are not needed to move the entries.
    void grow(size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(_slots);
        _mask = capacity - 1;
        for (const Slot &s : old) {
            if (s.row < 0)
                continue;
            size_t i = s.hash & _mask;
            while (_slots[i].row >= 0)
                i = (i + 1) & _mask;
            _slots[i] = s;
        }
    }

    std::vector<Slot> _slots;
    size_t _mask = 0;
    int _count = 0;
};

} // namespace qvl
