/*
 * Keeps two process-wide tables, name to number and number to dispose routine; the links of a
 * chain refer to names by number alone. Replaced or freed data goes through DisposeInfo, which
 * finds the routine by number. Numbers follow insertion order, so a name must never be removed
 * from its table.
 */
#include "foundation/containers/custom_info.h"

#include "foundation/containers/generic_hash.h"

namespace foundation {

namespace {

// The name registry: position n-1 holds the name of number n.
THash<QString, int>& infoNames()
{
    static THash<QString, int> names;
    return names;
}

THash<std::int32_t, TDisposeInfoRef>& disposeProcs()
{
    static THash<std::int32_t, TDisposeInfoRef> procs;
    return procs;
}

}  // namespace

int CustomInfoNameNumber(const QString& name)
{
    if (name.isEmpty())
        return 0;
    THash<QString, int>& names = infoNames();
    int number = 0;
    if (!names.Get(name, number)) {
        // Counted before the insertion: with two names present the new one gets 3 and lands at
        // position 2, where CustomInfoName(3) looks.
        number = static_cast<int>(names.Count()) + 1;
        names.Add(name, number);
    }
    return number;
}

QString CustomInfoName(int number)
{
    const THash<QString, int>& names = infoNames();
    if (number < 1 || number > names.Count())
        return {};
    // Gives the spelling registered first, whatever case later callers used.
    return names.GetKey(number - 1);
}

PCustomInfo NewCustomInfo(const QString& name, void* data)
{
    return new TCustomInfo{CustomInfoNameNumber(name), data, nullptr};
}

void SetCustomInfoData(PCustomInfo chain, const QString& name, void* data)
{
    const int number = CustomInfoNameNumber(name);
    if (chain->FName == 0)
        chain->FName = number;
    PCustomInfo link = chain;
    for (;;) {
        if (link->FName == number) {
            // Setting the same pointer again must not dispose it, or the link would keep released
            // data.
            if (link->FData != data)
                TCustomInfoDispose::DisposeInfo(number, link->FData);
            link->FData = data;
            return;
        }
        if (!link->FNext)
            break;
        link = link->FNext;
    }
    link->FNext = new TCustomInfo{number, data, nullptr};
}

void* GetCustomInfoData(PCustomInfo chain, const QString& name)
{
    const int number = CustomInfoNameNumber(name);
    for (PCustomInfo link = chain; link; link = link->FNext) {
        if (link->FName == number)
            return link->FData;
    }
    return nullptr;
}

void FreeCustomInfo(PCustomInfo chain)
{
    if (!chain)
        return;
    TCustomInfoDispose::DisposeInfo(chain->FName, chain->FData);
    // The first link outlives this call; with its data and next link cleared, a second call
    // releases nothing twice.
    chain->FData = nullptr;
    PCustomInfo link = chain->FNext;
    chain->FNext = nullptr;
    while (link) {
        PCustomInfo next = link->FNext;
        TCustomInfoDispose::DisposeInfo(link->FName, link->FData);
        delete link;
        link = next;
    }
}

void RegisterCustomInfoDispose(const QString& name, TDisposeInfoRef proc)
{
    disposeProcs().Put(CustomInfoNameNumber(name), std::move(proc));
}

void TCustomInfoDispose::DisposeInfo(int name, void* data)
{
    if (!data)
        return;
    // A copy, so a routine that registers a replacement for itself does not destroy the function
    // being run.
    const TDisposeInfoRef proc = disposeProcs().Get(name);
    if (proc)
        proc(CustomInfoName(name), data);
}

}  // namespace foundation
