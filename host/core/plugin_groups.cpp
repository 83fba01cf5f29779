#include "host/core/plugin_groups.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/core/plugin_host.h"
#include "platform/dir_names.h"
#include "platform/strings.h"

namespace korvina {

// Plug-ins call back into the host from inside these loops (a panel's
// OnMove fetches the message, a base may ask for a refresh), so every loop
// walks by position and takes the record afresh on each step.

PluginRecord& PluginGroup::Member(int position) const {
    return host_.Record(members_.at(static_cast<size_t>(position)));
}

void PluginGroup::InitAll(const HostServices* services) {
    for (int i = 0; i < Size(); ++i)
        Member(i).Initialise(services);
}

void PluginGroup::SizeAll(int cx, int cy) {
    for (int i = 0; i < Size(); ++i)
        if (auto f = Member(i).OnSize)
            f(cx, cy);
}

void PluginGroup::MoveAll(int result) {
    for (int i = 0; i < Size(); ++i)
        if (auto f = Member(i).OnMove)
            f(result);
}

void PluginGroup::SetEchoAll(const char* name) {
    for (int i = 0; i < Size(); ++i)
        if (auto f = Member(i).OnSetCurrentEcho)
            f(name);
}

void PluginGroup::GotMessageAll(const MessageRecord* record) {
    for (int i = 0; i < Size(); ++i)
        if (auto f = Member(i).OnGetMessage)
            f(record);
}

void PluginGroup::BeginCreateAll(int& flag) {
    for (int i = 0; i < Size(); ++i) {
        if (auto f = Member(i).OnBeginCreateMessage) {
            flag = 1;
            f();
        }
    }
}

int PluginGroup::SaveAll(const MessageRecord* record) {
    for (int i = 0; i < Size(); ++i)
        if (auto f = Member(i).OnSaveMessage; f != nullptr && f(record) == 0)
            return vetoCode_;
    return 0;
}

int PluginGroup::DeleteAll(int number) {
    for (int i = 0; i < Size(); ++i)
        if (auto f = Member(i).OnDeleteMessage; f != nullptr && f(number) == 0)
            return vetoCode_;
    return 0;
}

void PluginGroup::IdleAll(int time) {
    for (int i = 0; i < Size(); ++i)
        if (auto f = Member(i).OnIdle)
            f(time);
}

void PluginGroup::RefreshAll() {
    for (int i = 0; i < Size(); ++i)
        if (auto f = Member(i).OnRefresh)
            f();
}

void PluginGroup::KeyAll(int key) {
    for (int i = 0; i < Size(); ++i)
        if (auto f = Member(i).OnKeyPressed)
            f(key);
}

// --- area configuration --------------------------------------------------

void AreaConfigGroup::Clear() {
    PluginGroup::Clear();
    areas_.clear();
    origins_.clear();
    names_.Clear();
}

void AreaConfigGroup::BuildAreaList() {
    AreaRecords areas;
    std::vector<Origin> origins;
    EchoInfo scratch;
    for (int i = 0; i < Size(); ++i) {
        const auto count = Member(i).CfgGetEchoesNumber;
        if (count == nullptr)
            continue;
        const int n = count();
        // A count past any real configuration gets no more room made for it
        // than this; the records themselves are never moved as the list grows.
        constexpr int kRoomAtMost = 1 << 16;
        if (n > 0)
            origins.reserve(origins.size() + static_cast<size_t>(std::min(n, kRoomAtMost)));
        for (int j = 0; j < n; ++j) {
            const auto info = Member(i).CfgGetEchoInfo;
            if (info == nullptr)
                continue;
            // The plug-in need not fill every byte; a zeroed record keeps
            // the previous area's bytes from showing through in the next one.
            std::memset(&scratch, 0, sizeof scratch);
            info(j, &scratch);  // the result is not looked at: the entry counts anyway
            areas.Add(scratch);
            origins.push_back({i, j});
        }
    }
    names_.Build(areas);
    areas_ = std::move(areas);
    origins_ = std::move(origins);
}

int AreaConfigGroup::GetEchoInfo(int index, EchoInfo* out) const {
    if (index < 0 || index >= GetEchoesNumber() || out == nullptr)
        return 0;
    areas_.Get(static_cast<size_t>(index), *out);
    return 1;
}

int AreaConfigGroup::GetAreaInfo(int index, AreaInfo* out) {
    if (index < 0 || static_cast<size_t>(index) >= origins_.size() || out == nullptr)
        return 0;
    const Origin origin = origins_[static_cast<size_t>(index)];
    if (origin.member >= Size())
        return 0;
    const auto info = Member(origin.member).CfgGetAreaInfo;
    return info != nullptr && info(origin.index, out) != 0 ? 1 : 0;
}

// --- message bases -------------------------------------------------------

void MessageBaseGroup::Clear() {
    // Each base ends as it would have been left: on the reader's area.
    Settle();
    PluginGroup::Clear();
    map_.clear();
    selected_.clear();
    ResetCurrentBase();
    askedBase_ = askedArea_ = -1;
}

int MessageBaseGroup::Offer(int m, int area, const EchoInfo& echo) {
    askedBase_ = askedArea_ = -1;
    if (static_cast<size_t>(m) >= selected_.size())
        selected_.resize(static_cast<size_t>(Size()), -1);
    selected_[static_cast<size_t>(m)] = -1;
    EchoInfo copy = echo;
    const unsigned generation = mapGeneration_;
    const int r = Member(m).MsgBaseSetCurrentEcho(&copy);
    // A base that had the host rebuild the map while it was offered the
    // area is taken as knowing nothing.
    if (r != 0 && generation == mapGeneration_ && static_cast<size_t>(m) < selected_.size())
        selected_[static_cast<size_t>(m)] = area;
    return r;
}

void MessageBaseGroup::Settle() {
    askedBase_ = askedArea_ = -1;
    if (currentBase_ < 0 || currentBase_ >= Size() || currentArea_ < 0)
        return;
    if (static_cast<size_t>(currentBase_) < selected_.size() &&
        selected_[static_cast<size_t>(currentBase_)] == currentArea_)
        return;
    if (Member(currentBase_).MsgBaseSetCurrentEcho == nullptr)
        return;
    const EchoInfo info = currentInfo_;
    Offer(currentBase_, currentArea_, info);
}

PluginRecord* MessageBaseGroup::SettledRecord() {
    Settle();
    return CurrentRecord();
}

void MessageBaseGroup::IdleAll(int time) {
    Settle();
    PluginGroup::IdleAll(time);
}

void MessageBaseGroup::RefreshAll() {
    Settle();
    PluginGroup::RefreshAll();
}

void MessageBaseGroup::BuildMap(const AreaRecords& areas) {
    // Built aside and stored at the end, so a base that asks for a refresh
    // while it is probed cannot leave a half-built map behind.
    ++mapGeneration_;
    askedBase_ = askedArea_ = -1;
    selected_.assign(static_cast<size_t>(Size()), -1);  // a probe ends with null
    std::vector<int> map;
    // The probes of every area are one moment's look-ups: the directory the
    // bases of many areas share is walked to once, not once per file.
    const platform::LookUpMoment moment;
    EchoInfo copy;
    for (size_t e = 0; e < areas.size(); ++e) {
        areas.Get(e, copy);
        int owner = -1;
        for (int m = 0; m < Size() && owner < 0; ++m) {
            const auto probe = Member(m).MsgBaseSetCurrentEcho;
            if (probe == nullptr || probe(&copy) == 0)
                continue;
            owner = m;
            if (const auto done = Member(m).MsgBaseSetCurrentEcho)
                done(nullptr);
        }
        map.push_back(owner);
    }
    map_ = std::move(map);
    ++mapGeneration_;
    selected_.assign(static_cast<size_t>(Size()), -1);
}

int MessageBaseGroup::BaseFor(int areaIndex) const {
    if (areaIndex < 0 || static_cast<size_t>(areaIndex) >= map_.size())
        return -1;
    return map_[static_cast<size_t>(areaIndex)];
}

int MessageBaseGroup::ServedArea(std::string_view name, const AreaConfigGroup& list) const {
    const AreaRecords& areas = list.Areas();
    for (const int e : list.Names().Find(name)) {
        if (static_cast<size_t>(e) >= areas.size())
            continue;
        const int m = BaseFor(e);
        if (m < 0 || m >= Size() || Member(m).MsgBaseSetCurrentEcho == nullptr)
            continue;
        return e;
    }
    return -1;
}

int MessageBaseGroup::SelectEcho(const char* name, const AreaConfigGroup& list) {
    if (name == nullptr)
        return 1;
    const std::string wanted = name;  // the caller's text may live in a plug-in
    const int e = ServedArea(wanted, list);
    if (e < 0) {
        ResetCurrentBase();
        return 0;
    }
    // Told afresh even when it has the area already: selecting is how the
    // reader has a base look at what a tosser changed.
    EchoInfo info;
    list.Areas().Get(static_cast<size_t>(e), info);
    const int m = BaseFor(e);
    const int r = Offer(m, e, info);
    if (r != 0) {
        currentBase_ = m;
        currentArea_ = e;
        currentInfo_ = info;
    }
    return r;
}

PluginRecord* MessageBaseGroup::CurrentRecord() const {
    if (currentBase_ < 0 || currentBase_ >= Size())
        return nullptr;
    return &Member(currentBase_);
}

int MessageBaseGroup::Move(int number, int how) {
    PluginRecord* base = SettledRecord();
    if (base == nullptr)
        return KORVINA_MOVE_NO_BASE;
    if (how != KORVINA_MOVE_TO)
        return base->MsgBaseMove ? base->MsgBaseMove(number, how) : KORVINA_MOVE_REFUSED;
    if (base->MsgBaseGetTotalMessageNumber == nullptr || number <= 0)
        return KORVINA_MOVE_REFUSED;
    if (number > base->MsgBaseGetTotalMessageNumber())
        return KORVINA_MOVE_REFUSED;
    // The total may have come from a base that re-entered the host; ask again.
    base = CurrentRecord();
    if (base == nullptr || base->MsgBaseMove == nullptr)
        return KORVINA_MOVE_REFUSED;
    return base->MsgBaseMove(number, KORVINA_MOVE_TO);
}

MessageRecord* MessageBaseGroup::GetMessage(int number, int withText) {
    PluginRecord* base = SettledRecord();
    if (base == nullptr || base->MsgBaseGetMessage == nullptr)
        return nullptr;
    return base->MsgBaseGetMessage(number, withText);
}

template <typename Ask>
int MessageBaseGroup::AskNamed(const char* name, const std::string& currentEcho,
                               const AreaConfigGroup& list, Ask ask) {
    if (name == nullptr) {
        PluginRecord* base = SettledRecord();
        if (base == nullptr)
            return -1;
        return ask(*base, 0);
    }
    const std::string previous = currentEcho;
    const std::string wanted = name;  // the caller's text may live in a plug-in
    int result = -1;
    const int e = ServedArea(wanted, list);
    if (e >= 0) {
        const int m = BaseFor(e);
        const bool ready = askedBase_ == m && askedArea_ == e;
        EchoInfo info;
        if (!ready)
            list.Areas().Get(static_cast<size_t>(e), info);
        if (ready || Offer(m, e, info) != 0) {
            askedBase_ = m;  // before the question: a call back into the host ends it
            askedArea_ = e;
            result = ask(Member(m), -1);
        }
    }
    // Back to where the reader was; without a current echo, no base. The
    // base is told the reader's area again only when it is next used, and
    // only if this question left it on another one, so a run of counts
    // costs one selection each.
    if (previous.empty()) {
        ResetCurrentBase();
    } else if (const int p = ServedArea(previous, list); p < 0) {
        ResetCurrentBase();
    } else {
        currentBase_ = BaseFor(p);
        currentArea_ = p;
        list.Areas().Get(static_cast<size_t>(p), currentInfo_);
    }
    return result;
}

int MessageBaseGroup::Total(const char* name, const std::string& currentEcho,
                            const AreaConfigGroup& list) {
    return AskNamed(name, currentEcho, list, [](PluginRecord& base, int absent) {
        return base.MsgBaseGetTotalMessageNumber ? base.MsgBaseGetTotalMessageNumber() : absent;
    });
}

int MessageBaseGroup::Current(const char* name, const std::string& currentEcho,
                              const AreaConfigGroup& list) {
    return AskNamed(name, currentEcho, list, [](PluginRecord& base, int absent) {
        return base.MsgBaseGetCurrentMessageNumber ? base.MsgBaseGetCurrentMessageNumber() : absent;
    });
}

int MessageBaseGroup::Unread(const char* name, const std::string& currentEcho,
                             const AreaConfigGroup& list) {
    return AskNamed(name, currentEcho, list, [](PluginRecord& base, int absent) {
        if (base.MsgBaseGetUnreadMessageNumber)
            return base.MsgBaseGetUnreadMessageNumber();
        if (!base.MsgBaseGetTotalMessageNumber || !base.MsgBaseGetCurrentMessageNumber)
            return absent;
        const int64_t left = int64_t{base.MsgBaseGetTotalMessageNumber()} -
                             int64_t{base.MsgBaseGetCurrentMessageNumber()};
        return left > 0 ? static_cast<int>(std::min<int64_t>(left, INT32_MAX)) : 0;
    });
}

int MessageBaseGroup::ReadNamed(const char* name, int number, MessageRecord* record,
                                MessageInfo* info, char* text, int textSize,
                                const std::string& currentEcho, const AreaConfigGroup& list) {
    if (name == nullptr || record == nullptr)
        return -1;
    return AskNamed(name, currentEcho, list, [&](PluginRecord& base, int) {
        if (base.MsgBaseGetMessage == nullptr)
            return -1;
        const bool withText = text != nullptr && textSize > 0;
        const int current =
            base.MsgBaseGetCurrentMessageNumber ? base.MsgBaseGetCurrentMessageNumber() : 0;
        const int wanted = number <= 0 ? current : number;
        int result = -1;
        // Read, not shown: the base counts nothing read.
        const int how = withText ? KORVINA_TEXT_UNSHOWN : KORVINA_TEXT_NONE;
        if (const MessageRecord* p = base.MsgBaseGetMessage(wanted, how)) {
            // The base's record lives until the next call into it: copied now.
            std::memcpy(record, p, sizeof *record);
            record->text = nullptr;
            result = 0;
            if (withText && p->text != nullptr) {
                const size_t length = std::strlen(p->text);
                const size_t kept = std::min(length, static_cast<size_t>(textSize - 1));
                std::memcpy(text, p->text, kept);
                text[kept] = '\0';
                record->text = text;
                result = static_cast<int>(std::min<size_t>(length, INT32_MAX));
            }
            if (info != nullptr && (base.MsgBaseGetMessageInfo == nullptr ||
                                    base.MsgBaseGetMessageInfo(wanted, info) == 0))
                info->size = 0;
        }
        return result;
    });
}

int MessageBaseGroup::Delete(int number) {
    PluginRecord* base = SettledRecord();
    if (base == nullptr)
        return KORVINA_SAVE_OK;
    if (base->MsgBaseDeleteMessage == nullptr || base->MsgBaseDeleteMessage(number) == 0)
        return KORVINA_SAVE_BASE_FAILED;
    return KORVINA_SAVE_OK;
}

int MessageBaseGroup::Save(const MessageRecord* record, int mode) {
    PluginRecord* base = SettledRecord();
    if (base == nullptr)
        return KORVINA_SAVE_OK;
    if (base->MsgBaseSaveMessage == nullptr || base->MsgBaseSaveMessage(record, mode) == 0)
        return KORVINA_SAVE_BASE_FAILED;
    return KORVINA_SAVE_OK;
}

int MessageBaseGroup::GetAttr(int a) {
    PluginRecord* base = SettledRecord();
    return base != nullptr && base->MsgBaseGetAttr ? base->MsgBaseGetAttr(a) : 0;
}

int MessageBaseGroup::SetAttr(int a, int b) {
    PluginRecord* base = SettledRecord();
    return base != nullptr && base->MsgBaseSetAttr ? base->MsgBaseSetAttr(a, b) : 0;
}

int MessageBaseGroup::GetMessageInfo(int number, MessageInfo* out) {
    PluginRecord* base = SettledRecord();
    if (base == nullptr || base->MsgBaseGetMessageInfo == nullptr)
        return 0;
    return base->MsgBaseGetMessageInfo(number, out) != 0 ? 1 : 0;
}

}  // namespace korvina
