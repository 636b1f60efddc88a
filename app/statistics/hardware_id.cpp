#include "app/statistics/hardware_id.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <utility>

namespace app {

namespace {

bool has(THardwareParts parts, THardwarePartType part)
{
    return (parts & static_cast<THardwareParts>(part)) != 0;
}

QString logonName()
{
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString installId()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(64)).trimmed();
}

}  // namespace

QString VolumeSerialText(std::uint32_t serial)
{
    return QStringLiteral("%1-%2")
        .arg(serial >> 16, 4, 16, QLatin1Char('0'))
        .arg(serial & 0xFFFF, 4, 16, QLatin1Char('0'))
        .toUpper();
}

TMachineFacts TMachineFacts::OfThisMachine()
{
    TMachineFacts facts;
    struct statvfs root {};
    if (statvfs("/", &root) == 0)
        facts.volumeSerial = VolumeSerialText(static_cast<std::uint32_t>(root.f_fsid));
    facts.computerName = QSysInfo::machineHostName();
    facts.userName = logonName();
    facts.productKey = installId();
    return facts;
}

THardwareID::THardwareID(THardwareParts parts, TMachineFacts facts) : FParts(parts), FFacts(std::move(facts)) {}

QString THardwareID::Get() const
{
    const THardwareParts parts = FParts != 0 ? FParts : 0x1F;
    QByteArray text;
    // The facts are 8-bit text: UTF-8 here.
    const std::pair<THardwarePartType, const QString*> order[] = {
        {THardwarePartType::hptFirstVolumeSerial, &FFacts.volumeSerial},
        {THardwarePartType::hptLocalComputerName, &FFacts.computerName},
        {THardwarePartType::hptLocalUserName, &FFacts.userName},
        {THardwarePartType::hptBiosExtendedInfo, &FFacts.biosInfo},
        {THardwarePartType::hptWindowsProductKey, &FFacts.productKey},
    };
    for (const auto& [part, value] : order)
        if (has(parts, part))
            text += value->toUtf8();
    if (text.isEmpty())
        text = QByteArrayLiteral("computer");
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}

QString GetHardwareID(THardwareParts parts)
{
    return THardwareID(parts).Get();
}

}  // namespace app
