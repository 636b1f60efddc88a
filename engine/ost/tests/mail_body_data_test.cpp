// The bodies of every message in the real Outlook files decode to what
// pffexport exports for them.

#include "engine/body/code_page.h"
#include "engine/ost/mail_body_reader.h"
#include "testing/qstring_print.h"
#include "testing/test_data.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace body {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// An unreadable file gives the same empty result as an empty one. Trailing zero bytes go, since
// the exported file may hold the text's terminator, while zeros inside the text stay: "ab\0\0"
// becomes "ab".
QByteArray readFile(const fs::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

// Numeric character references back to characters, so that an HTML text
// written as pure ASCII compares with the same text in its own charset.
QString unescapeNumeric(const QString& html)
{
    // Only decimal references are matched; a hexadecimal one such as "&#xE9;" stays as written, on
    // both sides of a comparison.
    static const QRegularExpression reference(QStringLiteral("&#([0-9]+);"));
    QString out;
    qsizetype last = 0;
    // Copies the text between the references and puts the character in place of each. In
    // "caf&#233;!" the match spans 3 to 9, so "caf" and U+00E9 are appended, `last` becomes 9 and
    // the "!" is added after the loop.
    for (auto it = reference.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(html).mid(last, m.capturedStart() - last);
        const char32_t code = m.capturedView(1).toUInt();
        // Conversion from UCS-4 turns a code above U+FFFF into the surrogate pair that QString
        // needs; a cast to QChar would cut it.
        out += QString::fromUcs4(&code, 1);
        last = m.capturedEnd();
    }
    out += QStringView(html).mid(last);
    return out;
}

// Approximates the text a reader of the HTML would see, for the word search in checkItem. Tags
// become spaces rather than nothing, so that "<td>one</td><td>two</td>" does not join into
// "onetwo".
QString visibleText(const QString& html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // The lazy ".*?" ends each block at its own closing tag; a greedy match would also swallow the
    // text between two style blocks.
    static const QRegularExpression styleBlock(QStringLiteral("<style>.*?</style>"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption);
    QString text = unescapeNumeric(html);
    // Style blocks have to go before the tags. Once their tags were replaced, the CSS rules would
    // remain as if they were visible text.
    text.remove(styleBlock).replace(tags, QStringLiteral(" "));
    return text.replace(QLatin1String("&nbsp;"), QLatin1String(" "))
        .replace(QLatin1String("&amp;"), QLatin1String("&"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""));
}

// The HTML that pffexport wrote, decoded with the charset it declares.
QString referenceHtml(const QByteArray& bytes)
{
    static const QRegularExpression charset(QStringLiteral("charset=\"?([A-Za-z0-9_-]+)"));
    // The declaration is looked for in the first 8096 bytes, read as Latin-1 because that maps
    // every byte to a character whatever the real charset is. Without a declaration windows-1252
    // is assumed.
    const auto m = charset.match(QString::fromLatin1(bytes.left(8096)));
    QByteArray name = m.hasMatch() ? m.captured(1).toLatin1() : QByteArray("windows-1252");
    // windows-1252 agrees with ASCII below 0x80 and also gives characters for higher bytes, which
    // a text declared as ASCII may still hold.
    if (name.compare("us-ascii", Qt::CaseInsensitive) == 0)
        name = "windows-1252";
    QStringDecoder decoder(name.constData());
    // A charset that Qt does not know yields an empty string, so the comparison fails for any HTML
    // that is not empty.
    return decoder.isValid() ? decoder.decode(bytes) : QString();
}

// Reads a string the way libpff hands it out: first its size, then its bytes into a buffer of that
// size. Any result other than 1, whether the value is absent or the call failed, gives an empty
// string.
QString utf8Name(std::function<int(size_t*)> sizeOf, std::function<int(uint8_t*, size_t)> read)
{
    size_t size = 0;
    if (sizeOf(&size) != 1 || size == 0)
        return {};
    QByteArray bytes(qsizetype(size), '\0');
    if (read(reinterpret_cast<uint8_t*>(bytes.data()), size) != 1)
        return {};
    // The size counts the terminating zero. Passing only the pointer makes fromUtf8 stop at that
    // zero instead of taking it into the string.
    return QString::fromUtf8(bytes.constData());
}

// The folder of pffexport's output holding item `number` (1-based) of a folder.
fs::path itemFolder(const fs::path& folder, int number)
{
    // Matches names such as "Message00012", whose number is 12. The letters in front vary with the
    // kind of item, so the number alone identifies it.
    static const QRegularExpression itemName(QStringLiteral("^[A-Za-z]+([0-9]{5})$"));
    std::error_code ec;
    // With the error code overload, a folder that cannot be opened gives an empty loop rather than
    // an exception, and the result is an empty path.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const auto m = itemName.match(QString::fromStdString(entry.path().filename().string()));
        if (entry.is_directory() && m.hasMatch() && m.captured(1).toInt() == number)
            return entry.path();
    }
    return {};
}

// Tallies over all walked items. One message can count under `texts` and `rtfs` together, but
// under at most one of `htmls`, `extracted` and `rendered`. Items in `skipped` are not part of
// `items`.
struct Counts {
    int items = 0;
    int texts = 0;
    int htmls = 0;
    int rtfs = 0;
    int extracted = 0;
    int rendered = 0;
    int skipped = 0;
};

// Compares one item's bodies with its export folder. The item is only borrowed; walkFolder frees
// it.
void checkItem(libpff_item_t* item, const fs::path& exported, Counts& counts)
{
    libpff_error_t* error = nullptr;
    const QString headers = utf8Name(
        [&](size_t* s) {
            return libpff_message_get_entry_value_utf8_string_size(item, LIBPFF_ENTRY_TYPE_MESSAGE_TRANSPORT_HEADERS, s,
                                                                   nullptr);
        },
        [&](uint8_t* b, size_t s) {
            return libpff_message_get_entry_value_utf8_string(item, LIBPFF_ENTRY_TYPE_MESSAGE_TRANSPORT_HEADERS, b, s,
                                                              nullptr);
        });
    (void)error;
    const TMailBody body = engine::ReadMailBody(item, headers, kWesternCodePage);
    ++counts.items;
    // A replacement character would show that some bytes were decoded with the wrong code page.
    EXPECT_FALSE(body.Text.contains(QChar::ReplacementCharacter));
    // The reader's HTML has to be pure ASCII, with everything else as numeric references. The
    // comparisons below therefore unescape it first.
    EXPECT_FALSE(body.HTML.contains(QRegularExpression(QStringLiteral("[^\\x00-\\x7f]"))));
    EXPECT_FALSE(unescapeNumeric(body.HTML).contains(QChar::ReplacementCharacter));

    const fs::path text = exported / "Message.txt";
    if (fs::exists(text)) {
        ++counts.texts;
        EXPECT_EQ(body.Text, QString::fromUtf8(readFile(text)));
    } else {
        // The absence of an exported file is checked too: the reader must not invent a body that
        // pffexport did not find.
        EXPECT_TRUE(body.Text.isEmpty());
    }
    const fs::path rtf = exported / "Message.rtf";
    if (fs::exists(rtf)) {
        ++counts.rtfs;
        EXPECT_EQ(body.RTF, QStringDecoder("windows-1252").decode(readFile(rtf)));
    } else {
        EXPECT_TRUE(body.RTF.isEmpty());
    }
    const fs::path html = exported / "Message.html";
    if (fs::exists(html)) {
        ++counts.htmls;
        EXPECT_EQ(unescapeNumeric(body.HTML), unescapeNumeric(referenceHtml(readFile(html))));
        // A stored HTML body settles the matter. The checks below concern only HTML derived from
        // RTF.
        return;
    }
    if (body.RTF.isEmpty()) {
        EXPECT_TRUE(body.HTML.isEmpty());
        return;
    }
    // HTML made from the RTF body: every word of the plain text (Outlook's own
    // rendering of the same body) is in it, as text or, for links, in a tag.
    const bool extracted = body.RTF.contains(QLatin1String("\\fromhtml"));
    // The \fromhtml control word marks RTF that wraps an original HTML text, which can be taken
    // out again; other RTF has to be rendered.
    ++(extracted ? counts.extracted : counts.rendered);
    ASSERT_FALSE(body.HTML.isEmpty());
    // For extracted HTML the markup itself is searched as well, so that the parts of a link
    // address in an attribute are found. Rendered HTML must show each word as text.
    const QString visible = extracted ? visibleText(body.HTML).simplified() + u' ' + unescapeNumeric(body.HTML)
                                      : visibleText(body.HTML).simplified();
    // Runs of one or two characters are ignored, as they would be found almost anywhere: "it's 42
    // degrees" yields only "degrees".
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]{3,}"));
    for (auto it = word.globalMatch(body.Text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!visible.contains(w)) {
            ADD_FAILURE() << "word \"" << w.toStdString() << "\" of the text body is missing from the HTML";
            // One missing word is enough; going on could report nearly every word of a broken
            // body.
            break;
        }
    }
}

// Walks the libpff folder and the export directory side by side, messages first and then
// sub-folders recursively. Each item fetched here is freed here.
void walkFolder(libpff_item_t* folder, const fs::path& exported, Counts& counts)
{
    int messages = 0;
    if (libpff_folder_get_number_of_sub_messages(folder, &messages, nullptr) == 1) {
        for (int i = 0; i < messages; ++i) {
            libpff_item_t* item = nullptr;
            if (libpff_folder_get_sub_message(folder, i, &item, nullptr) != 1)
                continue;
            // pffexport leaves out free/busy items and exports no bodies of
            // appointments and distribution lists.
            const fs::path itemPath = itemFolder(exported, i + 1);
            // For an item without an export the path is empty. Its file name then has none of the
            // prefixes below, and the item counts as skipped.
            SCOPED_TRACE(itemPath.string());
            const std::string kind = itemPath.filename().string();
            if (kind.starts_with("Message") || kind.starts_with("Meeting") || kind.starts_with("Contact"))
                checkItem(item, itemPath, counts);
            else
                ++counts.skipped;
            libpff_item_free(&item, nullptr);
        }
    }
    int folders = 0;
    if (libpff_folder_get_number_of_sub_folders(folder, &folders, nullptr) != 1)
        return;
    for (int i = 0; i < folders; ++i) {
        libpff_item_t* sub = nullptr;
        if (libpff_folder_get_sub_folder(folder, i, &sub, nullptr) != 1)
            continue;
        const QString name = utf8Name(
            [&](size_t* s) { return libpff_folder_get_utf8_name_size(sub, s, nullptr); },
            [&](uint8_t* b, size_t s) { return libpff_folder_get_utf8_name(sub, b, s, nullptr); });
        // pffexport writes some characters of folder names as "_".
        fs::path subPath = exported / name.toStdString();
        // The name is tried unchanged first and with the replacements only if no such directory
        // exists: "Re: x" is then looked up as "Re_ x".
        if (!fs::is_directory(subPath)) {
            QString sanitized = name;
            for (QChar c : QStringLiteral("~\\/:*?\"<>|"))
                sanitized.replace(c, u'_');
            subPath = exported / sanitized.toStdString();
        }
        if (fs::is_directory(subPath))
            walkFolder(sub, subPath, counts);
        else
            ADD_FAILURE() << "pffexport wrote no folder " << subPath;
        libpff_item_free(&sub, nullptr);
    }
}

Counts checkFile(const fs::path& source)
{
    Counts counts;
    TempDir temp;
    const fs::path target = temp / "out";
    std::string log;
    // pffexport appends ".export" to the target it is given, so the results are in "out.export"
    // beside the unused name "out".
    const int status = testing_support::runProgram(
        {"pffexport", "-q", "-f", "all", "-m", "items", "-t", target.string(), source.string()}, &log);
    // An ASSERT macro cannot stand here, because it returns without a value and this function
    // returns Counts.
    EXPECT_EQ(status, 0) << log;
    libpff_file_t* file = nullptr;
    if (libpff_file_initialize(&file, nullptr) != 1) {
        ADD_FAILURE() << "libpff";
        return counts;
    }
    if (libpff_file_open(file, source.c_str(), LIBPFF_OPEN_READ, nullptr) == 1) {
        libpff_item_t* root = nullptr;
        if (libpff_file_get_root_folder(file, &root, nullptr) == 1) {
            walkFolder(root, fs::path(target.string() + ".export"), counts);
            libpff_item_free(&root, nullptr);
        }
        libpff_file_close(file, nullptr);
    } else {
        ADD_FAILURE() << "libpff cannot open " << source;
    }
    libpff_file_free(&file, nullptr);
    return counts;
}

TEST(MailBodyData, RealBodiesDecodeAsPffexportExportsThem)
{
    std::vector<fs::path> files = testing_support::sharedPstFiles();
    for (const fs::path& ost : testing_support::realOstFiles())
        files.push_back(ost);
    // Without this an empty file list would show up only as totals that are too low.
    ASSERT_FALSE(files.empty());
    Counts total;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const Counts c = checkFile(file);
        total.items += c.items;
        total.texts += c.texts;
        total.htmls += c.htmls;
        total.rtfs += c.rtfs;
        total.extracted += c.extracted;
        total.rendered += c.rendered;
        total.skipped += c.skipped;
    }
    // The files hold each kind of body; a walk that reads none is broken.
    EXPECT_GT(total.texts, 400);
    EXPECT_GT(total.htmls, 50);
    EXPECT_GT(total.rtfs, 300);
    EXPECT_GT(total.extracted, 10);
    EXPECT_GT(total.rendered, 100);
    std::printf("items %d (%d skipped), text %d, html %d, rtf %d, html from rtf: extracted %d, rendered %d\n",
                total.items, total.skipped, total.texts, total.htmls, total.rtfs, total.extracted, total.rendered);
}

}  // namespace
}  // namespace body
