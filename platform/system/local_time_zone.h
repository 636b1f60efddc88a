#pragma once
// The local time zone, read once for the run.

namespace sys {

// With TZ unset, the C library looks at /etc/localtime again (a stat of the
// file) on every conversion to local time, and the converter makes several
// for every mail it converts: some 15% of a large conversion. Naming the same
// file in TZ, when TZ is unset, keeps the zone the C library read first. The
// zone is the same either way; a change of the machine's zone during the run
// is not seen until the next run. Call at the start of main, before any
// thread starts; child processes inherit the setting.
void keepLocalTimeZoneForTheRun();

}  // namespace sys
