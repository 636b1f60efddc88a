/*
 * Holds an XML tree from construction on and saves it in the destructor, provided a non-empty file
 * name was set by then. Opening touches no file, so a bad path shows up only when the log ends.
 */
#include "foundation/log/xml_log.h"

#include "foundation/files/path_text.h"

#include <QLoggingCategory>

namespace foundation {

Q_LOGGING_CATEGORY(lcLog, "tarvel.log")

TXMLLog::TXMLLog(QObject* owner) : m_owner(owner), m_log(std::make_unique<TxmlNode>()) {}

TXMLLog::~TXMLLog()
{
    if (m_fileName.isEmpty())
        return;
    try {
        m_log->SaveToFile(m_fileName);
    } catch (const std::exception& e) {
        // A destructor must not throw: the owner is already being torn down.
        qCWarning(lcLog).noquote() << QStringLiteral("The XML log \"%1\" could not be written: %2")
                                          .arg(m_fileName, QString::fromUtf8(e.what()));
    }
}

// A second call replaces the name, and the tree is then saved under the last one only.
void TXMLLog::Open(const QString& fileName, TLogMode /*mode*/)
{
    m_fileName = fileName;
    m_isOpen = true;
}

TxmlNode* TXMLLog::AddSource(const QString& /*fileName*/, const QString& /*fileType*/, TLogConvertResult /*result*/)
{
    // The log keeps ownership: the pointer dangles once the log is destroyed.
    return m_log.get();
}

TxmlNode* TXMLLog::AddSource(const QString& fileName, const QString& fileType)
{
    const QString type = fileType.isEmpty() ? ExtractFileExtLower(fileName) : fileType;
    return AddSource(fileName, type, TLogConvertResult::lcrRetry);
}

}  // namespace foundation
