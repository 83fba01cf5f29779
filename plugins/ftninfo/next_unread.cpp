#include "plugins/ftninfo/next_unread.h"

#include <vector>

#include "platform/strings.h"

namespace korvina::ftn {

namespace {

// The first message after the highest one read in the area `name` (null:
// the current one), 0 when it has none.
int FirstUnread(const HostServices& s, const char* name) {
    const int total = s.HostGetTotalMessageNumber(name);
    if (total <= 0)
        return 0;
    int unread;
    if (s.HostGetUnreadMessageNumber) {
        unread = s.HostGetUnreadMessageNumber(name);
    } else {
        const int current = s.HostGetCurrentMessageNumber(name);
        unread = current < 0 ? 0 : total - current;
    }
    if (unread <= 0 || unread > total)
        return 0;
    return total - unread + 1;
}

}  // namespace

NextUnread MoveToNextUnread(const HostServices& s) {
    NextUnread done;
    const char* echo = s.HostGetCurrentEcho ? s.HostGetCurrentEcho() : nullptr;
    const std::string current = echo ? echo : "";
    if (!s.HostGetEchoesNumber || !s.HostGetEchoInfo || !s.HostSetCurrentEcho || !s.HostMove ||
        !s.HostGetTotalMessageNumber || !s.HostGetCurrentMessageNumber)
        return done;
    if (!current.empty()) {
        if (const int next = FirstUnread(s, nullptr);
            next > 0 && s.HostMove(next, KORVINA_MOVE_TO) > 0) {
            done.result = NextUnreadResult::Moved;
            done.area = current;
            return done;
        }
    }
    const int n = s.HostGetEchoesNumber();
    std::vector<std::string> names;
    int start = -1;
    for (int i = 0; i < n; ++i) {
        EchoInfo info{};
        names.emplace_back(s.HostGetEchoInfo(i, &info)
                               ? platform::FieldText(info.name, sizeof info.name)
                               : std::string_view());
        if (start < 0 && !current.empty() && platform::EqualsNoCase(names.back(), current))
            start = i;
    }
    for (int k = 1; k <= n; ++k) {
        const int i = start < 0 ? k - 1 : (start + k) % n;
        if (i == start)
            break;  // round again: this area has none left either
        const std::string& name = names[i];
        if (name.empty())
            continue;
        // Counted before entering: entering shows a message, which counts
        // as read.
        const int next = FirstUnread(s, name.c_str());
        if (next <= 0 || s.HostSetCurrentEcho(name.c_str()) == 0)
            continue;
        if (s.HostMove(next, KORVINA_MOVE_TO) > 0) {
            done.result = NextUnreadResult::MovedToArea;
            done.area = name;
            return done;
        }
    }
    return done;
}

std::string DescribeNextUnread(const NextUnread& done) {
    switch (done.result) {
        case NextUnreadResult::Moved:
            return {};
        case NextUnreadResult::MovedToArea:
            return "Next unread: " + done.area;
        case NextUnreadResult::NoneLeft:
        default:
            return "No unread messages left.";
    }
}

}  // namespace korvina::ftn
