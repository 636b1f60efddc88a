#pragma once
// A small RTF reader that renders a document as plain, readable HTML:
// paragraphs, line breaks, bold, italic, underline, fonts and colours of the
// font and colour tables, hyperlink fields, escaped and Unicode characters;
// or as its text alone. Text is never dropped: what the reader does not
// understand is left out as formatting, not as content.

#include <QString>

namespace body {

// An HTML document for an RTF text; empty when the text is not RTF.
// fallbackCodePage decodes byte escapes when neither the header ("\ansicpgN")
// nor the current font names a code page. The result is pure ASCII.
QString RtfToHtml(const QString& rtf, int fallbackCodePage);

// The document's text as a reader of the RTF shows it without formatting:
// paragraphs and line breaks end in CRLF, a link shows its text (its target
// where it has none), nothing is markup. Empty when the text is not RTF.
QString RtfToText(const QString& rtf, int fallbackCodePage);

}  // namespace body
