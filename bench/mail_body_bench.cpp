// Decoding mail bodies: encapsulated-HTML extraction, RTF rendering and HTML
// body decoding over bodies of a few hundred kilobytes.

#include "engine/body/html_body_decode.h"
#include "engine/body/rtf_html_extract.h"
#include "engine/body/rtf_to_html.h"

#include <benchmark/benchmark.h>

namespace {

// Three generators build synthetic mail bodies that grow with a paragraph count, and each
// benchmark makes its body once, outside the timed loop, then converts that same input on every
// iteration. The length of the last result outlives the loop and is checked against the input's,
// so a result under the threshold is reported as an error.
QString encapsulatingRtf(int paragraphs)
{
    QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\fnil\\fcharset204 Cyr;}}\\uc1\\pard\\plain\\f0\\fs20 {\\*\\htmltag19 <html>}{\\*\\htmltag50 <body>}");
    for (int i = 0; i < paragraphs; ++i)
        rtf += QStringLiteral(
                   "{\\*\\htmltag64 <p class=MsoNormal>}\\htmlrtf {\\htmlrtf0 Gr\\'fc\\'dfe an alle, paragraph %1 "
                   "with \\u8220?quotes\\u8221? and a {\\*\\htmltag84 <a href=\"http://example.com/\">}link"
                   "{\\*\\htmltag92 </a>}\\htmlrtf }\\htmlrtf0 {\\*\\htmltag72 </p>}\\htmlrtf \\par\r\n\\htmlrtf0 ")
                   .arg(i);
    return rtf + QStringLiteral("{\\*\\htmltag58 </body>}{\\*\\htmltag27 </html>}}");
}

QString plainRtf(int paragraphs)
{
    // The colour table's leading semicolon is the default entry 0, which makes \cf1 red.
    QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}\\uc1\\pard\\f0\\fs20 ");
    for (int i = 0; i < paragraphs; ++i)
        rtf += QStringLiteral(
                   "Paragraph %1 with {\\b bold} and {\\i\\cf1 red italic} text, caf\\'e9 \\u8364?.\\par\r\n")
                   .arg(i);
    return rtf + u'}';
}

QByteArray utf8Html(int paragraphs)
{
    QByteArray html = "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"></head><body>";
    // The literal is split after \x9f because the following e is a hex digit and would join the
    // escape.
    for (int i = 0; i < paragraphs; ++i)
        html +=
            "<p>Gr\xc3\xbc\xc3\x9f"
            "e, \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 and \xe6\x97\xa5\xe6\x9c\xac "
            "paragraph " +
            QByteArray::number(i) + "</p>";
    return html + "</body></html>";
}

void BM_ExtractHtmlFromRtf(benchmark::State& state)
{
    const QString rtf = encapsulatingRtf(int(state.range(0)));
    qsizetype size = 0;
    for ([[maybe_unused]] auto _ : state) {
        const QString html = body::ExtractHtmlFromRtf(rtf, 1252);
        size = html.size();
        benchmark::DoNotOptimize(html.constData());
    }
    // A paragraph is about 250 characters, some 110 of them HTML and text, so a quarter leaves
    // room for the dropped markup.
    if (size < rtf.size() / 4)
        state.SkipWithError("extraction lost text");
    // size() counts UTF-16 units, which for this all-ASCII RTF equals its length in bytes.
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ExtractHtmlFromRtf)->Arg(100)->Arg(2000);

void BM_RtfToHtml(benchmark::State& state)
{
    const QString rtf = plainRtf(int(state.range(0)));
    qsizetype size = 0;
    for ([[maybe_unused]] auto _ : state) {
        const QString html = body::RtfToHtml(rtf, 1252);
        size = html.size();
        benchmark::DoNotOptimize(html.constData());
    }
    // About 50 of a paragraph's 80 characters are visible text, above half even before any tags
    // are added.
    if (size < rtf.size() / 2)
        state.SkipWithError("rendering lost text");
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_RtfToHtml)->Arg(100)->Arg(2000)->Arg(8000);

void BM_DecodeHtmlBody(benchmark::State& state)
{
    const QByteArray html = utf8Html(int(state.range(0)));
    qsizetype size = 0;
    for ([[maybe_unused]] auto _ : state) {
        const QString text = body::DecodeHtmlBody(html, body::HtmlCharsetHints{});
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    if (size < html.size())
        state.SkipWithError("decoding lost text");
    state.SetBytesProcessed(state.iterations() * html.size());
}
BENCHMARK(BM_DecodeHtmlBody)->Arg(100)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
