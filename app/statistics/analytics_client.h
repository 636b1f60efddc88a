#pragma once
// The program-wide statistics client: made on first use for the product id,
// switched off, and stopped when the process ends. The wizard hands it a
// page view whenever a page is entered; while it is off that does nothing.

#include "app/statistics/analytics.h"

namespace app {

TAnalytics& AnalyticsClient();

}  // namespace app
