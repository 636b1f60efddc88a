/*
 * Sets the process-wide SIGPIPE action to ignore, replacing any earlier one.
 */
#include "platform/system/broken_pipe.h"

#include <csignal>

namespace sys {

void keepRunningWhenAReaderGoes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace sys
