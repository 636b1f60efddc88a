#pragma once
// Accepts a name by include and exclude masks such as "*.pst;*.ost", where
// "*" stands for any run of characters and "?" for one character. Names are
// compared without regard to case.

#include <QRegularExpression>
#include <QString>

#include <optional>

namespace foundation {

class TRegExFileFilter {
public:
    // A mask that is blank, "*" or "*.*" gives no expression: no include
    // expression accepts every name, no exclude expression excludes nothing.
    TRegExFileFilter(const QString& filter, const QString& exclude);

    // fileName is a bare file name, matched as a whole.
    bool IsValidFile(const QString& fileName) const;

    // The expression a mask compiles to; none for a mask that takes all.
    static std::optional<QRegularExpression> maskExpression(const QString& mask);

private:
    std::optional<QRegularExpression> m_filter;
    std::optional<QRegularExpression> m_exclude;
};

}  // namespace foundation
