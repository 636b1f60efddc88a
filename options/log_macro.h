#pragma once
// Named values for the success-line template of the text log, set by the
// converter before it logs a success ("convert date", "file index", "source",
// "destination"). Names are case-sensitive.

#include <QHash>
#include <QString>
#include <QVariant>

namespace options {

class TLogMacro {
public:
    void Add(const QString& macro, const QVariant& value) { m_values.insert(macro, value); }
    // An invalid QVariant for an unknown name.
    QVariant Get(const QString& macro) const { return m_values.value(macro); }

private:
    QHash<QString, QVariant> m_values;
};

}  // namespace options
