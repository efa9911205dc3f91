#pragma once

#include <QVector>
#include <algorithm>
#include <cstring>
#include <type_traits>

// Appends to a QVector that only its owner writes, without QVector::resize's zero fill: the block
// parse writes every appended value itself, so filling them first would double its writes.
//
// The appender remembers the vector's buffer. It writes in place only while the vector still
// uses that buffer and holds it alone; a vector shared with a reader (a published frame) or
// replaced meanwhile gets a fresh buffer, so readers' copies never change.
template <typename T>
class SeriesAppender {
    static_assert(std::is_trivially_copyable<T>::value, "values are copied as bytes");

public:
    // Buffers start on a cache line, so whole blocks of values do too (the parse streams them).
    static constexpr size_t ALIGNMENT = 64;

    // Room for `count` more values at the end of `vector`, uninitialised; returns its start.
    // A new buffer holds at least `min_capacity` values and grows geometrically.
    T* append(QVector<T>& vector, int count, int min_capacity = 0) {
        const int size = vector.size();
        const bool owned = _owns(vector);
        if (!owned || static_cast<int>(_data->alloc) < size + count) {
            int capacity = std::max(size + count, std::max(min_capacity, 1));
            if (owned) capacity = std::max(capacity, 2 * static_cast<int>(_data->alloc));
            QTypedArrayData<T>* fresh = static_cast<QTypedArrayData<T>*>(QArrayData::allocate(
                sizeof(T), ALIGNMENT, static_cast<size_t>(capacity), QArrayData::Default));
            Q_CHECK_PTR(fresh);
            if (size > 0)
                std::memcpy(fresh->data(), vector.constData(),
                            sizeof(T) * static_cast<size_t>(size));
            fresh->size = size;
            vector = QVector<T>(QArrayDataPointerRef<T>{fresh});
            _data = fresh;
            _begin = fresh->data();
        }
        T* out = _data->data() + size;
        _data->size = size + count;
        return out;
    }

    // Empties `vector`, keeping its buffer when it holds it alone.
    void clear(QVector<T>& vector) {
        if (_owns(vector)) {
            _data->size = 0;
        } else {
            vector = QVector<T>();
            _data = nullptr;
            _begin = nullptr;
        }
    }

    void swap(SeriesAppender& other) {
        std::swap(_data, other._data);
        std::swap(_begin, other._begin);
    }

private:
    bool _owns(const QVector<T>& vector) const {
        // Compared by address first, so a buffer the vector has dropped is never read. The
        // count is read with acquire (QVector::isDetached reads it relaxed): a reader that has
        // just dropped its copy must be done with the buffer before it is written again.
        return _begin != nullptr && vector.constData() == _begin &&
               _data->ref.atomic.loadAcquire() == 1;
    }

    QTypedArrayData<T>* _data = nullptr;
    const T* _begin = nullptr;
};
