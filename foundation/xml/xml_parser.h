#pragma once
// The forgiving XML reader: any byte sequence gives a tree, and no syntax
// error is ever reported. No DTD, CDATA, namespaces or encodings: the bytes are
// UTF-8. Text and attribute values are stored as they stand in the file and
// decoded when a node is first used (TxmlNode::Prepare).

#include "foundation/xml/str_attr_hash.h"
#include "foundation/xml/xml_node.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace foundation {

// A growable byte buffer that keeps its storage when cleared, so scanning
// allocates only when a token outgrows it.
class TBufferedString {
public:
    explicit TBufferedString(qsizetype step = 0) : m_step(step > 0 ? step : 16384) {}
    void WriteChar(char c);
    void WriteString(const QByteArray& text);
    void CopyBuf(const TBufferedString& other) { WriteString(other.bytes()); }
    bool IsChar(char c) const { return m_length == 1 && m_data[0] == c; }
    bool IsString(const char* text) const { return bytes() == text; }
    bool IsEmpty() const { return m_length == 0; }
    void Clear() { m_length = 0; }
    QByteArray bytes() const { return QByteArray::fromRawData(m_data.constData(), m_length); }
    QString ToString() const { return QString::fromUtf8(m_data.constData(), m_length); }

private:
    QByteArray m_data;
    qsizetype m_length = 0;
    qsizetype m_step;
};

enum class TxmlTokenType : std::uint8_t { xtTag, xtEndTag, xtComment, xtText, xtNone };

struct TxmlToken {
    TxmlTokenType TokenType = TxmlTokenType::xtNone;
    QString Value;
    std::unique_ptr<TStrAttrHash> Attr;
};

class TxmlParser {
public:
    // Fills `root` (borrowed; it must outlive the parser), or, when null, a
    // new root named "Root" that the caller takes with TakeRoot.
    explicit TxmlParser(TxmlNode* root = nullptr);
    ~TxmlParser();
    TxmlParser(const TxmlParser&) = delete;
    TxmlParser& operator=(const TxmlParser&) = delete;

    // A missing file leaves the root unchanged; a file that exists but cannot
    // be read throws Error.
    void LoadFromFile(const QString& fileName);
    // Reads from the stream's current position to its end.
    void LoadFromStream(QIODevice& stream);
    void LoadFromBytes(const QByteArray& bytes);
    void SaveToFile(const QString& fileName) const { m_root->SaveToFile(fileName); }

    TxmlNode* Root() const { return m_root; }
    // The root the parser made; null when it was given one.
    std::unique_ptr<TxmlNode> TakeRoot() { return std::move(m_ownRoot); }
    // The encoding named by a declaration; kept and never used.
    const QString& Encoding() const { return m_encoding; }
    // The last read did not reach the end of the input, or left an element
    // open: the file was damaged or cut short.
    bool Damaged() const { return m_damaged; }

private:
    void readChar();
    QByteArray readText();
    QByteArray readName();
    void readAttributes(TStrAttrHash* store);
    void readQuotedValue(TBufferedString& out);
    QByteArray readComment();
    void nextToken(TxmlToken& token);
    void buildTree();

    std::unique_ptr<TxmlNode> m_ownRoot;
    TxmlNode* m_root;
    QString m_encoding;
    TBufferedString m_strings[5];
    QByteArray m_input;
    qsizetype m_position = 0;
    char m_lastChar = 0;
    bool m_eof = true;
    QByteArray m_prevWord;
    bool m_damaged = false;
};

// The file's tree under a new root named "Root" (no children for a missing
// file); the caller owns it. *damaged, when given, tells whether the reader
// stopped early or left elements open.
std::unique_ptr<TxmlNode> LoadXMLFile(const QString& fileName, bool* damaged = nullptr);
std::unique_ptr<TxmlNode> LoadXMLStream(QIODevice& stream);

}  // namespace foundation
