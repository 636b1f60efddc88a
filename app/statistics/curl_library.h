#pragma once
// The system's libcurl, opened the first time the statistics client needs
// it. Most runs never send a hit (the endpoint is empty by default), and
// loading libcurl with its TLS, LDAP and SSH libraries at start-up cost
// every run, the command line's included, a third of its start-up.

#include <curl/curl.h>

#include <QString>

namespace app {

struct TCurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_free) free;
    decltype(&curl_url) url;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_cleanup) url_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_cleanup) multi_cleanup;
};

// The library with its TLS back end initialised, or null when it cannot be
// opened (then CurlLibraryProblem says why). Opened once per process, on
// any thread.
const TCurlLibrary* CurlLibrary();
QString CurlLibraryProblem();

}  // namespace app
