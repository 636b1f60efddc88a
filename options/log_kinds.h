#pragma once
// The kinds, modes and verbosities of the text log, published as enumerations
// so that options properties of these types are saved and set by name.

#include <QObject>

class TLogKinds {
    Q_GADGET
public:
    enum TLogInfo { liError, liMessage, liSuccess, liWarning, liDebug };
    Q_ENUM(TLogInfo)
    enum TLogMode { lmOverwrite, lmAppend };
    Q_ENUM(TLogMode)
    enum TLogVerbosity { lvError, lvDetail };
    Q_ENUM(TLogVerbosity)
};

using TLogInfo = TLogKinds::TLogInfo;
using TLogMode = TLogKinds::TLogMode;
using TLogVerbosity = TLogKinds::TLogVerbosity;
