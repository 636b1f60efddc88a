#include "engine/options/tarvel_properties.h"

#include "engine/ost/pst_folder.h"
#include "foundation/files/path_text.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace engine {

using options::TCustomProperties;

// One background open. The worker keeps the task alive through its own
// reference, so a task given up by CancelLoadOST can finish on its own.
struct TTarvelProperties::OpenTask {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> cancel{false};
    // Who receives the result; cleared (under the mutex) when the options give
    // the task up, so that the worker never posts to a destroyed object.
    TTarvelProperties* receiver = nullptr;
    std::thread thread;
};

namespace {

constexpr std::chrono::milliseconds kCancelWait(1000);

}  // namespace

TTarvelProperties::TTarvelProperties(QObject* parent, std::shared_ptr<IOSTOpener> opener)
    : TCustomProperties(parent), m_opener(opener ? std::move(opener) : std::make_shared<TPSTFileOpener>())
{
}

QString PstNameFor(const QString& ostFileName)
{
    // The name after the last "/": "\" is a character of a Linux file name.
    return foundation::ChangeFileExt(QFileInfo(ostFileName).fileName(), QStringLiteral(".pst"));
}

TTarvelProperties::~TTarvelProperties()
{
    CancelLoadOST();
}

bool TTarvelProperties::CanStart() const
{
    if (!TCustomProperties::CanStart() || Destination().trimmed().isEmpty())
        return false;
    // A load that delivered no file object counts as a store without root.
    return !(FIsOSTLoaded && (!FOST || !FOST->Root()));
}

void TTarvelProperties::SetOSTFileName(const QString& value)
{
    // Paths compare case-sensitively: two names that differ in case are two files.
    if (value != FOSTFileName) {
        CancelLoadOST();
        FOSTFileName = value;
        FIsOSTLoaded = false;
        FOST.reset();
        List().Clear();
    }
    if (Destination().isEmpty()) {
        SetDestination(foundation::AddTrailingDelimiter(GetDefaultFolder()) + PstNameFor(value));
    }
}

void TTarvelProperties::LoadOST()
{
    if (FIsOSTLoaded || FOSTFileName.isEmpty() || FOSTThread)
        return;
    FOST.reset();
    auto task = std::make_shared<OpenTask>();
    task->receiver = this;
    const quint64 generation = ++m_generation;
    task->thread = std::thread([task, opener = m_opener, name = FOSTFileName, generation] {
        std::shared_ptr<TPSTFile> file;
        try {
            file = opener->Open(name, task->cancel);
        } catch (...) {
            // Delivered without a file object, so that the waiting side ends.
            file.reset();
        }
        std::lock_guard<std::mutex> lock(task->mutex);
        task->done = true;
        if (task->receiver && !task->cancel) {
            TTarvelProperties* receiver = task->receiver;
            // Queued to the options' thread; dropped by Qt if the options are
            // destroyed before it runs.
            QMetaObject::invokeMethod(
                receiver, [receiver, generation, file] { receiver->deliver(generation, file); }, Qt::QueuedConnection);
        }
        task->finished.notify_all();
    });
    FOSTThread = std::move(task);
}

void TTarvelProperties::deliver(quint64 generation, std::shared_ptr<TPSTFile> file)
{
    if (generation != m_generation || !FOSTThread || FIsOSTLoaded)
        return;
    FOST = std::move(file);
    FIsOSTLoaded = true;
    emit OSTLoaded();
}

void TTarvelProperties::CancelLoadOST()
{
    if (!FOSTThread)
        return;
    std::shared_ptr<OpenTask> task = std::move(FOSTThread);
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(task->mutex);
        task->receiver = nullptr;
        task->cancel = true;
        finished = task->finished.wait_for(lock, kCancelWait, [&] { return task->done; });
    }
    if (finished)
        task->thread.join();
    else
        task->thread.detach();
    // A result already queued belongs to this generation and is now stale.
    ++m_generation;
    if (!FIsOSTLoaded)
        emit OSTLoadAborted();
}

bool TTarvelProperties::WaitForOST()
{
    LoadOST();
    if (FIsOSTLoaded || !FOSTThread)
        return FIsOSTLoaded;
    QEventLoop loop;
    connect(this, &TTarvelProperties::OSTLoaded, &loop, &QEventLoop::quit);
    connect(this, &TTarvelProperties::OSTLoadAborted, &loop, &QEventLoop::quit);
    loop.exec();
    return FIsOSTLoaded;
}

}  // namespace engine
