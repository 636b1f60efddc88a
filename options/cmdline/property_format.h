#pragma once
// The value aliases of a command key: short words the user may write in place
// of a property value ("detail" for a log verbosity, "o" for overwrite). Each
// alias has a value, a long and a short name and a help text; the help pages
// list them in insertion order.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace options {

struct TPropertyRecord {
    QVariant Value;
    QString LongName;
    QString ShortName;
    QString Description;
};

class TPropertyFormat {
public:
    TPropertyFormat() = default;
    virtual ~TPropertyFormat() = default;
    TPropertyFormat(const TPropertyFormat&) = delete;
    TPropertyFormat& operator=(const TPropertyFormat&) = delete;

    // Aliases that `fill` adds the first time any of them is asked for (or
    // another is added): for a list that costs more to make than most runs
    // need, such as the interface languages.
    static std::unique_ptr<TPropertyFormat> FilledOnFirstUse(std::function<void(TPropertyFormat&)> fill);

    virtual void Add(const QVariant& value, const QString& longName, const QString& shortName,
                     const QString& description);
    // The value of the first alias named name (long or short name, ASCII
    // letters without regard to case); name itself as text when none is.
    virtual QVariant Convert(const QString& name) const;

    bool CanConvert(const QString& name) const;
    // The long or short name of the first alias with that value: texts compare
    // without regard to case, other values by equality. Empty when none.
    QString GetName(const QVariant& value, bool bLong) const;
    // Removes the first alias with that value.
    void Remove(const QVariant& value);

    int Count() const { return int(records().size()); }
    const TPropertyRecord& Get(int index) const { return *records().at(std::size_t(index)); }

    // Shown unfolded in the help.
    bool FVisible = false;

protected:
    const TPropertyRecord* find(const QString& name) const;
    // The aliases, filled first when they are filled on first use.
    const std::vector<std::unique_ptr<TPropertyRecord>>& records() const;

    std::vector<std::unique_ptr<TPropertyRecord>> FList;

private:
    mutable std::function<void(TPropertyFormat&)> m_fill;
};

}  // namespace options
