#pragma once
// What every reader of MIME through GMime needs: GMime started once, GLib
// objects and strings owned, a part's content decoded and its text read in the
// charset the part names. Callers include <gmime/gmime.h> themselves (with
// Qt's "signals" macro pushed aside) and link GMime.

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct _GMimePart GMimePart;

namespace rdo {

// Starts GMime on first use; any thread may call it.
void ensureGMime();

void unrefGObject(void* object);

template <typename T>
struct GObjectUnref {
    void operator()(T* object) const
    {
        if (object)
            unrefGObject(object);
    }
};
// Owns one reference of a GLib object.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// The text of a string GLib hands over (freed here); empty for none.
QString takeGString(char* text);

// A part's content with its transfer encoding undone; empty when it has none
// or it cannot be read.
QByteArray partContent(GMimePart* part);

// Text in `charset`; UTF-8 when the part names none or one that is unknown.
QString decodeText(const QByteArray& bytes, const char* charset);

}  // namespace rdo
