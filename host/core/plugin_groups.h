// The four groups of plug-ins, one per kind, and what each of them owns.
//
// A group holds indexes into the host's plugin table, in load order; the same
// library listed twice is two records and two members. Every operation skips
// a member whose entry point is null.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/core/area_index.h"
#include "korvina/plugin.h"

namespace korvina {

class PluginHost;
class PluginRecord;

class PluginGroup {
  public:
    // `vetoCode` is what SaveAll and DeleteAll return when a member refuses.
    PluginGroup(PluginHost& host, int kind, int vetoCode = 0)
        : host_(host), kind_(kind), vetoCode_(vetoCode) {}
    virtual ~PluginGroup() = default;
    PluginGroup(const PluginGroup&) = delete;
    PluginGroup& operator=(const PluginGroup&) = delete;

    int Kind() const { return kind_; }
    void Add(int recordIndex) { members_.push_back(recordIndex); }
    // Record indexes, in member order.
    const std::vector<int>& Members() const { return members_; }
    int Size() const { return static_cast<int>(members_.size()); }
    PluginRecord& Member(int position) const;

    // Init of every member; a member answering 0 is disabled for the load.
    void InitAll(const HostServices* services);
    void SizeAll(int cx, int cy);
    void MoveAll(int result);
    void SetEchoAll(const char* name);
    void GotMessageAll(const MessageRecord* record);
    // Sets `flag` to 1 before each member's OnBeginCreateMessage.
    void BeginCreateAll(int& flag);
    // 0 when no member refused, else the group's veto code; stops at the
    // first refusal.
    int SaveAll(const MessageRecord* record);
    int DeleteAll(int number);
    void IdleAll(int time);
    void RefreshAll();
    void KeyAll(int key);

    virtual void Clear() { members_.clear(); }

  protected:
    PluginHost& host_;

  private:
    int kind_;
    int vetoCode_;
    std::vector<int> members_;
};

// Area configuration plug-ins and the area list they supply.
class AreaConfigGroup : public PluginGroup {
  public:
    explicit AreaConfigGroup(PluginHost& host) : PluginGroup(host, AreaConfig) {}

    void Clear() override;
    // Asks every member for its areas and rebuilds the list: by member, then
    // by the index each member gave.
    void BuildAreaList();

    const AreaRecords& Areas() const { return areas_; }
    // The areas by name, built with the list.
    const AreaNameIndex& Names() const { return names_; }
    int GetEchoesNumber() const { return static_cast<int>(areas_.size()); }
    // Copies area `index` into `out` and returns 1; 0 when out of range.
    int GetEchoInfo(int index, EchoInfo* out) const;
    // Asks the member that supplied area `index` for its AreaInfo, by the
    // index that member gave it. 0 when out of range or without CfgGetAreaInfo.
    int GetAreaInfo(int index, AreaInfo* out);

  private:
    struct Origin {
        int member;  // position in this group
        int index;   // the member's own index of the area
    };
    AreaRecords areas_;
    std::vector<Origin> origins_;  // parallel to areas_
    AreaNameIndex names_;
};

// Message base plug-ins, the echo-to-base map and the current base. Member
// positions here are positions in this group, not plugin table indexes.
class MessageBaseGroup : public PluginGroup {
  public:
    explicit MessageBaseGroup(PluginHost& host) : PluginGroup(host, MessageBase) {}

    void Clear() override;
    // Offers every area, in list order, to the members in order; the first
    // to accept it serves it, and is then told null (the probe is over).
    void BuildMap(const AreaRecords& areas);

    // Null: 1, nothing changes. Otherwise the first area of that name that a
    // base serves is offered to it; its answer is returned, and a nonzero
    // answer makes that base current. No served area: no current base, 0.
    int SelectEcho(const char* name, const AreaConfigGroup& list);
    // The position in `list` of the first area of that name that a base
    // serves, or -1: the area SelectEcho offers.
    int ServedArea(std::string_view name, const AreaConfigGroup& list) const;
    int Move(int number, int how);
    MessageRecord* GetMessage(int number, int withText);
    // Of the current base (name null) or of the named echo, selected for the
    // question and then left again for `currentEcho`.
    int Total(const char* name, const std::string& currentEcho, const AreaConfigGroup& list);
    int Current(const char* name, const std::string& currentEcho, const AreaConfigGroup& list);
    // The messages after the highest one read, asked the same way. A base
    // without MsgBaseGetUnreadMessageNumber has read up to its current one.
    int Unread(const char* name, const std::string& currentEcho, const AreaConfigGroup& list);
    // HostReadEchoMessage: a message of the named area, read without making
    // it current. The message where that area's reading stands is read with
    // the base moved off it for the moment, since a base counts the current
    // message read with its text as shown.
    int ReadNamed(const char* name, int number, MessageRecord* record, MessageInfo* info,
                  char* text, int textSize, const std::string& currentEcho,
                  const AreaConfigGroup& list);
    int Delete(int number);
    int Save(const MessageRecord* record, int mode);
    int GetAttr(int a);
    int SetAttr(int a, int b);
    // Of the current base; 0 without one or without MsgBaseGetMessageInfo.
    int GetMessageInfo(int number, MessageInfo* out);

    // Of every member; the current base is first told its area again when a
    // question about another area left it elsewhere.
    void IdleAll(int time);
    void RefreshAll();

    // The member position serving area `areaIndex`, or -1.
    int BaseFor(int areaIndex) const;
    // The member position of the current base, or -1.
    int CurrentBase() const { return currentBase_; }
    void ResetCurrentBase() {
        currentBase_ = -1;
        currentArea_ = -1;
    }

  private:
    PluginRecord* CurrentRecord() const;
    // The current base, told its area again first if a question about
    // another area of the same base left it there.
    PluginRecord* SettledRecord();
    void Settle();
    // Offers area `area` (a copy of `echo`) to member `m`, remembering what
    // the member then has selected.
    int Offer(int m, int area, const EchoInfo& echo);
    template <typename Ask>
    int AskNamed(const char* name, const std::string& currentEcho, const AreaConfigGroup& list,
                 Ask ask);

    std::vector<int> map_;  // per area: member position, -1 when no base took it
    int currentBase_ = -1;
    // The area the reader is in, as the current base must have it selected,
    // and its record; -1 when unknown.
    int currentArea_ = -1;
    EchoInfo currentInfo_{};
    // Per member: the area it last accepted, -1 when unknown (before any, or
    // after a probe or a refusal).
    std::vector<int> selected_;
    // The area a named question has just selected, so the next question
    // about it (the unread count after the total) asks without selecting it
    // again; any other call into a base ends it, so a later question still
    // has the base look at its files afresh.
    int askedBase_ = -1;
    int askedArea_ = -1;
    unsigned mapGeneration_ = 0;
};

class HookGroup : public PluginGroup {
  public:
    explicit HookGroup(PluginHost& host) : PluginGroup(host, Hook, 1) {}
};

class PanelGroup : public PluginGroup {
  public:
    explicit PanelGroup(PluginHost& host) : PluginGroup(host, Panel, 2) {}
};

}  // namespace korvina
