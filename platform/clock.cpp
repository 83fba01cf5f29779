/*
 * Both readers of the time draw on one replaceable source, so a clock set through
 * SetClockForTesting moves the calendar fields and the seconds count alike.
 */
#include "platform/clock.h"

namespace korvina::platform {

namespace {
std::function<timespec()>& Source() {
    static std::function<timespec()> source;
    return source;
}

timespec Now() {
    if (Source())
        return Source()();
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}
}  // namespace

void SetClockForTesting(std::function<timespec()> clock) {
    Source() = std::move(clock);
}

SystemTime GetSystemTime() {
    const timespec ts = Now();
    tm fields{};
    const time_t seconds = ts.tv_sec;
    ::gmtime_r(&seconds, &fields);
    SystemTime st;
    // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes 2024, month
    // 1.
    st.year = fields.tm_year + 1900;
    st.month = fields.tm_mon + 1;
    st.dayOfWeek = fields.tm_wday;
    st.day = fields.tm_mday;
    st.hour = fields.tm_hour;
    st.minute = fields.tm_min;
    st.second = fields.tm_sec;
    // Truncates, so 999999999 ns gives 999.
    st.milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
    return st;
}

int64_t SecondsSince1970() {
    return static_cast<int64_t>(Now().tv_sec);
}

}  // namespace korvina::platform
