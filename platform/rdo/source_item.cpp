/*
 * Turns a SourceItem into a compact byte string and back, matches the source's attachments and
 * recipient rows to those of the item being built, and drops plain values whose type disagrees
 * with the store's tables. Writer and Reader mirror each other field by field, so a change of
 * layout has to be made in both, along with the version byte in kMagic. Both recurse through
 * attachments into embedded messages, as comparison and type cleaning do. Pairing hands out
 * pointers into the caller's item, which must stay alive and unchanged while they are used.
 */
#include "platform/rdo/source_item.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/property_value.h"
#include "platform/pst/messaging/store_template.h"
#include "platform/rdo/carry_over_rules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace rdo {

namespace {

// "TSI" and a version; a reader refuses any other.
constexpr char kMagic[] = {'T', 'S', 'I', '\x02'};
// Embedded messages nest no deeper than Outlook lets them in practice; a
// deeper claim is damage and would only exhaust the reader's stack.
constexpr int kMaxDepth = 64;

// The valid combinations are 0 (plain), 1 (numeric name) and 3 (string name); Reader refuses 2
// alone.
enum PropertyFlags : std::uint8_t { kNamed = 0x01, kStringName = 0x02 };

// Appends to one growing buffer without any padding or field tags, so the order of the calls is
// the format.
class Writer {
public:
    void bytes(const void* data, std::size_t size) { m_out.append(static_cast<const char*>(data), qsizetype(size)); }
    void u8(std::uint8_t v) { m_out.append(char(v)); }
    void u16(std::uint16_t v)
    {
        u8(std::uint8_t(v));
        u8(std::uint8_t(v >> 8));
    }
    // Unsigned LEB128: counts and lengths are mostly small.
    void count(std::uint64_t v)
    {
        // Seven bits a byte, lowest first, the top bit saying that more follow: 300 becomes AC 02.
        // Testing after the write makes 0 still take one byte.
        do {
            std::uint8_t b = v & 0x7F;
            v >>= 7;
            u8(v ? (b | 0x80) : b);
        } while (v);
    }
    void blob(const QByteArray& b)
    {
        count(std::uint64_t(b.size()));
        m_out.append(b);
    }

    void properties(const SourceProperties& list)
    {
        count(list.size());
        for (const SourceProperty& p : list) {
            std::uint8_t flags = 0;
            if (p.name)
                flags |= p.name->isString ? (kNamed | kStringName) : kNamed;
            u8(flags);
            u16(p.id);
            u16(p.type);
            if (p.name) {
                bytes(p.name->set.data(), p.name->set.size());
                if (p.name->isString) {
                    // The length counts bytes, not characters: a three-letter name is written as 6
                    // and then six bytes. The units keep the host's byte order, and Reader takes
                    // them back the same way.
                    blob(QByteArray(reinterpret_cast<const char*>(p.name->string.utf16()), p.name->string.size() * 2));
                } else {
                    count(p.name->number);
                }
            }
            blob(p.value);
        }
    }

    void item(const SourceItem& item)
    {
        properties(item.properties);
        count(item.recipients.size());
        for (const SourceProperties& r : item.recipients)
            properties(r);
        count(item.attachments.size());
        for (const SourceAttachment& a : item.attachments) {
            properties(a.properties);
            count(a.identity);
            // The mark tells Reader whether a whole nested item comes next, before the following
            // attachment.
            u8(a.embedded ? 1 : 0);
            if (a.embedded)
                this->item(*a.embedded);
        }
    }

    // Moves the buffer out, so it is the last call on a Writer.
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

// A cursor over borrowed bytes, which must outlive it. Every read goes through need() before m_at
// advances, so m_at never passes the end; each failure throws through fail().
class Reader {
public:
    explicit Reader(QByteArrayView in) : m_in(in) {}

    [[noreturn]] static void fail(const char* what)
    {
        throw std::invalid_argument(std::string("The item's properties cannot be read: ") + what);
    }
    void need(std::uint64_t n) const
    {
        // Compares with what is left instead of adding n to m_at, which a huge n could overflow.
        if (n > std::uint64_t(m_in.size() - m_at))
            fail("the data ends early");
    }
    std::uint8_t u8()
    {
        need(1);
        return std::uint8_t(m_in[m_at++]);
    }
    std::uint16_t u16()
    {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation. 34 12 gives 0x1234.
        const std::uint16_t lo = u8();
        return std::uint16_t(lo | (std::uint16_t(u8()) << 8));
    }
    std::uint64_t count()
    {
        std::uint64_t v = 0;
        // Ten bytes at most, with shifts 0 to 63; a tenth that still announces another is refused.
        // AC 02 gives 0x2C + (2 << 7) = 300.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = u8();
            v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        fail("a length is too long");
    }
    // A count of things each at least minSize bytes long, checked against
    // what is left, so damage cannot make the reader allocate without bound.
    std::size_t elements(std::size_t minSize)
    {
        const std::uint64_t n = count();
        need(n * minSize);
        return std::size_t(n);
    }
    QByteArray blob()
    {
        const std::uint64_t n = count();
        need(n);
        // Copies the bytes, so the values read do not depend on the input buffer afterwards.
        QByteArray b(m_in.data() + m_at, qsizetype(n));
        m_at += qsizetype(n);
        return b;
    }

    SourceProperties properties()
    {
        // Six bytes is the smallest property: flags 1, id 2, type 2 and a one-byte length of an
        // empty value.
        SourceProperties list(elements(6));
        for (SourceProperty& p : list) {
            const std::uint8_t flags = u8();
            if (flags & ~(kNamed | kStringName))
                fail("unknown property flags");
            p.id = u16();
            p.type = u16();
            if (flags & kNamed) {
                SourcePropertyName name;
                need(name.set.size());
                std::memcpy(name.set.data(), m_in.data() + m_at, name.set.size());
                m_at += qsizetype(name.set.size());
                name.isString = (flags & kStringName) != 0;
                if (name.isString) {
                    const QByteArray utf16 = blob();
                    if (utf16.size() % 2)
                        fail("a property name is cut short");
                    name.string = QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
                } else {
                    const std::uint64_t number = count();
                    // Checked before narrowing, since the cast would silently turn 0x100000001
                    // into 1.
                    if (number > 0xFFFFFFFFu)
                        fail("a property number is out of range");
                    name.number = std::uint32_t(number);
                }
                p.name = std::move(name);
            } else if (flags & kStringName) {
                fail("a string name on an unnamed property");
            }
            p.value = blob();
        }
        return list;
    }

    SourceItem item(int depth)
    {
        // The outermost item has depth 0, so 64 levels of embedding below it are read and the 65th
        // is refused.
        if (depth > kMaxDepth)
            fail("embedded messages nest too deep");
        SourceItem item;
        item.properties = properties();
        item.recipients.resize(elements(1));
        for (SourceProperties& r : item.recipients)
            r = properties();
        // Three bytes is the smallest attachment: an empty property count, a one-byte identity and
        // the embedded mark.
        item.attachments.resize(elements(3));
        for (SourceAttachment& a : item.attachments) {
            a.properties = properties();
            const std::uint64_t identity = count();
            if (identity > 0xFFFFFFFFu)
                fail("an attachment identity beyond 32 bits");
            a.identity = std::uint32_t(identity);
            const std::uint8_t embedded = u8();
            if (embedded > 1)
                fail("a wrong embedded-message mark");
            // The nested call goes on from the same m_at and leaves it just behind the embedded
            // item, where the next attachment starts.
            if (embedded)
                a.embedded = std::make_shared<SourceItem>(this->item(depth + 1));
        }
        return item;
    }

    void magic()
    {
        need(sizeof(kMagic));
        if (std::memcmp(m_in.data(), kMagic, sizeof(kMagic)) != 0)
            fail("no item properties, or another version of them");
        // Sets the position outright instead of advancing it, so this has to be the first read.
        m_at = sizeof(kMagic);
    }
    void end() const
    {
        if (m_at != m_in.size())
            fail("bytes follow the item");
    }

private:
    QByteArrayView m_in;
    qsizetype m_at = 0;
};

}  // namespace

// Written out because a defaulted comparison would compare the embedded pointers: two items read
// from the same bytes would then differ. Here the messages themselves are compared, at every
// depth.
bool operator==(const SourceAttachment& a, const SourceAttachment& b)
{
    if (a.properties != b.properties || a.identity != b.identity || bool(a.embedded) != bool(b.embedded))
        return false;
    return !a.embedded || *a.embedded == *b.embedded;
}

const SourceAttachment* pairedAttachment(const SourceItem& source, std::uint32_t identity, std::size_t position)
{
    const bool named = std::any_of(source.attachments.begin(), source.attachments.end(),
                                   [](const SourceAttachment& a) { return a.identity != 0; });
    // One nonzero identity switches the whole item to pairing by identity, with no falling back to
    // position. With identities 5, 0, 7, asking for 7 gives the third at any position, and asking
    // for 0 gives null. If an identity occurs twice, the first one wins.
    if (named) {
        if (identity == 0)
            return nullptr;
        for (const SourceAttachment& a : source.attachments)
            if (a.identity == identity)
                return &a;
        return nullptr;
    }
    return position < source.attachments.size() ? &source.attachments[position] : nullptr;
}

RecipientRowPairing::RecipientRowPairing(const SourceItem& source)
{
    for (const SourceProperties& row : source.recipients) {
        const SourceProperty* type = findProperty(row, mapi::PidTagRecipientType.id);
        // Rows without a 32-bit integer type value are kept under -1, so they use up no place
        // among the rows of a real type.
        std::int32_t value = -1;
        if (type && type->type == std::uint16_t(pst::ltp::PropertyType::Integer32) && type->value.size() >= 4)
            std::memcpy(&value, type->value.constData(), 4);
        m_byType[value].push_back(&row);
    }
}

// Gives each row out once. With rows of types 1, 2, 1, asking for type 1 yields the first row,
// then the third, then null; type 2 has its own counter and is not affected.
const SourceProperties* RecipientRowPairing::next(std::int32_t recipientType)
{
    auto rows = m_byType.find(recipientType);
    // The first request for a type creates its counter at 0.
    std::size_t& used = m_used[recipientType];
    if (rows == m_byType.end() || used >= rows->second.size())
        return nullptr;
    return rows->second[used++];
}

const SourceProperty* findProperty(const SourceProperties& properties, std::uint16_t id)
{
    // Named properties are skipped because their ids come from the source's own map and may equal
    // the one sought by chance. The first match wins; the pointer holds until the vector changes.
    for (const SourceProperty& p : properties)
        if (p.id == id && !p.name)
            return &p;
    return nullptr;
}

QByteArray serialize(const SourceItem& item)
{
    Writer w;
    w.bytes(kMagic, sizeof(kMagic));
    w.item(item);
    return w.take();
}

SourceItem deserialize(QByteArrayView bytes)
{
    Reader r(bytes);
    // The order is fixed: the magic first, then the item, then the check that nothing is left
    // over.
    r.magic();
    SourceItem item = r.item(0);
    r.end();
    return item;
}

std::optional<std::uint16_t> tableTypeOf(std::uint16_t id)
{
    // Looked up for every property of every converted item: a table by id
    // (0: no column; no column has type 0).
    using Types = std::array<std::uint16_t, 0x8000>;
    // Built on the first call and kept for the life of the process; the language makes that
    // initialization thread-safe. The 0x8000 two-byte entries, 64 KB, live on the heap. Where
    // tables disagree on an id, contents columns come before recipient and attachment ones.
    static const std::unique_ptr<const Types> types = [] {
        namespace messaging = pst::messaging;
        auto byId = std::make_unique<Types>();
        byId->fill(0);
        for (const auto* columns : {&messaging::contentsTableColumns(), &messaging::recipientTableColumns(),
                                    &messaging::attachmentTableColumns()})
            for (const auto& tag : *columns)
                // Named properties have ids of the template's own map there;
                // the first column of an id gives its type.
                if (tag.id < 0x8000 && (*byId)[tag.id] == 0)
                    (*byId)[tag.id] = static_cast<std::uint16_t>(tag.type);
        return byId;
    }();
    // Ids from 0x8000 up must not reach the array, which ends at 0x7FFF.
    const std::uint16_t type = id < 0x8000 ? (*types)[id] : 0;
    return type == 0 ? std::nullopt : std::optional<std::uint16_t>(type);
}

bool hasWrongType(const SourceProperty& p)
{
    // A named property's id says nothing about a column here, so it is never judged; a plain id
    // without a column passes too.
    if (p.name)
        return false;
    const std::optional<std::uint16_t> type = tableTypeOf(p.id);
    return type && *type != p.type;
}

void dropWrongTypes(SourceProperties& properties, const QString& of, QStringList* warnings)
{
    // The predicate also writes the warnings, which works because erase_if calls it exactly once
    // for each property. The rest keep their order.
    std::erase_if(properties, [&](const SourceProperty& p) {
        // What the writer never copies needs no word.
        if (!hasWrongType(p) || carry_over::isNotCopied(p.id))
            return false;
        // `of` starts with its own space and follows the id directly, giving "0x0c15 of a
        // recipient has the type ...", or nothing extra when empty. Dereferencing tableTypeOf() is
        // valid here because hasWrongType() has already found a column.
        if (warnings)
            warnings->append(QStringLiteral("the property 0x%1%2 has the type 0x%3 where 0x%4 belongs and is left out")
                                 .arg(p.id, 4, 16, QLatin1Char('0'))
                                 .arg(of)
                                 .arg(p.type, 4, 16, QLatin1Char('0'))
                                 .arg(*tableTypeOf(p.id), 4, 16, QLatin1Char('0')));
        return true;
    });
}

void dropWrongTypes(SourceItem& item, QStringList* warnings)
{
    dropWrongTypes(item.properties, {}, warnings);
    for (SourceProperties& row : item.recipients)
        dropWrongTypes(row, QStringLiteral(" of a recipient"), warnings);
    for (std::size_t i = 0; i < item.attachments.size(); ++i) {
        // Edits in place, and an embedded message is held by shared pointer, so copies of the item
        // that share it see its values removed too. Attachments are numbered from 1 in the
        // warnings.
        SourceAttachment& attachment = item.attachments[i];
        dropWrongTypes(attachment.properties, QStringLiteral(" of attachment %1").arg(i + 1), warnings);
        if (attachment.embedded)
            dropWrongTypes(*attachment.embedded, warnings);
    }
}

}  // namespace rdo
