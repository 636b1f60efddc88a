#pragma once
// Owning handles for libpff objects. libpff reports failure through an error
// object that it allocates into a caller's slot; ErrorSlot frees the previous
// one before each call so that a failed call never leaks or chains into the next.

#include "engine/ost/libpff_api.h"

#include <memory>

namespace engine {

class ErrorSlot {
public:
    ErrorSlot() = default;
    ~ErrorSlot() { clear(); }
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;

    // The slot to pass as libpff's last argument; frees the last error first.
    libpff_error_t** out()
    {
        clear();
        return &m_error;
    }
    // The error of the last call, or null.
    libpff_error_t* get() const { return m_error; }
    void clear()
    {
        if (m_error)
            libpff_error_free(&m_error);
    }

private:
    libpff_error_t* m_error = nullptr;
};

struct PffItemDeleter {
    void operator()(libpff_item_t* item) const
    {
        if (item)
            libpff_item_free(&item, nullptr);
    }
};
using PffItemPtr = std::unique_ptr<libpff_item_t, PffItemDeleter>;

struct PffRecordSetDeleter {
    void operator()(libpff_record_set_t* set) const
    {
        if (set)
            libpff_record_set_free(&set, nullptr);
    }
};
using PffRecordSetPtr = std::unique_ptr<libpff_record_set_t, PffRecordSetDeleter>;

struct PffRecordEntryDeleter {
    void operator()(libpff_record_entry_t* entry) const
    {
        if (entry)
            libpff_record_entry_free(&entry, nullptr);
    }
};
using PffRecordEntryPtr = std::unique_ptr<libpff_record_entry_t, PffRecordEntryDeleter>;

// A clone of the item (its own handle on the same node), or null.
PffItemPtr cloneItem(libpff_item_t* item);

}  // namespace engine
