#pragma once
// The log mode and verbosity as the options publish them: enumerations with
// names ("lmAppend", "lvDetail"), so that settings and command keys set them
// by name. Same values, in the same order, as the text log's own.

#include "foundation/log/text_log.h"

#include <QObject>

namespace options {

class TLogKinds {
    Q_GADGET
public:
    enum TLogMode { lmOverwrite, lmAppend };
    Q_ENUM(TLogMode)
    enum TLogVerbosity { lvError, lvDetail };
    Q_ENUM(TLogVerbosity)

    static foundation::TLogMode toLog(TLogMode m) { return static_cast<foundation::TLogMode>(m); }
    static foundation::TLogVerbosity toLog(TLogVerbosity v) { return static_cast<foundation::TLogVerbosity>(v); }
    static TLogMode fromLog(foundation::TLogMode m) { return static_cast<TLogMode>(m); }
    static TLogVerbosity fromLog(foundation::TLogVerbosity v) { return static_cast<TLogVerbosity>(v); }
};

using TLogInfo = foundation::TLogInfo;

}  // namespace options
