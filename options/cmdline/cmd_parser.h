#pragma once
// Turns a command line into the ordered entries that a command-key table
// applies to an options object:
//   "name=value"  a key with its value (the next argument, or glued: -limit10)
//   "-name="      a switch
//   "%n=value"    the n-th positional parameter (the program path is 0)
//
// Every argument is one token and is never split: a token is a key when it is
// a known key name written in full, or "-" or an en dash followed by one (or
// by a known key with its value glued on). "/" is no key prefix, so absolute
// paths are ordinary parameters. A value key takes the following argument as
// its value whatever it looks like; a switch takes nothing.

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace options {

class EInvalidParam : public std::runtime_error {
public:
    explicit EInvalidParam(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class TCmdParser {
public:
    // keys: the known key names; a name that begins with "-" is a switch.
    // args: the command line, program path first.
    TCmdParser(const QStringList& keys, const QStringList& args);

    // Fills FParams and UnknowParams. Throws EInvalidParam for a prefixed
    // token that names no key.
    void Execute();

    QStringList FParams;
    // Number of positional parameters before the first key; the value of a
    // "list" or "l" key counts as one of them.
    int UnknowParams = 0;

private:
    struct Key {
        QString name;
        bool isSwitch = false;
    };

    const Key* findKey(const QString& name) const;
    // The longest leading part of token that is a known key, or nullptr.
    const Key* findLeadingKey(const QString& token, qsizetype* length) const;

    QList<Key> m_keys;
    QStringList m_args;
};

}  // namespace options
