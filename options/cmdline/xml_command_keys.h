#pragma once
// The program's key table as its scheme shapes it: the converters' keys,
// minus those the scheme's "cmd" element marks "ignore", plus the keys it
// defines with their value aliases; the convert-type key "c" from the
// scheme's converters; the source extensions from its filter; and help
// visibility, captions and value formats from the keys' "description"
// elements. The table owns its options object, made from the program's
// options class.
//
// The scheme's elements are passed in, each possibly absent, and must
// outlive the table.

#include "foundation/xml/xml_node.h"
#include "options/cmdline/converter_command_keys.h"

#include <functional>
#include <memory>

namespace options {

class TXMLCommandKeys : public TConverterCommandKeys {
public:
    // Throws std::runtime_error "PropertiesClass not defined" when the
    // program registered no options class.
    TXMLCommandKeys(const foundation::TxmlNode* cmdXML, const foundation::TxmlNode* convNode,
                    const foundation::TxmlNode* filterNode);
    ~TXMLCommandKeys() override;

    bool IsHelpCommandVisible(const TCommandRecord* cmd) const override;
    QString GetDefFilter() const override { return FFilter; }
    bool ShowInDescription(QObject* owner, const TCommandRecord* cmd) const override;
    QString GetKeyCaption(const TCommandRecord* cmd) const override;
    // Throws std::runtime_error "Unsuported variant type" for a value that
    // the description's value_format cannot take.
    QString FormatKeyValue(const QVariant& value, const TCommandRecord* cmd) const override;

    // An options object of the program's class made for a command-line run.
    static std::unique_ptr<TCustomProperties> CreateProperties();

private:
    TXMLCommandKeys(std::unique_ptr<TCustomProperties> options, const foundation::TxmlNode* cmdXML,
                    const foundation::TxmlNode* convNode, const foundation::TxmlNode* filterNode);
    void addConvertTypeKey(const foundation::TxmlNode& converters);
    void readCmd(const foundation::TxmlNode& cmd);
    void readKey(const foundation::TxmlNode& key, const QString& category);

    std::unique_ptr<TCustomProperties> m_options;
    const foundation::TxmlNode* FCmdXML;
    QString FFilter;
};

// The class of the program's key table, made from the scheme's "cmd",
// "converters" and "filter" elements; TXMLCommandKeys from program start.
using TCommandKeysClass = std::function<std::unique_ptr<TConverterCommandKeys>(
    const foundation::TxmlNode* cmdXML, const foundation::TxmlNode* convNode, const foundation::TxmlNode* filterNode)>;
TCommandKeysClass& CommandKeysClass();

// The filter text of a scheme "filter" element: the primary items'
// extensions, or all of them when none is primary, ";"-separated.
QString SchemeFilterText(const foundation::TxmlNode& filter);

}  // namespace options
