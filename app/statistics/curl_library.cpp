/*
 * Binds libcurl at run time, so the program can start on a system without it. The first call of
 * either public function runs load() once, and its outcome, good or bad, is kept for the rest of
 * the process. The function table is given out only when every function was found and the global
 * initialisation succeeded; otherwise the problem text tells why.
 */
#include "app/statistics/curl_library.h"

#include <dlfcn.h>

namespace app {

namespace {

// While complete is false the table may be partly filled, so CurlLibrary tests the flag before
// giving it out.
struct TLoaded {
    TCurlLibrary library{};
    bool complete = false;
    QString problem;
};

// Function is deduced from the table's member, which gives the untyped address from dlsym the
// right signature. Only the first missing name is put into problem; later ones leave it as it is.
template <typename Function>
bool resolve(void* handle, const char* name, Function& function, QString& problem)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function && problem.isEmpty())
        problem = QStringLiteral("libcurl has no function ") + QLatin1String(name);
    return function != nullptr;
}

TLoaded load()
{
    TLoaded loaded;
    // The soname the headers were built against (Debian's libcurl4).
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.problem = QStringLiteral("libcurl cannot be loaded: ") + QString::fromLocal8Bit(dlerror());
        return loaded;
    }
    TCurlLibrary& l = loaded.library;
    QString& p = loaded.problem;
    bool all = resolve(handle, "curl_global_init", l.global_init, p);
    // resolve stands to the left of && so that it runs even after an earlier failure. If curl_url
    // and curl_multi_poll were both missing, the lookups would go on to the end, the problem would
    // name curl_url, and all would stay false.
    all = resolve(handle, "curl_free", l.free, p) && all;
    all = resolve(handle, "curl_url", l.url, p) && all;
    all = resolve(handle, "curl_url_set", l.url_set, p) && all;
    all = resolve(handle, "curl_url_get", l.url_get, p) && all;
    all = resolve(handle, "curl_url_cleanup", l.url_cleanup, p) && all;
    all = resolve(handle, "curl_slist_append", l.slist_append, p) && all;
    all = resolve(handle, "curl_slist_free_all", l.slist_free_all, p) && all;
    all = resolve(handle, "curl_easy_init", l.easy_init, p) && all;
    all = resolve(handle, "curl_easy_setopt", l.easy_setopt, p) && all;
    all = resolve(handle, "curl_easy_cleanup", l.easy_cleanup, p) && all;
    all = resolve(handle, "curl_multi_init", l.multi_init, p) && all;
    all = resolve(handle, "curl_multi_add_handle", l.multi_add_handle, p) && all;
    all = resolve(handle, "curl_multi_remove_handle", l.multi_remove_handle, p) && all;
    all = resolve(handle, "curl_multi_perform", l.multi_perform, p) && all;
    all = resolve(handle, "curl_multi_poll", l.multi_poll, p) && all;
    all = resolve(handle, "curl_multi_wakeup", l.multi_wakeup, p) && all;
    all = resolve(handle, "curl_multi_info_read", l.multi_info_read, p) && all;
    all = resolve(handle, "curl_multi_cleanup", l.multi_cleanup, p) && all;
    if (!all)
        return loaded;  // kept open: a library once loaded stays for the process
    // Only the TLS back end is initialised; nothing is resolved or opened.
    if (l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.problem = QStringLiteral("libcurl could not be initialised");
        return loaded;
    }
    loaded.complete = true;
    return loaded;
}

const TLoaded& loaded()
{
    // The language runs this initialisation once even when several threads arrive together, so
    // curl_global_init is not repeated from here. A failed load is not tried again.
    static const TLoaded once = load();
    return once;
}

}  // namespace

const TCurlLibrary* CurlLibrary()
{
    // The pointer leads into the static result and stays valid until the process ends; callers
    // don't free it.
    return loaded().complete ? &loaded().library : nullptr;
}

QString CurlLibraryProblem()
{
    // Empty after a successful load.
    return loaded().problem;
}

}  // namespace app
