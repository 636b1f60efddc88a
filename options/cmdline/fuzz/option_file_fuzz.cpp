// An option file of any bytes merged into the keys of a command line: it is
// read or refused with EFOpenError (a refused one changes nothing), the keys
// given first win, and the "optionfile" key itself is gone.

#include "options/cmdline/command_keys.h"
#include "options/cmdline/option_file.h"

#include "foundation/core/error.h"
#include "testing/fuzz/fuzz_input.h"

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
    for (const QString& entry : entries) {
        if (options::EntryName(entry).compare(u"optionfile", Qt::CaseInsensitive) == 0) {
            std::fprintf(stderr, "an optionfile key is left after the merge\n");
            std::abort();
        }
    }
    if (!entries.contains(QStringLiteral("log=/given.log"))) {
        std::fprintf(stderr, "the option file overrode a key given before it\n");
        std::abort();
    }
    return 0;
}
