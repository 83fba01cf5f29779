/*
 * Turns the date text of a message into seconds since the start of 1970, taking the written time
 * as it stands, with no zone applied. ParseFtnDate splits the text into words, drops a leading
 * weekday, and checks each field before DaysFromCivil turns the date into a day count. Anything
 * malformed or out of range gives no date instead of a corrected one.
 */
#include "plugins/ftninfo/ftn_date.h"

#include <array>
#include <vector>

#include "platform/strings.h"

namespace korvina::ftn {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 7> kWeekdays = {"sun", "mon", "tue", "wed",
                                                       "thu", "fri", "sat"};

// The length limits also keep the sum small: callers allow at most four digits, so it cannot
// overflow. Signs and blanks are refused.
std::optional<int> Number(std::string_view s, size_t minDigits, size_t maxDigits) {
    if (s.size() < minDigits || s.size() > maxDigits)
        return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

template <size_t N>
std::optional<int> IndexOf(const std::array<std::string_view, N>& names, std::string_view s) {
    for (size_t i = 0; i < N; ++i)
        if (platform::EqualsNoCase(names[i], s))
            return static_cast<int>(i);
    return std::nullopt;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month is 1 to 12 and indexes the table unchecked, so callers validate it first.
int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

int64_t DaysFromCivil(int year, int month, int day) {
    // The days-from-civil algorithm for the proleptic Gregorian calendar.
    year -= month <= 2 ? 1 : 0;
    // Years start in March here, which puts the leap day last. For 1 January 1970 the year becomes
    // 1969, so era is 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::optional<uint32_t> ParseFtnDate(std::string_view text) {
    // The field may hold a NUL and leftover bytes behind it.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        const size_t start = pos;
        while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t')
            ++pos;
        if (pos > start)
            words.push_back(text.substr(start, pos - start));
    }
    // Only a three-letter weekday is dropped, and it is not checked against the date. A full name
    // stays and makes the word count wrong.
    if (!words.empty() && IndexOf(kWeekdays, words.front()))
        words.erase(words.begin());
    if (words.size() != 4)
        return std::nullopt;

    const auto day = Number(words[0], 1, 2);
    const auto month = IndexOf(kMonths, words[1]);
    auto year = Number(words[2], 2, 4);
    if (!day || !month || !year || words[2].size() == 3)
        return std::nullopt;
    // Two-digit years below 80 fall in this century: 24 is 2024, 79 is 2079, 80 is 1980.
    if (words[2].size() == 2)
        *year += *year < 80 ? 2000 : 1900;

    const std::string_view time = words[3];
    // Only the seconds start at 0, for the short hh:mm form. A time of neither shape leaves the
    // hour empty and is refused below.
    std::optional<int> hour, minute, second = 0;
    if (time.size() == 5 && time[2] == ':') {
        hour = Number(time.substr(0, 2), 2, 2);
        minute = Number(time.substr(3, 2), 2, 2);
    } else if (time.size() == 8 && time[2] == ':' && time[5] == ':') {
        hour = Number(time.substr(0, 2), 2, 2);
        minute = Number(time.substr(3, 2), 2, 2);
        second = Number(time.substr(6, 2), 2, 2);
    }
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const int m = *month + 1;
    // The year limits keep the result within 32 unsigned bits, which run out early in 2106.
    if (*year < 1970 || *year > 2105 || *day < 1 || *day > DaysIn(*year, m))
        return std::nullopt;
    const int64_t seconds =
        DaysFromCivil(*year, m, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
    return static_cast<uint32_t>(seconds);
}

}  // namespace korvina::ftn
