#pragma once
// The anonymous client id of the usage statistics: the SHA-1 of facts of the
// machine and its user, so that hits of one installation count as one
// client while nothing of the facts themselves leaves the machine. The
// client that sends it stays switched off unless an endpoint is set.

#include <QString>

#include <cstdint>

namespace app {

// The facts a client id can be made of, in the order they are joined.
enum class THardwarePartType : std::uint8_t {
    hptFirstVolumeSerial = 1,   // of the file system of "/": "XXXX-XXXX"
    hptLocalComputerName = 2,   // the host name
    hptLocalUserName = 4,       // the user's logon name
    hptBiosExtendedInfo = 8,    // a firmware date text; none can be read here
    hptWindowsProductKey = 16,  // the system's install id (/etc/machine-id)
};
// A set of THardwarePartType bits; empty means all parts.
using THardwareParts = std::uint8_t;

// The facts as read; each empty where it cannot be read.
struct TMachineFacts {
    QString volumeSerial;
    QString computerName;
    QString userName;
    QString biosInfo;
    QString productKey;

    static TMachineFacts OfThisMachine();
};

class THardwareID {
public:
    explicit THardwareID(THardwareParts parts = 0, TMachineFacts facts = TMachineFacts::OfThisMachine());
    // 40 lower-case hexadecimal characters; the SHA-1 of "computer" when
    // every part chosen is empty.
    QString Get() const;

private:
    THardwareParts FParts;
    TMachineFacts FFacts;
};

// The client id of this machine made of the parts.
QString GetHardwareID(THardwareParts parts);

// A volume serial as the id takes it: two groups of four upper-case
// hexadecimal digits joined by "-".
QString VolumeSerialText(std::uint32_t serial);

}  // namespace app
