// Broken-down UTC times and seconds since 1970, computed arithmetically
// (days from the civil date), never through the time zone: the process
// environment is not touched.
//
// utcSeconds is the library's timegm, exported under that name; since it
// stands in for the C library's timegm in the whole process, it gives the C
// library's results for every input: out-of-range fields are normalised as mktime
// does and written back with tm_wday, tm_yday and tm_isdst = 0 (by the C
// library's own gmtime_r, so tm_gmtoff and tm_zone are its own too); a
// result whose year does not fit tm_year gives -1 with errno EOVERFLOW and
// leaves the fields as they were, tm_isdst set to 0. Like the C library, it
// first finds the time with the seconds field held to 0...59 and only then
// adds what lies outside, so that intermediate time must exist too.
#pragma once

#include <ctime>

namespace System::Time::Private {

long long utcSeconds(std::tm& fields);

} // namespace System::Time::Private
