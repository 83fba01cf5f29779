// The system clock, behind a seam that tests can set.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace korvina::platform {

// Calendar fields in UTC, as the platform's GetSystemTime gives them.
struct SystemTime {
    int year;
    int month;      // 1..12
    int dayOfWeek;  // 0 = Sunday
    int day;        // 1..31
    int hour;
    int minute;
    int second;
    int milliseconds;
};

SystemTime GetSystemTime();
// Seconds since 1970-01-01 00:00:00 UTC.
int64_t SecondsSince1970();

// Replaces the real-time clock (clock_gettime(CLOCK_REALTIME)) for every user
// of this layer; an empty function restores the real clock.
void SetClockForTesting(std::function<timespec()> clock);

}  // namespace korvina::platform
