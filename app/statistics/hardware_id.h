#pragma once
// The anonymous client id of the usage statistics.
//
// The id is deliberately made from no fact of the machine or its user: no
// volume serial, computer name, user name, firmware text or product key is
// read. Every installation therefore sends the same id, the SHA-1 of the
// fallback text "computer"; the statistics count hits, not people.

#include <QString>

namespace app {

class THardwareID {
public:
    // 40 lower-case hexadecimal characters.
    QString Get() const;
};

}  // namespace app
