#pragma once
// A settings store held in memory for the options tests: keys in a tree,
// values in the order written, and a text dump of the whole tree (one line per
// value, "Key\Sub: name=value") to compare with the expected forms.

#include "options/options_ini.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

class MemoryIni : public IOptionsIni {
public:
    MemoryIni();
    ~MemoryIni() override;

    Bookmark GetBookmark() const override { return m_current; }
    void SetBookmark(Bookmark bookmark) override;
    bool OpenKey(const QString& path, bool create) override;
    void WriteString(const QString& name, const QString& value) override;
    QString ReadString(const QString& name) const override;

    QString Dump() const;
    // Loads lines in the form Dump gives.
    void Load(const QString& dump);

private:
    struct Key {
        QString name;
        Key* parent = nullptr;
        QList<QPair<QString, QString>> values;
        std::vector<std::unique_ptr<Key>> children;
    };
    static void dump(const Key& key, const QString& path, QString& out);

    std::unique_ptr<Key> m_root;
    const Key* m_current = nullptr;
};
