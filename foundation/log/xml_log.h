#pragma once
// The conversion log kept as an XML tree and written to its file when the log
// ends. The reporting operations record nothing, so an opened log writes a
// file of the XML declaration and the default comment alone.

#include "foundation/log/text_log.h"
#include "foundation/xml/xml_node.h"

#include <QString>

#include <memory>

class QObject;

namespace foundation {

enum class TLogConvertResult : std::uint8_t { lcrOK, lcrCancel, lcrSkip, lcrRetry };

class TXMLLog {
public:
    // `owner` (the options object that made the log) is borrowed.
    explicit TXMLLog(QObject* owner = nullptr);
    // Writes the tree when a file name was set. A failure to write is
    // reported on standard error (category "tarvel.log") and never thrown.
    ~TXMLLog();
    TXMLLog(const TXMLLog&) = delete;
    TXMLLog& operator=(const TXMLLog&) = delete;

    void Open(const QString& fileName, TLogMode mode);
    TxmlNode* AddSource(const QString& fileName, const QString& fileType, TLogConvertResult result);
    // An empty type becomes the file's extension in lower case.
    TxmlNode* AddSource(const QString& fileName, const QString& fileType);
    TxmlNode* AddInfo(const QString& /*name*/) { return nullptr; }
    TxmlNode* AddDestination(const QString& /*fileName*/) { return m_log.get(); }
    void SetConvertResult(TLogConvertResult /*result*/, const QString& /*reason*/) {}
    void StartCombine() {}
    void EndCombine() {}
    void MergeLog(const QString& /*fileName*/) {}

    const QString& FileName() const { return m_fileName; }
    // The last source reported; none, since sources are not recorded.
    TxmlNode* CurrentSource() const { return nullptr; }
    TxmlNode* XML() const { return m_log.get(); }
    bool IsOpen() const { return m_isOpen; }
    QObject* Owner() const { return m_owner; }

private:
    QObject* m_owner;
    std::unique_ptr<TxmlNode> m_log;
    QString m_fileName;
    bool m_isOpen = false;
};

}  // namespace foundation
