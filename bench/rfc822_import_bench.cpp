// The RFC 822 import of the small mails a conversion hands it once per mail:
// the converter's own two-part alternative in base64 (read without GMime, and
// through it for comparison), and a quoted-printable one in windows-1252.

#include "platform/rdo/rfc822_import.h"

#include <benchmark/benchmark.h>

namespace {

// Assembles the whole mail as bytes with CRLF line ends. The body parts are encoded here only for
// base64; with any other encoding name they go in as they are, so a quoted-printable caller must
// pass text already encoded. The charset is inserted verbatim, including any quotes the caller
// wants around it.
QByteArray alternativeMail(const char* charset, const char* encoding, const QByteArray& text, const QByteArray& html)
{
    // Wrapping one side in QByteArray makes this a comparison of contents; two const char pointers
    // would be compared by address.
    const bool base64 = QByteArray(encoding) == "base64";
    return "From: Grace Gomez <grace.gomez@example.net>\r\n"
           "Subject: invoice launch contract status report travel\r\n"
           "Date: Mon, 1 Jan 2024 02:00:00 +0000\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/alternative;\r\n"
           "\tboundary=\"----=_NextPart_7f878336_a624c532\"\r\n\r\n"
           "This is a multi-part message in MIME format.\r\n\r\n"
           "------=_NextPart_7f878336_a624c532\r\n"
           "Content-Type: text/plain; charset=" +
           QByteArray(charset) + "\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" +
           (base64 ? text.toBase64() : text) +
           "\r\n------=_NextPart_7f878336_a624c532\r\n"
           "Content-Type: text/html; charset=" +
           charset + "\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n" + (base64 ? html.toBase64() : html) +
           "\r\n------=_NextPart_7f878336_a624c532--\r\n";
}

using Import = void (*)(const QByteArray&, pst::messaging::MessageDraft&);

void importMail(benchmark::State& state, const QByteArray& eml, Import import = rdo::importRfc822)
{
    // Lives outside the loop so that the count from the last draft can be checked once timing is
    // over.
    std::size_t properties = 0;
    for ([[maybe_unused]] auto _ : state) {
        pst::messaging::MessageDraft draft;
        import(eml, draft);
        properties = draft.properties.values().size();
        benchmark::DoNotOptimize(draft);
    }
    // Guards against timing an import that drops data: 14 properties end in an error, 15 pass.
    if (properties < 15)
        state.SkipWithError("the import lost properties");
    state.SetBytesProcessed(state.iterations() * eml.size());
}

// Eight numbered lines, 0 to 7, appear in both the plain text and the HTML. The charset is passed
// with its own quotes, and toBase64 puts each encoded part on a single unwrapped line.
QByteArray converterMail()
{
    QByteArray text;
    QByteArray html = "<html><body>";
    for (int i = 0; i < 8; ++i) {
        text += "launch contract status report travel invoice, line " + QByteArray::number(i) + "\r\n";
        html += "<p>launch contract status report travel invoice, line " + QByteArray::number(i) + "</p>";
    }
    return alternativeMail("\"utf-8\"", "base64", text, html + "</body></html>");
}

void BM_ImportConverterMail(benchmark::State& state)
{
    importMail(state, converterMail());
}
BENCHMARK(BM_ImportConverterMail);

// The same mail through GMime, as every other mail goes.
void BM_ImportConverterMailThroughGMime(benchmark::State& state)
{
    importMail(state, converterMail(), rdo::importRfc822ThroughGMime);
}
BENCHMARK(BM_ImportConverterMailThroughGMime);

void BM_ImportQuotedPrintable1252(benchmark::State& state)
{
    // In windows-1252, E9 is é, EF is ï and 80 is the euro sign, so the bytes need a real charset
    // conversion. The "=" before the line break is a soft break: "report" and " travel" decode to
    // one line.
    importMail(state, alternativeMail("windows-1252", "quoted-printable", "caf=E9 na=EFve =80 report=\r\n travel",
                                      "<p>caf=E9 na=EFve =80</p>"));
}
BENCHMARK(BM_ImportQuotedPrintable1252);

}  // namespace

BENCHMARK_MAIN();
