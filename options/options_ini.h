#pragma once
// The part of the settings store that options are saved to and loaded from:
// keys opened by path ("\name" below the current key), a bookmark of the
// current key, and text values of the current key.

#include <QString>

class IOptionsIni {
public:
    using Bookmark = const void*;

    virtual ~IOptionsIni() = default;
    virtual Bookmark GetBookmark() const = 0;
    virtual void SetBookmark(Bookmark bookmark) = 0;
    // A path that begins with "\" is below the current key. False when the
    // key is missing and not created.
    virtual bool OpenKey(const QString& path, bool create) = 0;
    // Throws when no key is open.
    virtual void WriteString(const QString& name, const QString& value) = 0;
    // Empty when the value is missing.
    virtual QString ReadString(const QString& name) const = 0;
};
