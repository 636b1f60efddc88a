#pragma once
// A table of command keys bound by name to the published properties of an
// options object (or of the option objects nested in it). It gives the
// parser its key names, applies every parsed entry to the bound property and
// keeps the entries, so that callers can ask which keys were given. Keys are
// grouped into help categories listed in a fixed order.
//
// Entries are "name=value" as the parser writes them: switches carry their
// "-" ("-fo="), value keys do not ("log=x"), positionals are "%n=value".

#include "options/cmdline/command_record.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace options {

class TCommandKeys {
public:
    explicit TCommandKeys(QObject* owner);
    virtual ~TCommandKeys();
    TCommandKeys(const TCommandKeys&) = delete;
    TCommandKeys& operator=(const TCommandKeys&) = delete;

    // Applies one entry to its key's property. Throws EInvalidCommandKey for a
    // name that no key has and EInvalidCommandKeyValue for a value that the
    // property cannot take; a key without a property is left to derived
    // tables.
    virtual void SetKey(const QString& name, const QString& value);
    // Called after all entries were applied.
    virtual void Commit() {}
    // Called after parsing, before the entries are applied; may add entries.
    virtual void Start() {}
    // A blank, the program's file name, a blank and args.
    virtual QString GetUsage(const QString& args) const;
    // Names the parser must know besides the table's keys.
    virtual void AddSpecialKeys(QStringList& /*keys*/) const {}
    // The object a dotted property path leads to from the options object,
    // following published object properties while they lead somewhere; the
    // options object itself for a plain name.
    virtual QObject* GetKeyOwner(const QString& longName) const;
    virtual bool IsHelpCommandVisible(const TCommandRecord* cmd) const { return cmd->Visible; }
    // Whether the help shows the ":off" form.
    virtual bool IsHelpCanOff(const TCommandRecord* cmd) const { return cmd->ShortName.startsWith(u'-'); }
    // Parses args (argv: the program path first) and applies the entries.
    // True when the command line produced at least one entry. Every error
    // passes to the caller.
    virtual bool ProcessCommandLine(const QStringList& args);
    // Forgets the entries of the last run.
    virtual void Clear();

    // A new key appended to the table and to its category (created when
    // new); the record owns format.
    PCommandRecord Add(const QString& longName, const QString& shortName, const QString& description,
                       const QString& category, std::unique_ptr<TPropertyFormat> format = nullptr,
                       const foundation::TxmlNode* userData = nullptr);
    void RemoveCommand(PCommandRecord cmd);
    // The first key whose long or short name is key (ASCII letters without
    // regard to case).
    PCommandRecord FindCommand(const QString& key) const;
    // An entry named shortName (or longName, when given) was parsed.
    bool KeyExists(const QString& shortName, const QString& longName = QString()) const;
    void AddExample(const QString& category, const QString& example, int customData);

    int CommandCount() const { return int(FList.size()); }
    PCommandRecord GetCommands(int index) const { return FList.at(std::size_t(index)).get(); }
    // Sorted by index once SortCategories has run, else in the order made.
    int CategoryCount() const { return int(FCategories.size()); }
    TCommandKeyCategory* GetCategories(int index) const;
    // Orders the categories by ascending index.
    void SortCategories();
    // The category of that caption (captions differing only in letter case
    // are one), created when new.
    TCommandKeyCategory* GetCategory(const QString& caption);

    // "\\" becomes "\" and "\n" a line feed, in one pass.
    static QString ExpandValue(const QString& value);

    // The key names the parser is given: each key's first word, switches
    // also with ":off" and ":on", then the special keys.
    QStringList ParserKeys() const;
    QObject* Owner() const { return FOwner; }
    // Index of the entry of that name (without regard to case), -1 if none.
    int EntryIndex(const QString& name) const;
    // The value of the entry of that name, empty when there is none.
    QString EntryValue(const QString& name) const;

    QStringList FParams;
    int UnknowParams = 0;
    bool AllowEmptyFileList = false;
    int ParamNumber = 0;

protected:
    // From start along the published object properties that the parts of a
    // dotted path name, as far as they lead.
    static QObject* FollowObjectPath(QObject* start, const QString& path);

    QObject* FOwner;
    std::vector<std::unique_ptr<TCommandRecord>> FList;

private:
    std::vector<std::unique_ptr<TCommandKeyCategory>> FCategories;
    std::vector<TCommandKeyCategory*> FSortedCategories;
};

// The name and the value of an entry "name=value".
QString EntryName(const QString& entry);
QString EntryText(const QString& entry);

}  // namespace options
