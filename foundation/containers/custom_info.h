#pragma once
// Named custom information: a chain of (name, data) links that any record
// can carry, e.g. the per-entry data of the input file list.
//
// Names are registered once per process and map to numbers: the first name
// gets 1, the next 2 and so on; the empty name is 0; a number is never
// reused. Looking a name up registers it, so even reading information under a
// new name gives that name a number. Names compare without regard to case.
//
// Data is an untyped pointer. A name may have a dispose routine
// (RegisterCustomInfoDispose); disposing data of such a name calls the
// routine, which releases the data entirely (its contents and its memory,
// e.g. `delete static_cast<TFolderPath*>(data)`). Data of a name without a
// routine is left alone: it belongs to someone else.
//
// All of this runs on one thread (the window's); register routines at start-up.

#include <QString>

#include <functional>

namespace foundation {

struct TCustomInfo {
    int FName = 0;  // number of the name; 0 = none yet
    void* FData = nullptr;
    TCustomInfo* FNext = nullptr;  // owned by the chain
};
using PCustomInfo = TCustomInfo*;

using TDisposeInfoRef = std::function<void(const QString& name, void* data)>;

// The number of a name, registering it when new; 0 for the empty name.
int CustomInfoNameNumber(const QString& name);
// The name of a number; empty for 0 or an unknown number.
QString CustomInfoName(int number);

// A new link (delete it with `delete` after FreeCustomInfo).
PCustomInfo NewCustomInfo(const QString& name, void* data);
// Sets the data of `name` in the chain: a first link without a name takes
// it; a link of that name has its old data disposed and takes the new data;
// otherwise a link is appended. `chain` must not be null.
void SetCustomInfoData(PCustomInfo chain, const QString& name, void* data);
// The data of the first link of that name, nullptr when there is none (or
// the chain is null).
void* GetCustomInfoData(PCustomInfo chain, const QString& name);
// Disposes the data of every link and deletes every link after the first;
// the first link stays the owner's to delete. Null does nothing.
void FreeCustomInfo(PCustomInfo chain);

// Registers the dispose routine of a name (a second registration replaces
// the first).
void RegisterCustomInfoDispose(const QString& name, TDisposeInfoRef proc);

class TCustomInfoDispose {
public:
    // Disposes one data block of the name's number (see above); nothing for
    // null data.
    static void DisposeInfo(int name, void* data);
};

}  // namespace foundation
