#pragma once
// Walking folders and file lists, reporting every file and folder found to a
// client that decides whether to descend into a folder.

#include "foundation/enumeration/file_filter.h"

#include <QFileInfo>
#include <QFlags>
#include <QString>
#include <QStringList>

#include <functional>

namespace foundation {

enum class TFileEnumFlagType : unsigned {
    feResolveShortcuts = 1,
    feProcessZip = 2,
    feZipAsFolders = 4,
};
Q_DECLARE_FLAGS(TFileEnumFlags, TFileEnumFlagType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFileEnumFlags)

// (folder, in/out cancel): called before a folder is read.
using TLoadProgressEvent = std::function<void(const QString& folder, bool& cancel)>;
// (path, in/out accept): called for every candidate file.
using TFilterItemEvent = std::function<void(const QString& path, bool& accept)>;

class IFileEnum;

class IFileEnumClient {
public:
    virtual ~IFileEnumClient() = default;
    virtual void AddFile(IFileEnum& enumerator, const QString& fileName) = 0;
    // folder ends in "/". To descend, call enumerator.EnumFiles(folder).
    virtual void AddFolder(IFileEnum& enumerator, const QString& folder) = 0;
};

class IFileEnum {
public:
    virtual ~IFileEnum() = default;

    virtual TLoadProgressEvent GetOnProgress() const = 0;
    virtual void SetOnProgress(TLoadProgressEvent event) = 0;
    // The filter is borrowed: it must outlive the walks that use it.
    virtual const TFileFilter* GetFilter() const = 0;
    virtual void SetFilter(const TFileFilter* filter) = 0;
    virtual TFilterItemEvent GetOnFilterItem() const = 0;
    virtual void SetOnFilterItem(TFilterItemEvent event) = 0;
    virtual IFileEnumClient& GetClient() const = 0;
    virtual TFileEnumFlags GetFlags() const = 0;
    virtual void SetFlags(TFileEnumFlags flags) = 0;

    // Reads one folder (ending in "/"); each folder is read once per
    // enumerator, however it is reached (links, shortcuts).
    virtual void EnumFiles(const QString& folder) = 0;
    // Takes each entry of a list of files and folders in order.
    virtual void EnumFiles(const QStringList& files) = 0;

    // Stops the loop at hand after the entry being reported.
    virtual void Abort() = 0;
    // The entry being reported; null outside the client's calls.
    virtual const QFileInfo* CurrentSearchRec() const = 0;
    // Nesting depth of folder reads less one, never below 0.
    virtual int CurrentRecurseLevel() const = 0;
    virtual QString CurrentFolder() const = 0;
    // A progress event asked to cancel.
    virtual bool Canceled() const = 0;
};

}  // namespace foundation
