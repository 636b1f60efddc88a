#include "app/statistics/hardware_id.h"

#include <QCryptographicHash>

namespace app {

QString THardwareID::Get() const
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayLiteral("computer"), QCryptographicHash::Sha1).toHex());
}

}  // namespace app
