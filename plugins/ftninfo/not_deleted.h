// How a message base tells the user that a deletion asked of it did not
// happen, and why, in the words every base uses.
#pragma once

#include <string>
#include <string_view>

#include "platform/messagebox.h"

namespace korvina::ftn {

// `why` finishes the sentence "The message was not deleted: ...".
inline void ReportNotDeleted(void* owner, std::string_view why) {
    platform::MessageBox(owner, "The message was not deleted: " + std::string(why),
                         "Delete Message", platform::MB_OK | platform::MB_ICONERROR);
}

}  // namespace korvina::ftn
