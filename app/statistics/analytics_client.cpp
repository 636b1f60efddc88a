#include "app/statistics/analytics_client.h"

namespace app {

TAnalytics& AnalyticsClient()
{
    // Created off; nothing in the program switches it on.
    static TAnalytics client(QStringLiteral("TarvelConverter"));
    return client;
}

}  // namespace app
