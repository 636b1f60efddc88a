#pragma once
// Turning Outlook's HTML-encapsulating RTF (header "\fromhtml", HTML tags in
// "{\*\htmltag...}" groups, RTF-only text between "\htmlrtf" and "\htmlrtf0",
// see MS-OXRTFEX) back into the HTML it carries.

#include <QString>

namespace body {

// The encapsulated HTML, preceded by a style block that keeps preformatted
// text wrapping; every non-ASCII character is a numeric reference.
// fallbackCodePage decodes byte escapes when the header names no usable code
// page (the store's code page). RTF without "{\*\htmltag" gives only the
// style block.
QString ExtractHtmlFromRtf(const QString& rtf, int fallbackCodePage);

}  // namespace body
