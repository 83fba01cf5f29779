// Dates as FidoNet software writes them into the 20-byte date field of a
// stored message (and of a packed message).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvina::ftn {

// Seconds since 1970 of the calendar fields, taken as UTC (no time zone is
// applied: the field says nothing about one). Accepted:
//   "01 Jan 99  12:34:56"      the standard form (two blanks before the time)
//   "Mon  1 Jan 99 12:34"      the weekday form, without seconds
// and the variants real tossers write: one blank or several anywhere, a
// four-digit year, a one-digit day, no seconds, month names in any case, a
// trailing NUL or blanks. Two-digit years below 80 are 20xx. Anything that
// does not give a real calendar date and time (31 Feb, 25:00, a year before
// 1970 or after 2105, junk) is nullopt, never a guess.
std::optional<uint32_t> ParseFtnDate(std::string_view text);

// Seconds since 1970 of a UTC calendar date; the inverse of gmtime's fields.
int64_t DaysFromCivil(int year, int month, int day);

}  // namespace korvina::ftn
