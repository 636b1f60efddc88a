/*
 * Checks the MAPI bitness from the environment when a session is built, then hands out stores that
 * the caller owns and that keep no link to the session.
 */
#include "platform/rdo/session.h"

#include "platform/rdo/ole_error.h"

namespace rdo {

Session::Session(int programBits)
{
    const QByteArray bits = qgetenv("TARVEL_MAPI_BITS");
    if (bits.isEmpty())
        return;
    bool ok = false;
    const int mapiBits = bits.toInt(&ok);
    // Zero is tested first, as it would also fail the comparison below and be reported as a wrong
    // bitness.
    if (ok && mapiBits == 0)
        throw EOleSysError(QStringLiteral("MAPI is not installed"), MAPI_E_NOT_FOUND);
    if (ok && mapiBits != programBits)
        throw EOleSysError(
            QStringLiteral("IClassFactory.CreateInstance returned CO_E_WRONGOSFORAPP.\r\n"
                           "Make sure the bitness of your application and the MAPI system/Outlook match"),
            CO_E_WRONGOSFORAPP);
}

std::unique_ptr<PstStore> Session::logonPstStore(const QString& path)
{
    return std::make_unique<PstStore>(path);
}

}  // namespace rdo
