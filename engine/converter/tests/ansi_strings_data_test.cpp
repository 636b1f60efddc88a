// Every 8-bit string of an ANSI store arrives in the converted Unicode store
// as its bytes decoded once, in the code page its item declares (else the
// store's): whichever road carries it (the EML, the contact text, the
// carry-over), no byte is dropped or read in another code page. The stores
// are the shared ANSI files and the Japanese sample whose items declare only
// their locale.

#include "engine/body/ansi_code_page.h"
#include "engine/converter/tarvel_converter.h"
#include "engine/options/tarvel_properties.h"
#include "engine/ost/detail_item.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/ost/source_properties.h"
#include "engine/ost/tests/folder_lookup.h"
#include "engine/ost/tests/japanese_ansi_store.h"
#include "engine/writer/pst_import.h"
#include "testing/core_application.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// 0x001E, 0x001F and 0x0102 are MAPI property types (8-bit text, UTF-16 text, binary); the other
// constants are property ids.
constexpr std::uint16_t kString8 = 0x001E;
constexpr std::uint16_t kString = 0x001F;
constexpr std::uint16_t kSubject = 0x0037;
constexpr std::uint16_t kBinary = 0x0102;
constexpr std::uint16_t kHtml = 0x1013;              // PidTagHtml
constexpr std::uint16_t kInternetCodePage = 0x3FDE;  // PidTagInternetCodepage

// Converts in this process with the real writer. A failure is recorded with EXPECT, as ASSERT
// cannot be used in a function that returns a value, so the caller still goes on to its
// comparison.
fs::path convert(const fs::path& source, const fs::path& destination)
{
    TTarvelProperties options;
    options.SetOSTFileName(QString::fromStdString(source.string()));
    options.SetDestination(QString::fromStdString(destination.string()));
    TTarvelConverter converter(&options, [](const QString& path) { return std::make_unique<TPSTImport>(path); });
    EXPECT_TRUE(converter.Execute());
    EXPECT_EQ(converter.ItemErrors(), 0);
    return destination;
}

// The size in bytes is halved to count UTF-16 units. Trailing terminators are dropped: the bytes
// 41 00 00 00 make two units, "A" and a null, and come back as "A".
QString utf16Text(const QByteArray& value)
{
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(value.constData()), value.size() / 2);
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// Looks only at UTF-16 strings, so a property that the destination holds in another type counts as
// left out. The result points into `in`, which must outlive it.
const rdo::SourceProperty* sameProperty(const rdo::SourceProperties& in, const rdo::SourceProperty& p)
{
    for (const rdo::SourceProperty& q : in) {
        if (q.type != kString)
            continue;
        // A named property's id is assigned store by store and can differ between the two files,
        // so it is matched by its property set and its number or string. Other properties are
        // matched by id, and the two kinds never match each other.
        if (p.name ? (q.name && q.name->set == p.name->set && q.name->isString == p.name->isString &&
                      q.name->number == p.name->number && q.name->string == p.name->string)
                   : (!q.name && q.id == p.id))
            return &q;
    }
    return nullptr;
}

// Exchange addresses (type and address of the sender, the represented sender
// and each recipient) arrive as the SMTP ones the road resolves them to.
bool resolvedAddress(std::uint16_t id)
{
    for (const std::uint16_t address : {0x0064, 0x0065, 0x0C1E, 0x0C1F, 0x3002, 0x3003, 0x0075, 0x0076, 0x0077, 0x0078})
        if (id == address)
            return true;
    return false;
}

// `compared` counts the strings really checked, so that a test can tell "no differences" from
// "nothing to compare".
struct Comparison {
    QStringList differences;
    int compared = 0;
};

// Each 8-bit string of the source set against the same property in the
// destination's; a property the destination leaves out (by design) is not
// compared.
void compareStrings(const QString& where, const rdo::SourceProperties& source, int codePage,
                    const rdo::SourceProperties& destination, Comparison& out)
{
    for (const rdo::SourceProperty& p : source) {
        if (p.type != kString8 || (!p.name && resolvedAddress(p.id)))
            continue;
        const rdo::SourceProperty* q = sameProperty(destination, p);
        if (!q)
            continue;
        // The expected text ends at the first null: "abc\0xyz" is compared as "abc". On the
        // converted side only trailing nulls are removed, so text carried over from behind an
        // inner null shows up as a difference.
        QByteArray bytes = p.value;
        if (const qsizetype end = bytes.indexOf('\0'); end >= 0)
            bytes.truncate(end);
        QString expected = body::decodeString8(bytes, codePage);
        QString actual = utf16Text(q->value);
        // Subjects are compared in the form subjectText gives them, on both sides, rather than as
        // the raw stored strings.
        if (p.id == kSubject && !p.name) {
            expected = subjectText(expected);
            actual = subjectText(actual);
        }
        ++out.compared;
        // Both texts go in with one arg call, so that a "%4" inside the first is not taken for the
        // place of the second.
        if (actual != expected)
            out.differences.append(QStringLiteral("%1: 0x%2: \"%3\" != \"%4\"")
                                       .arg(where)
                                       .arg(p.name ? QStringLiteral("named") : QString::number(p.id, 16))
                                       .arg(actual, expected));
    }
}

// Walks both trees together. Items are paired by position, which relies on the conversion keeping
// their order; subfolders are paired by name.
void compareFolders(TPSTFolder& source, TPSTFolder& destination, int storeCodePage, Comparison& out)
{
    const QString where = source.Path();
    const int count = source.ItemCount();
    // With different counts the positions no longer say which items belong together, so the folder
    // is reported once and neither its items nor its subfolders are compared.
    if (destination.ItemCount() != count) {
        out.differences.append(
            QStringLiteral("%1: %2 items, %3 converted").arg(where).arg(count).arg(destination.ItemCount()));
        return;
    }
    for (int i = 0; i < count; ++i) {
        TPSTDetailItem* a = source.GetItem(i);
        TPSTDetailItem* b = destination.GetItem(i);
        if (!a || !b)
            continue;
        const rdo::SourceProperties from = readSourceProperties(a->item(), 0);
        // The code page the item declares wins over the store's, and the item's recipients below
        // are decoded with the same one.
        const int codePage = messageCodePage(from, storeCodePage);
        const QString item = QStringLiteral("%1: item %2").arg(where).arg(i + 1);
        compareStrings(item, from, codePage, readSourceProperties(b->item(), 0), out);
        const std::vector<rdo::SourceProperties> to = readSourceRecipients(b->recipientTable());
        const std::vector<rdo::SourceProperties> recipients = readSourceRecipients(a->recipientTable());
        // Recipients are paired by row, up to the shorter list: with 3 in the source and 2
        // converted, two pairs are compared, and the number itself is not judged here.
        for (std::size_t r = 0; r < std::min(recipients.size(), to.size()); ++r)
            compareStrings(item + QStringLiteral(" recipient %1").arg(r + 1), recipients[r], codePage, to[r], out);
        // Each pair is released once it has been compared, so a long folder does not keep all its
        // items loaded; `a` and `b` are not used past this point.
        source.freeItem(i);
        destination.freeItem(i);
    }
    for (int i = 0; i < source.FolderCount(); ++i) {
        TPSTFolder* sub = source.GetFolder(i);
        // A folder name that was decoded wrongly finds no partner and so also ends up as a
        // difference. A source folder with neither items nor subfolders may be missing without
        // being reported.
        if (TPSTFolder* converted = ost_test::subFolderNamed(destination, sub->Name()))
            compareFolders(*sub, *converted, storeCodePage, out);
        else if (sub->ItemCount() > 0 || sub->FolderCount() > 0)
            out.differences.append(QStringLiteral("%1: not in the converted store").arg(sub->Path()));
    }
}

// Opens both files afresh and compares them from the root down, with the source store's code page
// as the fallback for items that declare none. The source has to be an ANSI store, or the test
// fails.
Comparison compareStores(const fs::path& source, const fs::path& destination)
{
    TPSTFile from(QString::fromStdString(source.string()));
    TPSTFile to(QString::fromStdString(destination.string()));
    EXPECT_FALSE(from.IsUnicode());
    Comparison out;
    // The result is then empty and `compared` stays 0, which the Japanese test's lower bound on
    // that count catches.
    if (!from.Root() || !to.Root())
        return out;
    compareFolders(*from.Root(), *to.Root(), from.Codepage(), out);
    return out;
}

// The parameter is the name of a file in the shared test data folder.
class AnsiStrings : public ::testing::TestWithParam<std::string> {};

TEST_P(AnsiStrings, EachEightBitStringArrivesDecodedInItsCodePage)
{
    testing_support::ensureApplication();
    const fs::path source = testing_support::requireSharedFile(GetParam());
    ASSERT_FALSE(source.empty());
    testing_support::TempDir dir;
    const fs::path destination = convert(source, dir / "converted.pst");
    const Comparison result = compareStores(source, destination);
    EXPECT_TRUE(result.differences.isEmpty()) << result.differences.join(QLatin1Char('\n')).toStdString();
}

// Also called while the tests are being registered, outside any test body. With the error code a
// folder that cannot be opened gives an empty list instead of an exception.
std::vector<std::string> ansiFiles()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(testing_support::sharedTestData(), ec))
        if (entry.path().filename().string().ends_with("_ansi.pst"))
            names.push_back(entry.path().filename().string());
    // The order in which a directory lists its entries is unspecified; sorting keeps the cases in
    // the same order everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest takes only letters, digits and underscores in a case name, so "x-1_ansi.pst" becomes
// "x_1_ansi_pst". The names must stay unique: two files that differ only in punctuation would
// collide.
std::string caseName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, AnsiStrings, ::testing::ValuesIn(ansiFiles()), caseName);

// The Japanese store whose items declare only their locale arrives in
// Japanese through every road and for both readers.
TEST(AnsiStringsJapanese, ALocaleOnlyStoreArrivesInJapanese)
{
    testing_support::ensureApplication();
    testing_support::TempDir dir;
    const fs::path source = ost_test::japaneseAnsiStore(dir, ost_test::JapaneseDeclaration::LocaleOnly);
    ASSERT_FALSE(source.empty());
    const fs::path destination = convert(source, dir / "converted.pst");

    const Comparison result = compareStores(source, destination);
    EXPECT_TRUE(result.differences.isEmpty()) << result.differences.join(QLatin1Char('\n')).toStdString();
    // Guards against a comparison that passes because hardly any string was found on both sides.
    EXPECT_GT(result.compared, 10);

    const QString folderName = QStringLiteral("\u65E5\u672C\u8A9E2");
    const QString subject = QStringLiteral("Here is a \u65E5\u672C\u8A9E message");
    TPSTFile converted(QString::fromStdString(destination.string()));
    TPSTFolder* folder = converted.Root() ? ost_test::subFolderNamed(*converted.Root(), folderName) : nullptr;
    ASSERT_NE(folder, nullptr) << "no folder " << folderName.toStdString();
    ASSERT_EQ(folder->ItemCount(), 1);
    EXPECT_EQ(subjectText(ReadEntryUTF16(folder->GetItem(0)->item(), 0, kSubject)), subject);

    // readpst writes the folder as a folder of that name, its mail holding
    // the subject as it is or in a MIME encoded word.
    const fs::path out = dir / "readpst";
    fs::create_directories(out);
    std::string log;
    ASSERT_EQ(testing_support::runProgram({"readpst", "-o", out.string(), "-r", destination.string()}, &log), 0) << log;
    bool found = false;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        // Only files directly inside the folder with the expected name count, so a hit proves the
        // folder name as well as the subject.
        if (!entry.is_regular_file() || entry.path().parent_path().filename().string() != folderName.toStdString())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string base64 = subject.toUtf8().toBase64().toStdString();
        // An encoded word may be split further on, so only its start is sought. 16 base64
        // characters stand for 12 bytes: the 10 of "Here is a " and the first two of the three
        // UTF-8 bytes of U+65E5, enough to show that the Japanese text begins in UTF-8.
        found = found || text.find(subject.toStdString()) != std::string::npos ||
                text.find(base64.substr(0, 16)) != std::string::npos;
    }
    EXPECT_TRUE(found) << "readpst shows no folder \"" << folderName.toStdString() << "\" with the subject";
}

// An HTML body held as 8-bit text arrives as Outlook writes one: binary, its
// bytes as the source holds them, beside the code page they are in; through
// the converter in process and through the import server alike.
struct HtmlTally {
    QStringList differences;
    int compared = 0;
};

// Finds an unnamed property by id whatever its type, so the caller can judge the type itself. The
// result points into `in`.
const rdo::SourceProperty* plainProperty(const rdo::SourceProperties& in, std::uint16_t id)
{
    for (const rdo::SourceProperty& p : in)
        if (!p.name && p.id == id)
            return &p;
    return nullptr;
}

// Pairs items by position up to the smaller count. Differing counts and missing subfolders are
// passed over here; only HTML bodies and their code pages are judged.
void compareHtml(TPSTFolder& source, TPSTFolder& destination, HtmlTally& out)
{
    const int count = std::min(source.ItemCount(), destination.ItemCount());
    for (int i = 0; i < count; ++i) {
        TPSTDetailItem* a = source.GetItem(i);
        TPSTDetailItem* b = destination.GetItem(i);
        const rdo::SourceProperties from = a ? readSourceProperties(a->item(), 0) : rdo::SourceProperties{};
        const rdo::SourceProperty* html = plainProperty(from, kHtml);
        // Only bodies the source holds as 8-bit text are of interest; items without HTML, or with
        // HTML that is already binary, are not counted.
        if (b && html && html->type == kString8) {
            const QString item = QStringLiteral("%1: item %2").arg(source.Path()).arg(i + 1);
            const rdo::SourceProperties to = readSourceProperties(b->item(), 0);
            QByteArray bytes = html->value;
            // Terminators belong to the string type and not to the binary one, so all trailing
            // nulls go before the bytes are compared. Nothing is decoded: the converted body must
            // match byte for byte.
            while (bytes.endsWith('\0'))
                bytes.chop(1);
            ++out.compared;
            const rdo::SourceProperty* written = plainProperty(to, kHtml);
            if (!written)
                out.differences.append(item + QStringLiteral(": no HTML body"));
            else if (written->type != kBinary || written->value != bytes)
                out.differences.append(item +
                                       QStringLiteral(": HTML body of type 0x%1, %2 bytes where the source holds %3")
                                           .arg(written->type, 4, 16, QLatin1Char('0'))
                                           .arg(written->value.size())
                                           .arg(bytes.size()));
            // The raw values are compared, and only when the source declares a code page; without
            // one nothing is asked of the destination.
            const rdo::SourceProperty* codePage = plainProperty(from, kInternetCodePage);
            const rdo::SourceProperty* writtenCodePage = plainProperty(to, kInternetCodePage);
            if (codePage && (!writtenCodePage || writtenCodePage->value != codePage->value))
                out.differences.append(item + QStringLiteral(": the Internet code page differs"));
        }
        source.freeItem(i);
        destination.freeItem(i);
    }
    for (int i = 0; i < source.FolderCount(); ++i)
        if (TPSTFolder* converted = ost_test::subFolderNamed(destination, source.GetFolder(i)->Name()))
            compareHtml(*source.GetFolder(i), *converted, out);
}

// The parameter picks the road: false converts in process, true goes through the import server.
class AnsiHtmlBody : public ::testing::TestWithParam<bool> {};

TEST_P(AnsiHtmlBody, AnEightBitHtmlBodyArrivesAsItsBytes)
{
    testing_support::ensureApplication();
    const bool throughServer = GetParam();
    testing_support::TempDir dir;
    // A runtime folder of the test's own, open to its owner alone, keeps the server's socket and
    // lock apart from those of a server the user may be running.
    const fs::path runtime = dir / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    testing_support::ScopedEnv ownSocket("XDG_RUNTIME_DIR", runtime.string());
    testing_support::ScopedEnv bits("TARVEL_MAPI_BITS", throughServer ? "32" : nullptr);
    std::vector<std::string> files = ansiFiles();
    // Added by name because it lacks the "_ansi.pst" ending that ansiFiles looks for.
    files.push_back("tika_various_body_types.pst");
    HtmlTally tally;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const fs::path source = testing_support::requireSharedFile(name);
        ASSERT_FALSE(source.empty());
        const fs::path destination = dir / (name + ".converted.pst");
        std::string log;
        const int status = testing_support::runProgram(
            {testing_support::builtProgram("tarvel").string(), source.string(), destination.string()}, &log);
        // Either status lets the case go on; whether the bodies arrived is decided by comparing
        // the stores.
        EXPECT_TRUE(status == 0 || status == 9) << status << ": " << log;
        TPSTFile from(QString::fromStdString(source.string()));
        TPSTFile to(QString::fromStdString(destination.string()));
        ASSERT_TRUE(from.Root() && to.Root());
        compareHtml(*from.Root(), *to.Root(), tally);
    }
    EXPECT_TRUE(tally.differences.isEmpty()) << tally.differences.join(QLatin1Char('\n')).toStdString();
    // The tally runs over all the files, so a single file may hold no 8-bit HTML body, but
    // together they must hold at least one.
    EXPECT_GT(tally.compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, AnsiHtmlBody, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ThroughTheImportServer" : "InProcess");
                         });

}  // namespace
