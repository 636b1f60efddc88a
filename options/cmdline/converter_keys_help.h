#pragma once
// The key help pages of a converter's key table: alias descriptions that
// name the output format, notes on the date and time macros of the
// destination, and the page of the key help window with the keys grouped
// under their category headings.

#include "options/cmdline/command_keys_help.h"

namespace options {

class TConverterCommandKeysHTMLHelp : public TCommandKeysDHTMLHelp {
public:
    using TCommandKeysDHTMLHelp::TCommandKeysDHTMLHelp;

protected:
    // The alias's description, or "convert to <long name>", encoded.
    QString GetAliasDescription(const TPropertyRecord& Alias) const override;
    QString GetNotes() const override;
};

class TCategoryCommandKeysHTMLHelp : public TConverterCommandKeysHTMLHelp {
public:
    using TConverterCommandKeysHTMLHelp::TConverterCommandKeysHTMLHelp;

protected:
    // Category by category in index order: heading, keys, rule.
    void AddKeys(QString& Builder) const override;
    virtual QString GetCategoryHeader(const TCommandKeyCategory& Category) const;
    virtual QString GetCategoryFooter(const TCommandKeyCategory& Category) const;
};

// The page put in front of the key help when a command line fails: the
// status message and the command line, both shown as text.
QString CommandLineErrorPage(const QString& Message, const QString& CommandLine);

}  // namespace options
