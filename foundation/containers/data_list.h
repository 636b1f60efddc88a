#pragma once
// TDataList<T>: an ordered list of records that the list allocates (value-
// initialised, so a plain struct reads all zero) and frees itself. Before a
// record is freed the list calls its clear callback, where the record's owner
// releases what the record refers to (a reference it holds, a handle...).
// Record addresses stay valid while the record is in the list.
//
// The clear callback is the event (OnClearData, given the list and the
// record) when one is set, else the reference (OnDestroyData), else none.
// Not thread-safe.

#include "foundation/core/error.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace foundation {

template <class T>
class TDataList {
public:
    using TClearDataEvent = std::function<void(TDataList& sender, T* data)>;
    using TClearDataRef = std::function<void(T* data)>;
    using TCopyDataRef = std::function<void(const T* source, T* destination)>;
    // Negative when a sorts before b, positive after, 0 when equal.
    using TCompare = std::function<int(const T* a, const T* b)>;

    TDataList() = default;
    explicit TDataList(TClearDataEvent onClearData) : m_onClearData(std::move(onClearData)) {}
    explicit TDataList(TClearDataRef onDestroyData) : m_onClearDataRef(std::move(onDestroyData)) {}
    TDataList(const TDataList&) = delete;
    TDataList& operator=(const TDataList&) = delete;
    ~TDataList() { Clear(); }

    void setOnClearData(TClearDataEvent event) { m_onClearData = std::move(event); }
    void setOnDestroyData(TClearDataRef ref) { m_onClearDataRef = std::move(ref); }

    // A new record at the end, value-initialised.
    T* Add()
    {
        m_records.push_back(std::make_unique<T>());
        return m_records.back().get();
    }

    qsizetype Count() const { return static_cast<qsizetype>(m_records.size()); }
    // Throws EListError for an index outside the list.
    T* GetItem(qsizetype index) const { return m_records[checked(index)].get(); }
    T* operator[](qsizetype index) const { return GetItem(index); }

    // Takes the record out of the list, calls the clear callback, frees it.
    void Delete(qsizetype index)
    {
        std::unique_ptr<T> record = std::move(m_records[checked(index)]);
        m_records.erase(m_records.begin() + index);
        clearRecord(record.get());
    }
    // Deletes the record at that address; nothing when it is not in the list.
    void Remove(const T* data)
    {
        const qsizetype i = IndexOf(data);
        if (i >= 0)
            Delete(i);
    }
    // The index of the record at that address, -1 when absent.
    qsizetype IndexOf(const T* data) const
    {
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            if (m_records[i].get() == data)
                return static_cast<qsizetype>(i);
        }
        return -1;
    }
    // Calls the clear callback on every record in list order, then frees them.
    void Clear()
    {
        std::vector<std::unique_ptr<T>> records = std::move(m_records);
        m_records.clear();
        for (auto& record : records)
            clearRecord(record.get());
    }

    // Both indexes must lie in the list; throws EListError otherwise.
    void Move(qsizetype index, qsizetype newIndex)
    {
        checked(newIndex);
        std::unique_ptr<T> record = std::move(m_records[checked(index)]);
        m_records.erase(m_records.begin() + index);
        m_records.insert(m_records.begin() + newIndex, std::move(record));
    }
    void Exchange(qsizetype index1, qsizetype index2)
    {
        std::swap(m_records[checked(index1)], m_records[checked(index2)]);
    }
    // Not stable.
    void Sort(const TCompare& compare)
    {
        std::sort(m_records.begin(), m_records.end(), [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
            return compare(a.get(), b.get()) < 0;
        });
    }

    // Appends a copy of every record of `list`, in order, after the records
    // already here: a new value-initialised record filled by copyData(source,
    // destination) when given, else a copy of the source record.
    void Assign(const TDataList& list, const TCopyDataRef& copyData = {})
    {
        m_records.reserve(m_records.size() + list.m_records.size());
        for (const auto& source : list.m_records) {
            T* destination = Add();
            if (copyData)
                copyData(source.get(), destination);
            else
                *destination = *source;
        }
    }

    // Makes clearData the reference callback and clears the list, so every
    // record passes through it (unless an event callback is set, which still
    // takes precedence).
    void Release(TClearDataRef clearData)
    {
        m_onClearDataRef = std::move(clearData);
        Clear();
    }

    auto begin() const { return RecordIterator(m_records.begin()); }
    auto end() const { return RecordIterator(m_records.end()); }

private:
    using Records = std::vector<std::unique_ptr<T>>;

    // Walks the record addresses in list order.
    class RecordIterator {
    public:
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        RecordIterator() = default;
        explicit RecordIterator(typename Records::const_iterator it) : m_it(it) {}
        T* operator*() const { return m_it->get(); }
        RecordIterator& operator++()
        {
            ++m_it;
            return *this;
        }
        RecordIterator operator++(int)
        {
            RecordIterator old = *this;
            ++m_it;
            return old;
        }
        bool operator==(const RecordIterator&) const = default;

    private:
        typename Records::const_iterator m_it;
    };

    std::size_t checked(qsizetype index) const
    {
        if (index < 0 || index >= Count())
            throw EListError(index);
        return static_cast<std::size_t>(index);
    }

    void clearRecord(T* record)
    {
        if (m_onClearData)
            m_onClearData(*this, record);
        else if (m_onClearDataRef)
            m_onClearDataRef(record);
    }

    Records m_records;
    TClearDataEvent m_onClearData;
    TClearDataRef m_onClearDataRef;
};

}  // namespace foundation
