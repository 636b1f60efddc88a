// libcurl is mapped into the program only once the statistics client needs
// it: a run that sends nothing (the endpoint is empty by default, and every
// command-line run) does not pay for loading it and its TLS libraries.

#include "app/statistics/curl_library.h"
#include "app/statistics/statistics_endpoint.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

bool curlMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
    return maps.readAll().contains("/libcurl");
}

}  // namespace

TEST(CurlLibrary, IsMappedOnlyOnceTheClientNeedsIt)
{
    ASSERT_FALSE(curlMapped()) << "libcurl was loaded with the program";
    // No endpoint: nothing to check with libcurl.
    EXPECT_FALSE(app::StatisticsEndpointProblem(QString()).isEmpty());
    EXPECT_FALSE(curlMapped());

    EXPECT_EQ(app::StatisticsEndpointProblem(QStringLiteral("https://127.0.0.1/collect")), QString());
    ASSERT_NE(app::CurlLibrary(), nullptr) << app::CurlLibraryProblem().toStdString();
    EXPECT_TRUE(curlMapped());
    EXPECT_EQ(app::CurlLibraryProblem(), QString());
    // What libcurl's parser refuses is still refused.
    EXPECT_FALSE(app::StatisticsEndpointProblem(QStringLiteral("https://user:secret@example.com/c")).isEmpty());
}
