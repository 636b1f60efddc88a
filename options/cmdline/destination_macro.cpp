/*
 * Replaces the date and time macros of a command line with text for one moment. The template
 * splits the text at the macro signs, the loop gives each macro its value, and the template joins
 * the parts again.
 */
#include "options/cmdline/destination_macro.h"

#include "foundation/files/file_name_validation.h"
#include "foundation/template/date_time_format.h"
#include "foundation/template/template.h"

namespace options {

QString ProcessDestinationMacro(const QString& cmd)
{
    // The clock is read once, so a date and a time in the same text cannot fall on different sides
    // of midnight.
    return ProcessDestinationMacro(cmd, QDateTime::currentDateTime());
}

QString ProcessDestinationMacro(const QString& cmd, const QDateTime& now)
{
    foundation::TTemplate tmpl(cmd, {}, QStringLiteral("<>:"));
    for (foundation::TMacro& macro : tmpl) {
        QString value;
        if (macro.IsName(QStringLiteral("date")))
            value = foundation::FormatDateTimePattern(
                macro.Format.isEmpty() ? QStringLiteral("yyyymmdd") : macro.Format, now);
        else if (macro.IsName(QStringLiteral("time")))
            value = foundation::FormatDateTimePattern(macro.Format.isEmpty() ? QStringLiteral("hhnnss") : macro.Format,
                                                      now);
        // Just the macro's value is cleaned, not the joined text, because cleaning the whole would
        // also hit the folder separators of the path around it.
        macro.Value = foundation::ValidateFileName(value, foundation::vfLimitLength);
    }
    return tmpl.Value();
}

}  // namespace options
