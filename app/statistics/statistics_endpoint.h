#pragma once
// Which addresses the usage statistics may post to: HTTPS to any host, plain
// HTTP only to 127.0.0.1 (a local receiver, as in tests). The address is read
// with libcurl's own URL parser, so what is checked is what libcurl connects
// to.

#include <QString>

namespace app {

// Empty when the endpoint may be used, else why not.
QString StatisticsEndpointProblem(const QString& endpoint);

}  // namespace app
