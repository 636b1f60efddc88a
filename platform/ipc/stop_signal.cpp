#include "platform/ipc/stop_signal.h"

#include "platform/ipc/socket_channel.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ipc {

TStopSignal::TStopSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_fd < 0)
        throw EChannelError(errno, std::string("cannot make a stop signal: ") + std::strerror(errno));
}

TStopSignal::~TStopSignal()
{
    ::close(m_fd);
}

void TStopSignal::set()
{
    // Never read back: the counter stays above zero, so the descriptor stays
    // readable for every later wait.
    const std::uint64_t one = 1;
    (void)!::write(m_fd, &one, sizeof one);
}

bool TStopSignal::isSet() const
{
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

}  // namespace ipc
