// "Next unread": the first message after the highest one read in this area
// (wherever the reader stands in it), and
// when the area has none left, the first unread message of the next area
// that has any, in the order of the host's area list (going round to the
// areas before the current one). Through the host's services only.
#pragma once

#include <string>

#include "korvina/plugin.h"

namespace korvina::ftn {

enum class NextUnreadResult { Moved, MovedToArea, NoneLeft };

struct NextUnread {
    NextUnreadResult result = NextUnreadResult::NoneLeft;
    std::string area;  // the area now current, for MovedToArea
};

NextUnread MoveToNextUnread(const HostServices& services);

// What the status bar says about it.
std::string DescribeNextUnread(const NextUnread& done);

}  // namespace korvina::ftn
