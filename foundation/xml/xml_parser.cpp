/*
 * Turns bytes into a TxmlNode tree in two layers: a scanner that yields one token at a time, and a
 * builder that applies each token to the innermost open element. LoadFromBytes resets the scan and
 * loads the first byte; buildTree then pulls tokens from nextToken until the input ends or a token
 * has an empty value. The scanning methods share m_lastChar, the byte being looked at, and
 * m_prevWord, bytes already taken that the next call must start with. Where one method stops is
 * where the next begins, so a change to one affects those called after it.
 */
#include "foundation/xml/xml_parser.h"

#include "foundation/core/error.h"
#include "foundation/xml/xml_text.h"

#include <QFile>
#include <QFileInfo>

namespace foundation {

namespace {

// Elements nested deeper than this are kept as children of the deepest
// level, so that hostile input cannot drive the recursive tree operations
// (writing, copying, searching) off the end of the stack.
constexpr int kMaxDepth = 512;

// Slots of m_strings. A QByteArray from bytes() points into its slot and holds only until that
// slot is written again, and readAttributes needs word, name and value at the same time, so these
// cannot share one.
enum Scratch { kText, kName, kWord, kAttrName, kValue };

bool isSeparator(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

// Only the space byte counts as blank, and an empty run is blank too. nextToken relies on the
// latter when readText returns nothing ahead of "/>".
bool isBlankRun(const QByteArray& text)
{
    for (char c : text) {
        if (c != ' ')
            return false;
    }
    return true;
}

}  // namespace

void TBufferedString::WriteChar(char c)
{
    // m_length never exceeds the size of m_data; bytes past m_length are leftovers from earlier
    // tokens.
    if (m_length == m_data.size())
        m_data.resize(m_data.size() + m_step);
    m_data[m_length++] = c;
}

void TBufferedString::WriteString(const QByteArray& text)
{
    // Grows to the needed length plus one step: with the default step, 10 bytes put into a new
    // buffer make it 16394 bytes long.
    if (m_length + text.size() > m_data.size())
        m_data.resize(m_length + text.size() + m_step);
    std::copy(text.begin(), text.end(), m_data.begin() + m_length);
    m_length += text.size();
}

TxmlParser::TxmlParser(TxmlNode* root) : m_root(root)
{
    if (!m_root) {
        m_ownRoot = std::make_unique<TxmlNode>(QStringLiteral("Root"));
        m_root = m_ownRoot.get();
    }
}

TxmlParser::~TxmlParser() = default;

void TxmlParser::LoadFromFile(const QString& fileName)
{
    // Returns before LoadFromBytes, so Damaged() keeps its earlier value, which is false for a new
    // parser.
    if (!QFileInfo::exists(fileName))
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    LoadFromStream(file);
}

void TxmlParser::LoadFromStream(QIODevice& stream)
{
    const QByteArray bytes = stream.readAll();
    LoadFromBytes(bytes);
}

void TxmlParser::LoadFromBytes(const QByteArray& bytes)
{
    m_input = bytes;
    m_position = 0;
    m_eof = false;
    m_prevWord.clear();
    m_damaged = false;
    // readText looks at m_lastChar before it reads, so one byte must be loaded first. Empty input
    // sets m_eof here and gives an empty tree that does not count as damaged.
    readChar();
    buildTree();
    m_input.clear();
}

void TxmlParser::readChar()
{
    // At the end m_lastChar keeps its old byte, so callers have to test m_eof before they look at
    // it.
    if (m_position < m_input.size())
        m_lastChar = m_input[m_position++];
    else
        m_eof = true;
}

QByteArray TxmlParser::readText()
{
    TBufferedString& buf = m_strings[kText];
    buf.Clear();
    buf.WriteString(m_prevWord);
    m_prevWord.clear();
    while (!m_eof) {
        const char c = m_lastChar;
        if (c == '<') {
            if (!buf.IsEmpty())
                return buf.bytes();
            readChar();
            if (m_eof)
                return QByteArrayLiteral("<");
            if (m_lastChar == '/')
                return QByteArrayLiteral("</");
            // The byte after "<" is already taken, and readName begins by reading another. Without
            // this handover "<item" would give the name "tem".
            m_prevWord = QByteArray(1, m_lastChar);
            return QByteArrayLiteral("<");
        }
        if (c == '/') {
            readChar();
            if (m_eof)
                return buf.bytes();
            // The "/" is parked so that the text before it can be returned first. The next call
            // starts with "/" in its buffer, meets ">" and returns "/>".
            if (m_lastChar == '>') {
                m_prevWord = QByteArrayLiteral("/");
                return buf.bytes();
            }
            buf.WriteChar('/');
            buf.WriteChar(m_lastChar);
            readChar();
            continue;
        }
        if (c == '>') {
            if (buf.IsChar('/')) {
                readChar();
                return QByteArrayLiteral("/>");
            }
            if (buf.IsEmpty())
                return QByteArrayLiteral(">");
            return buf.bytes();
        }
        buf.WriteChar(c);
        readChar();
    }
    return buf.bytes();
}

// Collects a name from m_prevWord and the bytes that follow, leaving m_lastChar on the byte that
// ended it. "?" or "!" as the first byte is a whole name by itself, so for "<?xml" the result is
// "?" and readAttributes starts at "x".
QByteArray TxmlParser::readName()
{
    TBufferedString& buf = m_strings[kName];
    buf.Clear();
    buf.WriteString(m_prevWord);
    m_prevWord.clear();
    for (;;) {
        readChar();
        if (m_eof)
            break;
        const char c = m_lastChar;
        if (c == '?')
            return QByteArrayLiteral("?");
        // Tested before the "!" rule below, which would otherwise end the name at "!" and keep
        // "!--" from ever forming.
        if (c == '-') {
            buf.WriteChar(c);
            if (buf.IsString("!--"))
                break;
            continue;
        }
        if (isSeparator(c) || buf.IsChar('?') || buf.IsChar('!'))
            break;
        buf.WriteChar(c);
    }
    return buf.bytes();
}

// Entered with m_lastChar on the opening quote and left with it on the closing one, which the loop
// in readAttributes then steps over. Inside the quotes "/" and ">" are ordinary bytes.
void TxmlParser::readQuotedValue(TBufferedString& out)
{
    out.Clear();
    for (;;) {
        readChar();
        if (m_eof || m_lastChar == '"')
            return;
        // Each line break byte becomes its own space, so CR LF gives two.
        out.WriteChar(m_lastChar == '\n' || m_lastChar == '\r' ? ' ' : m_lastChar);
    }
}

// Reads up to the end of the tag, adding pairs to store; a null store just skips, as for end tags.
// For a="1" b=2> the quoted value is added at its opening quote under the key still in word, while
// b is added at ">" from name and word. A closing ">" is consumed; for "/>" the ">" stays in
// m_lastChar and "/" goes to m_prevWord, so that readText reports the end tag next.
void TxmlParser::readAttributes(TStrAttrHash* store)
{
    TBufferedString& word = m_strings[kWord];
    TBufferedString& name = m_strings[kAttrName];
    TBufferedString& value = m_strings[kValue];
    word.Clear();
    name.Clear();
    bool afterSeparator = false;
    bool haveEquals = false;
    while (!m_eof) {
        const char c = m_lastChar;
        if (c == '"' && haveEquals) {
            readQuotedValue(value);
            if (store)
                store->Add(word.ToString(), value.ToString());
            word.Clear();
            afterSeparator = haveEquals = false;
        } else if (isSeparator(c)) {
            const bool wasAfterSeparator = afterSeparator;
            afterSeparator = true;
            bool end = false;
            bool check = true;
            if (c == '/') {
                readChar();
                if (m_eof) {
                    end = true;
                } else if (m_lastChar == '>') {
                    m_prevWord = QByteArrayLiteral("/");
                    end = true;
                } else {
                    // A slash right after a separator or "=" starts a new word, so href=/x drops
                    // the key from word and gives "/x"; in path=a/b it continues the value.
                    if (wasAfterSeparator)
                        word.Clear();
                    word.WriteChar('/');
                    word.WriteChar(m_lastChar);
                    afterSeparator = false;
                    check = false;
                }
            } else if (c == '>') {
                readChar();
                end = true;
            }
            // An unquoted value ends at the first separator after it. Blanks directly after "="
            // come while afterSeparator is still set, so b= 2 does not store an empty value.
            if (check && !wasAfterSeparator && haveEquals) {
                if (store)
                    store->Add(name.ToString(), word.ToString());
                haveEquals = false;
                word.Clear();
            }
            if (end)
                return;
        } else if (c == '=' && !haveEquals) {
            // The key is saved in name because an unquoted value is about to overwrite word.
            haveEquals = afterSeparator = true;
            name.Clear();
            name.CopyBuf(word);
        } else {
            if (afterSeparator) {
                word.Clear();
                afterSeparator = false;
            }
            word.WriteChar(c);
        }
        readChar();
    }
}

// Entered on the last "-" of the opening mark. Dashes that do not lead to "-->" are put back into
// the text, so "a--b-->" gives "a--b". At the end of the input the text gathered so far is
// returned.
QByteArray TxmlParser::readComment()
{
    TBufferedString& buf = m_strings[kValue];
    buf.Clear();
    for (;;) {
        readChar();
        if (m_eof)
            break;
        if (m_lastChar != '-') {
            buf.WriteChar(m_lastChar);
            continue;
        }
        readChar();
        if (m_eof) {
            buf.WriteChar('-');
            break;
        }
        const char first = m_lastChar;
        if (first != '-') {
            buf.WriteChar('-');
            buf.WriteChar(first);
            continue;
        }
        readChar();
        if (m_eof) {
            buf.WriteString(QByteArrayLiteral("--"));
            break;
        }
        if (m_lastChar == '>') {
            readChar();
            break;
        }
        buf.WriteString(QByteArrayLiteral("--"));
        buf.WriteChar(m_lastChar);
    }
    return buf.bytes();
}

void TxmlParser::nextToken(TxmlToken& token)
{
    token.TokenType = TxmlTokenType::xtNone;
    token.Value.clear();
    // buildTree may have moved the table into a node, in which case a new one is needed; otherwise
    // the old one is reused.
    if (token.Attr)
        token.Attr->Clear();
    else
        token.Attr = std::make_unique<TStrAttrHash>();
    // Declarations and blank runs leave the type at xtNone and the loop goes on, so xtNone reaches
    // the caller only once the input is used up.
    while (!m_eof && token.TokenType == TxmlTokenType::xtNone) {
        const QByteArray text = readText();
        if (text == "<") {
            const QByteArray name = readName();
            token.Value = QString::fromUtf8(name);
            if (name == "?" || name == "!") {
                readAttributes(token.Attr.get());
                if (const TAttrRec* encoding = token.Attr->GetAttr(QStringLiteral("encoding")))
                    m_encoding = encoding->Value;
                // A declaration gives nothing; its attributes must not reach
                // the next element.
                token.Attr->Clear();
            } else if (name == "!--") {
                token.TokenType = TxmlTokenType::xtComment;
                token.Value = QString::fromUtf8(readComment());
            } else {
                token.TokenType = TxmlTokenType::xtTag;
                readAttributes(token.Attr.get());
            }
        } else if (text == "/>") {
            token.TokenType = TxmlTokenType::xtEndTag;
            token.Value = QStringLiteral("/>");
        } else if (text == "</") {
            token.TokenType = TxmlTokenType::xtEndTag;
            token.Value = QString::fromUtf8(readName());
            readAttributes(nullptr);
        } else if (!isBlankRun(text)) {
            token.TokenType = TxmlTokenType::xtText;
            token.Value = QString::fromUtf8(text);
            // readText leaves a lone ">" unread; without this step it would return the same ">"
            // for ever.
            if (text == ">")
                readChar();
        }
    }
}

// Looks for a descendant that is not Valid; the root's own flag is not examined. The explicit
// stack keeps a deep tree from using up the call stack.
static bool hasOpenElement(const TxmlNode& root)
{
    std::vector<const TxmlNode*> pending{&root};
    while (!pending.empty()) {
        const TxmlNode* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->Nodes()) {
            if (!child->Valid())
                return true;
            pending.push_back(child.get());
        }
    }
    return false;
}

void TxmlParser::buildTree()
{
    m_root->Clear();
    TxmlNode* current = m_root;
    int depth = 0;
    TxmlToken token;
    for (;;) {
        nextToken(token);
        if (token.TokenType == TxmlTokenType::xtNone)
            break;
        switch (token.TokenType) {
        case TxmlTokenType::xtTag: {
            TxmlNode* node = current->Add(token.Value);
            if (token.Attr->Count() > 0)
                node->TakeAttributes(std::move(token.Attr));
            // depth is the distance of current from m_root. The 512th nested tag still becomes
            // current; the 513th is added below it and current stays.
            if (depth < kMaxDepth) {
                current = node;
                ++depth;
            }
            break;
        }
        case TxmlTokenType::xtEndTag:
            if (token.Value == QLatin1String("/>")) {
                current->SetValid(true);
                if (current != m_root) {
                    current = current->Parent();
                    --depth;
                }
            } else {
                // The walk stops at the root: a root that sits inside a
                // larger tree never hands the reading to its ancestors.
                TxmlNode* match = nullptr;
                int matchDepth = depth;
                // Climbs from the innermost element to the nearest one of that name, ignoring
                // case. For <a><b></a> it starts at b with matchDepth 2 and finds a at 1; current
                // becomes the parent of a and depth 0, while b is never marked valid.
                for (TxmlNode* node = current;; node = node->Parent(), --matchDepth) {
                    if (sameText(node->Name(), token.Value)) {
                        match = node;
                        break;
                    }
                    if (node == m_root)
                        break;
                }
                if (match)
                    match->SetValid(true);
                if (match && match != m_root) {
                    current = match->Parent();
                    depth = matchDepth - 1;
                } else {
                    // An end tag that matches nothing, or the root itself, sends the reading back
                    // to the root, so the next element becomes its direct child.
                    current = m_root;
                    depth = 0;
                }
            }
            break;
        case TxmlTokenType::xtComment: {
            TxmlNode* node = current->Add();
            node->SetNodeType(TxmlNodeType::xnComment);
            node->SetValue(token.Value);
            break;
        }
        case TxmlTokenType::xtText:
            current->SetValue(token.Value);
            break;
        case TxmlTokenType::xtNone:
            break;
        }
        // An empty value, as from "</>" or "<!---->", ends the read on the spot. Bytes still
        // unread then leave m_eof false, which counts as damage below.
        if (token.Value.isEmpty())
            break;
    }
    m_damaged = !m_eof || hasOpenElement(*m_root);
}

std::unique_ptr<TxmlNode> LoadXMLFile(const QString& fileName, bool* damaged)
{
    TxmlParser parser;
    parser.LoadFromFile(fileName);
    if (damaged)
        *damaged = parser.Damaged();
    // Moves the tree out before the parser is destroyed; otherwise the parser would delete it.
    return parser.TakeRoot();
}

std::unique_ptr<TxmlNode> LoadXMLStream(QIODevice& stream)
{
    TxmlParser parser;
    parser.LoadFromStream(stream);
    return parser.TakeRoot();
}

}  // namespace foundation
