#pragma once
// This program's options: the generic options plus the source OST file, the
// opened file object and its background open. The inherited List holds the
// OST folders picked on the folders page, one entry per folder.
//
// The open runs on a worker thread and hands its file object back to the
// thread that owns the options (the GUI thread), where it is taken only if it
// belongs to the latest open: a result that arrives after a cancel or a change
// of name is discarded. Everything but the opener runs on the owning thread.

#include "engine/options/ost_opener.h"
#include "engine/ost/pst_file.h"
#include "options/custom_properties.h"

#include <QObject>
#include <QString>

#include <memory>

namespace engine {

// The name of the PST an OST converts into when no file name is given: the
// OST's own name with ".pst" for its extension ("mail.ost" -> "mail.pst").
QString PstNameFor(const QString& ostFileName);

class TTarvelProperties : public options::TCustomProperties {
    Q_OBJECT
public:
    // Opens through libpff unless another opener is given.
    explicit TTarvelProperties(QObject* parent = nullptr, std::shared_ptr<IOSTOpener> opener = nullptr);
    ~TTarvelProperties() override;

    bool CanStart() const override;

    TPSTFile* OST() const { return FOST.get(); }
    bool IsOSTLoaded() const { return FIsOSTLoaded; }
    const QString& OSTFileName() const { return FOSTFileName; }
    // A different name cancels a running open, drops the loaded file and the
    // picked folders; an empty Destination is filled in either way.
    void SetOSTFileName(const QString& value);

    // Starts the background open unless the file is loaded, being opened, or
    // no name is set. Returns at once.
    void LoadOST();
    // Asks a running open to stop, waits for it at most 1000 ms, and forgets
    // it; an open still running then is left to finish and its file dropped.
    void CancelLoadOST();
    // Starts the open when needed and processes events until it delivers.
    // True when the file is loaded; false when nothing could be started or
    // the wait ended by a cancel or a change of name.
    bool WaitForOST();

signals:
    // The open delivered (with or without a file object).
    void OSTLoaded();
    // A running open was given up.
    void OSTLoadAborted();

private:
    struct OpenTask;
    void deliver(quint64 generation, std::shared_ptr<TPSTFile> file);

    bool FIsOSTLoaded = false;
    std::shared_ptr<TPSTFile> FOST;
    std::shared_ptr<OpenTask> FOSTThread;
    QString FOSTFileName;
    std::shared_ptr<IOSTOpener> m_opener;
    // Counts the opens started; a delivery is taken only for the latest.
    quint64 m_generation = 0;
};

}  // namespace engine
