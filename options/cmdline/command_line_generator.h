#pragma once
// The keys that reproduce the current values of an options object, as a
// command line for the wizard's command-line page, and the same values as an
// HTML list of captions. Every argument is quoted as a POSIX shell reads it,
// so the line read back gives the same options.

#include "options/cmdline/converter_command_keys.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace options {

class IConverterGenerator {
public:
    virtual ~IConverterGenerator() = default;
    // One key of the table with the text of its value (empty for a switch).
    virtual void Add(const TCommandRecord* P, const QString& Key, const QString& Value) = 0;
};

class TConverterCommandLineGenerator final : public IConverterGenerator {
public:
    void Add(const TCommandRecord* P, const QString& Key, const QString& Value) override;
    // The arguments written so far, each followed by a blank.
    QString FCmd;
};

// Hands every key whose value differs from its default to generator, in
// table order. defaults: an options object of the same class as the table's
// in its initial state, whose values count as the declared defaults; null
// when there are none (then 0 and false are the defaults of numbers and
// switches).
void Build(const TConverterCommandKeys& Keys, IConverterGenerator& Generator, const QObject* Defaults);

// The sources, the destination, then the keys of Build. Without defaults, a
// fresh object of the program's options class gives them.
QString GenerateCommandLine(const TConverterCommandKeys& Keys, const QObject* Defaults = nullptr,
                            const QStringList& Sources = {});

// "<UL>" with one "<li>caption: value</li>" per key shown in descriptions.
QString GenerateDescription(const TConverterCommandKeys& Keys, TCustomProperties& Properties);

}  // namespace options
