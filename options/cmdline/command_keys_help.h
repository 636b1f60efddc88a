#pragma once
// The key help as an HTML page made from a key table: a usage line, then
// every visible key with its description, the ":off" form of switches and
// its value aliases. The dynamic page folds each alias list behind an image
// that a click toggles.

#include "options/cmdline/command_keys.h"

#include <QString>

namespace options {

class TCommandKeysHelp {
public:
    // Keeps keys (which must outlive the help) and sorts its categories.
    explicit TCommandKeysHelp(TCommandKeys& Keys);
    virtual ~TCommandKeysHelp() = default;
    TCommandKeysHelp(const TCommandKeysHelp&) = delete;
    TCommandKeysHelp& operator=(const TCommandKeysHelp&) = delete;

    virtual QString Text() const = 0;

protected:
    TCommandKeys& FKeys;
};

class TCommandKeysHTMLHelp : public TCommandKeysHelp {
public:
    using TCommandKeysHelp::TCommandKeysHelp;

    // The header, style, usage, notes, options heading and keys, in order.
    QString Text() const override;

protected:
    virtual QString GetAliasDescription(const TPropertyRecord& Alias) const;
    virtual QString GetHeader() const;
    virtual QString GetStyle() const;
    virtual QString GetUsageArgs() const;
    virtual QString GetUsageBlock() const;
    virtual QString GetNotes() const { return QString(); }
    virtual QString GetOptionsHeader() const;
    virtual QString GetKeyImage(const TCommandRecord& Cmd) const;
    virtual QString GetAfterImage() const { return QString(); }
    virtual QString GetAliasList(const TCommandRecord& Cmd) const;
    virtual QString GetAliasBlock(const TCommandRecord& Cmd) const;
    virtual void AddKey(const TCommandRecord& Cmd, QString& Builder) const;
    virtual void AddKeys(QString& Builder) const;
};

class TCommandKeysDHTMLHelp : public TCommandKeysHTMLHelp {
public:
    using TCommandKeysHTMLHelp::TCommandKeysHTMLHelp;

protected:
    QString GetHeader() const override;
    QString GetOptionsHeader() const override;
    QString GetKeyImage(const TCommandRecord& Cmd) const override;
    QString GetAfterImage() const override;
    QString GetAliasBlock(const TCommandRecord& Cmd) const override;
};

// The key's short name without its leading "-", "/" and "\".
QString HelpKeyName(const TCommandRecord& Cmd);

// A help text as the pages show it: translated, "{tag}" turned into "<tag>"
// so that texts carry markup, everything else HTML-encoded.
QString PrepareHelpText(const QString& text);

}  // namespace options
