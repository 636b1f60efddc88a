#pragma once
// One command key of a key table and the help group it is listed under.

#include "options/cmdline/property_format.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace foundation {
class TxmlNode;
}

namespace options {

class TCommandKeyCategory;

struct TCommandRecord {
    // The property path the key sets: a published property of the options,
    // or Object.Property through nested option objects; any name for keys
    // handled in code.
    QString LongName;
    // The key as written; a leading "-" makes it a switch.
    QString ShortName;
    QString Description;
    // Value aliases, or none.
    std::unique_ptr<TPropertyFormat> Format;
    // Extra help text shown under the key.
    QString Comment;
    bool Visible = true;
    // The scheme element that describes the key's help, if any.
    const foundation::TxmlNode* UserData = nullptr;
    TCommandKeyCategory* Category = nullptr;
};
using PCommandRecord = TCommandRecord*;

// Whether the key's value is one of a list of named aliases.
inline bool hasAliases(const TCommandRecord& cmd)
{
    return cmd.Format && cmd.Format->Count() > 0;
}

// A help group: its caption, its keys in table order (not owned) and example
// texts with a tag each. Groups are listed by ascending FIndex.
class TCommandKeyCategory {
public:
    static constexpr int kUnsorted = 10000;

    explicit TCommandKeyCategory(QString name) : FName(std::move(name)) {}

    QList<PCommandRecord> FList;
    QString FName;
    QList<QPair<QString, int>> FExamples;
    int FIndex = kUnsorted;
};

}  // namespace options
