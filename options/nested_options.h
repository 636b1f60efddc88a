#pragma once
// Option groups that an options object publishes as nested objects; each is
// saved under a sub-key named after its property.

#include <QObject>
#include <QString>

namespace options {

class TCustomProperties;

// What to do with the sources once they are converted.
class TProcessedFiles : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString SuccessFolder MEMBER FSuccessFolder)
    Q_PROPERTY(QString ErrorFolder MEMBER FErrorFolder)
    Q_PROPERTY(bool DeleteOriginals MEMBER FDeleteOriginals)
public:
    using QObject::QObject;
    QString FSuccessFolder;
    bool FDeleteOriginals = false;
    QString FErrorFolder;
};

class TIndexFileProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName MEMBER FFileName)
public:
    using QObject::QObject;
    bool IsIndex() const { return !FFileName.isEmpty(); }
    QString FFileName;
};

// Base of per-format option groups a converter may publish.
class TCustomFormatProperties : public QObject {
    Q_OBJECT
public:
    explicit TCustomFormatProperties(TCustomProperties* owner);
    virtual bool ShowWizardPage(const QString& page, TCustomProperties* properties);
    // Copies the published values of another group by name.
    virtual void Assign(const TCustomFormatProperties& other);
    TCustomProperties* Owner() const { return FOwner; }

private:
    TCustomProperties* FOwner;
};

}  // namespace options
