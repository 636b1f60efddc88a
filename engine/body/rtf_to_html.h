#pragma once
// A small RTF reader that renders a document as plain, readable HTML:
// paragraphs, line breaks, bold, italic, underline, fonts and colours of the
// font and colour tables, hyperlink fields, escaped and Unicode characters.
// Text is never dropped: what the reader does not understand is left out as
// formatting, not as content.

#include <QString>

namespace body {

// An HTML document for an RTF text; empty when the text is not RTF.
// fallbackCodePage decodes byte escapes when neither the header ("\ansicpgN")
// nor the current font names a code page. The result is pure ASCII.
QString RtfToHtml(const QString& rtf, int fallbackCodePage);

}  // namespace body
