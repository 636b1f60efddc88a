/*
 * Parses a compiled gettext catalogue held in memory into a hash and answers lookups from it.
 * Loading settles the byte order from the magic number, checks that both string tables fit, copies
 * the raw strings and only then decodes them, because the charset is named in the translation of
 * the empty msgid, which may stand at any index. The hash is filled after the last check has
 * passed, so a failed load leaves it empty. Each load replaces what an earlier one stored.
 */
#include "foundation/language/mo_catalogue.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdint>
#include <vector>

namespace foundation {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr qsizetype kHeaderSize = 28;

struct Reader {
    const QByteArray& bytes;
    bool bigEndian = false;

    // Does no range check: the caller must already have shown that the four bytes from `at` lie
    // inside the data.
    std::uint32_t u32(qsizetype at) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
        return bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                         : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    }
};

struct RawEntry {
    QByteArray original;
    QByteArray translation;
};

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

QByteArray charsetOf(const QByteArray& header)
{
    static const QRegularExpression charset(QStringLiteral("charset=([A-Za-z0-9_.:-]+)"));
    const auto match = charset.match(QString::fromLatin1(header));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("UTF-8");
}

}  // namespace

bool MoCatalogue::load(const QByteArray& bytes, QString* error)
{
    m_translations.clear();
    if (bytes.size() < kHeaderSize)
        return fail(error, QStringLiteral("catalogue shorter than its header"));
    Reader in{bytes};
    // Tried as little-endian first; a big-endian file shows the magic with its bytes reversed, so
    // the flag is switched before the second try and then holds for every later read.
    if (in.u32(0) != kMagic) {
        in.bigEndian = true;
        if (in.u32(0) != kMagic)
            return fail(error, QStringLiteral("not a message catalogue"));
    }
    const std::uint32_t revision = in.u32(4);
    // The high half is the major revision, and only 0 and 1 are accepted, whatever the minor:
    // 0x00010001 passes, 0x00020000 is refused.
    if ((revision >> 16) > 1)
        return fail(error, QStringLiteral("unknown catalogue revision 0x%1").arg(revision, 0, 16));
    const qsizetype count = in.u32(8);
    const qsizetype originals = in.u32(12);
    const qsizetype translations = in.u32(16);
    const qsizetype size = bytes.size();
    // A table entry takes 8 bytes. In a 100-byte file a table at 28 has room for (100 - 28) / 8 =
    // 9 entries.
    auto tableFits = [&](qsizetype at) { return at <= size && count <= (size - at) / 8; };
    if (!tableFits(originals) || !tableFits(translations))
        return fail(error, QStringLiteral("string table of %1 entries lies outside the file").arg(count));

    auto stringAt = [&](qsizetype table, qsizetype index, QByteArray* out) {
        const qsizetype length = in.u32(table + 8 * index);
        const qsizetype offset = in.u32(table + 8 * index + 4);
        // With size 100 and offset 90, a length of 9 passes and 10 does not.
        if (offset > size || length >= size - offset)  // room for the closing NUL
            return false;
        *out = bytes.mid(offset, length);
        return true;
    };

    std::vector<RawEntry> entries(static_cast<std::size_t>(count));
    QByteArray header;
    for (qsizetype i = 0; i < count; ++i) {
        RawEntry& e = entries[static_cast<std::size_t>(i)];
        if (!stringAt(originals, i, &e.original) || !stringAt(translations, i, &e.translation))
            return fail(error, QStringLiteral("entry %1 lies outside the file").arg(i));
        if (e.original.isEmpty())
            header = e.translation;
    }

    QStringDecoder decode(charsetOf(header).constData());
    if (!decode.isValid())
        decode = QStringDecoder(QStringDecoder::Utf8);
    // Keys go through this as well as values, so a plural entry is found by its singular msgid.
    auto text = [&](const QByteArray& raw) {
        // A plural entry holds its forms separated by NUL: the first is the
        // singular.
        const qsizetype nul = raw.indexOf('\0');
        return QString(decode.decode(nul < 0 ? raw : raw.left(nul)));
    };
    for (const RawEntry& e : entries) {
        if (!e.original.isEmpty())
            m_translations.insert(text(e.original), text(e.translation));
    }
    return true;
}

bool MoCatalogue::loadFile(const QString& fileName, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // load() is not reached on this path, so the earlier entries must be dropped here.
        m_translations.clear();
        return fail(error, file.errorString());
    }
    return load(file.readAll(), error);
}

std::optional<QString> MoCatalogue::lookup(const QString& msgid) const
{
    const auto found = m_translations.constFind(msgid);
    if (found == m_translations.constEnd() || found.value().isEmpty())
        return std::nullopt;
    return found.value();
}

}  // namespace foundation
