// The host's central object: the table of loaded plug-ins, their groups, the
// area list, the current echo, and every operation routed to the plug-ins.
//
// One instance lives for the whole run (owned by the main window). Single
// thread; plug-ins call back into it re-entrantly through the services.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/plugin_groups.h"
#include "host/core/plugin_record.h"
#include "korvina/plugin.h"

namespace korvina {

class PluginHost {
  public:
    PluginHost();
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Loads everything from `directory` (the window passes PluginDirectory()):
    // user data, list file, libraries, kinds, Init group by group, then no
    // current echo. Returns 1.
    int Load(const char* directory);
    // Done and free for every library of the last load; empties the groups,
    // the table and the list names. Records added after the last load are
    // dropped without Done, and their libraries stay loaded until the host
    // is destroyed.
    void Unload();
    // (Re)reads the list names from PluginListSource().
    void ReadPluginList();
    // The names a plug-in list file of that content lists, in its order.
    static std::vector<std::string> ParsePluginList(std::string_view content);
    // Loads one library from the plug-in directory and appends its record
    // (also when loading fails). The name is stored lowercased.
    void LoadPlugin(const char* fileName);
    void ResolveEntryPoints(int index);

    int RecordCount() const { return static_cast<int>(records_.size()); }
    // Table order; `index` must be below RecordCount(). Records are never
    // moved: the reference stays valid until Unload empties the table.
    PluginRecord& Record(int index) { return *records_.at(static_cast<size_t>(index)); }
    const PluginRecord& Record(int index) const { return *records_.at(static_cast<size_t>(index)); }
    const std::string& RecordName(int index) const {
        return records_.at(static_cast<size_t>(index))->name;
    }
    // Index of the first record of that name (case-insensitive), or -1.
    int FindRecord(std::string_view name) const;
    bool InTable(std::string_view name) const;
    bool InListNames(std::string_view name) const;
    const std::vector<std::string>& ListNames() const { return listNames_; }
    const std::string& PluginDirectory() const { return pluginDirectory_; }
    int LoadedCount() const { return loadedCount_; }

    std::string& UserName() { return userName_; }
    std::vector<std::string>& Akas() { return akas_; }

    // Dispatch. Result codes: KORVINA_MOVE_..., KORVINA_SAVE_... and
    // KORVINA_CREATE_... in korvina/plugin.h.
    int SelectEcho(const char* name);
    int Move(int n, int how);
    MessageRecord* GetMessage(int n, int withText);
    int DeleteMessage(int n);
    int BeginCreateMessage();
    int SaveMessage(const MessageRecord* record, int mode);
    void Refresh(int flags);
    void Idle(int time);
    void KeyPressed(int key);
    void Size(int cx, int cy);
    // The current echo's name, or null when no echo is current. Valid until
    // the current echo changes.
    const char* CurrentEchoName() const {
        return currentEcho_.empty() ? nullptr : currentEcho_.c_str();
    }
    // Of the named echo (null: the current one); -1 when no base serves it.
    int TotalMessages(const char* name);
    int CurrentMessageNumber(const char* name);
    int UnreadMessages(const char* name);
    int ReadEchoMessage(const char* name, int number, MessageRecord* record, MessageInfo* info,
                        char* text, int textSize);
    int GetAttr(int a);
    int SetAttr(int a, int b);
    // Contract 1.2: forwarded to the current base and to the area's supplier.
    // 0 for a null record or one whose size cannot hold its size field.
    int GetMessageInfo(int n, MessageInfo* out);
    int GetAreaInfo(int index, AreaInfo* out);

    // The area list (empty before the first load). A record handed out is
    // the host's copy, valid until the next call.
    int EchoCount() const;
    const EchoInfo* Echo(int index) const;

    bool IsCreating() const { return creating_ != 0; }
    // True once a Load has made the groups (the window sizes panels only then).
    bool HasPanelGroup() const { return loaded_; }

    AreaConfigGroup* AreaConfigs() { return areaConfigs_.get(); }
    MessageBaseGroup* MessageBases() { return messageBases_.get(); }
    PanelGroup* Panels() { return panels_.get(); }
    HookGroup* Hooks() { return hooks_.get(); }

  private:
    void MakeGroups();
    void LoadNamed(std::string_view fileName);
    PluginGroup* GroupOfKind(int kind);
    // Runs `call` on every member of hooks, then panels.
    template <typename Call>
    void ToHooksAndPanels(Call&& call);

    std::vector<std::unique_ptr<PluginRecord>> records_;
    std::string currentEcho_;
    std::vector<std::string> listNames_;
    std::string pluginDirectory_;
    std::string userName_;
    std::vector<std::string> akas_;
    int creating_ = 0;
    int loadedCount_ = 0;
    bool loaded_ = false;
    // Libraries of records dropped by Unload without being started.
    std::vector<platform::SharedLibrary> retained_;

    std::unique_ptr<AreaConfigGroup> areaConfigs_;
    mutable EchoInfo echo_{};  // what Echo last handed out
    std::unique_ptr<MessageBaseGroup> messageBases_;
    std::unique_ptr<PanelGroup> panels_;
    std::unique_ptr<HookGroup> hooks_;
};

}  // namespace korvina
