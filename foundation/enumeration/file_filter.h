#pragma once
// Accepts a file by its extension, from a list such as "pst;ost", with an
// event that may overrule the answer.

#include <QString>

#include <functional>
#include <memory>

namespace foundation {

class TWideStringHash;

// (file name, in/out accept): called after the extension test; its answer is
// final.
using TCustomFilterEvent = std::function<void(const QString& fileName, bool& accept)>;

class TFileFilter {
public:
    explicit TFileFilter(const QString& ext = {});
    virtual ~TFileFilter();
    TFileFilter(const TFileFilter&) = delete;
    TFileFilter& operator=(const TFileFilter&) = delete;

    // An empty list or "*" accepts every extension. Parts are separated by
    // ";"; a dot is put in front of parts without one.
    QString Ext() const { return m_ext; }
    void setExt(const QString& ext);

    void setOnCustomFilter(TCustomFilterEvent event) { m_onCustomFilter = std::move(event); }

    // ext with its leading dot ("" for none), compared without regard to case.
    bool IsValidExt(const QString& ext) const;
    virtual bool IsValidFile(const QString& fileName) const;

private:
    QString m_ext;
    std::unique_ptr<TWideStringHash> m_extensions;  // each with its dot
    TCustomFilterEvent m_onCustomFilter;
};

}  // namespace foundation
