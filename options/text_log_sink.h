#pragma once
// What the options object needs of its text log: entries by kind, raw lines
// with a counted summary, and the file settings. The program's text log is
// plugged in through SetTextLogFactory; tests plug in a recording log.

#include "options/log_kinds.h"

#include <QString>

#include <functional>
#include <memory>

class ITextLogSink {
public:
    virtual ~ITextLogSink() = default;
    virtual void Add(TLogInfo info, const QString& fileName, const QString& msg) = 0;
    virtual void AddRaw(const QString& line) = 0;
    virtual void IncSummary(TLogInfo info) = 0;
    virtual QString Filename() const = 0;
    // Opens the file in the current mode; throws on failure.
    virtual void SetFilename(const QString& fileName) = 0;
    virtual TLogMode Mode() const = 0;
    virtual void SetMode(TLogMode mode) = 0;
    virtual TLogVerbosity Verbosity() const = 0;
    virtual void SetVerbosity(TLogVerbosity verbosity) = 0;
};

using TextLogFactory = std::function<std::unique_ptr<ITextLogSink>()>;

// The factory every options object creates its log with; set once at start-up
// (before any options object makes a log). Without one, logs are made by
// a log that keeps their settings and write nothing.
void SetTextLogFactory(TextLogFactory factory);
std::unique_ptr<ITextLogSink> CreateTextLog();
