#pragma once
// Accepts a file by its extension, from a list such as "pst;ost", with an
// event that may overrule the answer.

#include <QSet>
#include <QString>

#include <functional>

namespace foundation {

// (file name, in/out accept): called after the extension test; its answer is
// final.
using TCustomFilterEvent = std::function<void(const QString& fileName, bool& accept)>;

class TFileFilter {
public:
    explicit TFileFilter(const QString& ext = {});

    // An empty list or "*" accepts every extension. Parts are separated by
    // ";"; a dot is put in front of parts without one.
    QString Ext() const { return m_ext; }
    void setExt(const QString& ext);

    void setOnCustomFilter(TCustomFilterEvent event) { m_onCustomFilter = std::move(event); }

    // ext with its leading dot ("" for none), compared without regard to case.
    bool IsValidExt(const QString& ext) const;
    virtual bool IsValidFile(const QString& fileName) const;

    virtual ~TFileFilter() = default;

private:
    QString m_ext;
    QSet<QString> m_extensions;  // case-folded, each with its dot
    TCustomFilterEvent m_onCustomFilter;
};

// The extension of a file name, from the last dot of its name part, with the
// dot; empty when the name has no dot.
QString fileExtension(const QString& fileName);

}  // namespace foundation
