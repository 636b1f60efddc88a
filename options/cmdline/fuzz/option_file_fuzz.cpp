// An option file of any bytes merged into the keys of a command line: it is
// read or refused with EFOpenError, the keys given first win, each name comes
// once, and the "optionfile" key itself is gone.

#include "options/cmdline/command_keys.h"
#include "options/cmdline/option_file.h"

#include "foundation/core/error.h"
#include "testing/fuzz/fuzz_input.h"

#include <QSet>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz_support::InputFile file(data, size);
    const QString name = QString::fromStdString(file.path());
    const QStringList given = {QStringLiteral("optionfile=") + name, QStringLiteral("log=/given.log")};
    QStringList entries = given;
    try {
        options::MergeOptionFile(name, entries);
    } catch (const foundation::EFOpenError&) {
        if (entries != given) {
            std::fprintf(stderr, "a refused option file changed the keys\n");
            std::abort();
        }
        return 0;
    }
    QSet<QString> names;
    for (const QString& entry : entries) {
        const QString key = options::EntryName(entry).toCaseFolded();
        if (key == QStringLiteral("optionfile") || names.contains(key)) {
            std::fprintf(stderr, "key %s is left or twice after the merge\n", qPrintable(key));
            std::abort();
        }
        names.insert(key);
    }
    if (!entries.contains(QStringLiteral("log=/given.log"))) {
        std::fprintf(stderr, "the option file overrode a key given before it\n");
        std::abort();
    }
    return 0;
}
