/*
 * Loads the plug-ins named in a list file, sorts them into groups by the kind each one reports,
 * and routes message operations to those groups. Load has to fill the table and start the groups
 * before there is anything to dispatch to, and Unload has to run before a reload. Selecting,
 * moving and reading go to the message bases first and are then announced to hooks and panels.
 * Deleting and saving run the other way: hooks and panels are asked first, and a nonzero answer
 * keeps the base from being reached. currentEcho_ and creating_ decide which of these operations
 * are allowed at a given moment.
 */
#include "host/core/plugin_host.h"

#include <cstring>
#include <optional>

#include "host/core/services.h"
#include "host/core/settings.h"
#include "platform/files.h"
#include "platform/line_reader.h"
#include "platform/strings.h"

namespace korvina {

PluginHost::PluginHost() {
    // Groups exist from construction on, so the dispatch methods can use the group pointers even
    // before the first Load.
    MakeGroups();
}

PluginHost::~PluginHost() = default;

void PluginHost::MakeGroups() {
    areaConfigs_ = std::make_unique<AreaConfigGroup>(*this);
    messageBases_ = std::make_unique<MessageBaseGroup>(*this);
    panels_ = std::make_unique<PanelGroup>(*this);
    hooks_ = std::make_unique<HookGroup>(*this);
}

int PluginHost::Load(const char* directory) {
    creating_ = 0;
    loadedCount_ = 0;
    LoadUserData(userName_, akas_);
    // New groups start without members. The record table is not emptied here, since LoadNamed only
    // appends to it.
    MakeGroups();
    loaded_ = true;
    // The separator is added once here so that LoadNamed can append a file name directly. A null
    // directory counts as an empty one and leaves just the backslash.
    pluginDirectory_ = std::string(directory != nullptr ? directory : "") + "\\";
    ReadPluginList();
    for (size_t i = 0; i < listNames_.size(); ++i)
        LoadNamed(listNames_[i]);
    // The table has to be filled before the InitAll calls below, which pass its address on to the
    // plug-ins.
    FillServices();

    for (int i = 0; i < RecordCount(); ++i) {
        const auto describe = Record(i).GetDescription;
        // A library that failed to load has null entry points, so it ends here too: it keeps its
        // place in the table but joins no group.
        if (describe == nullptr)
            continue;
        int kind = 0;  // a plug-in that stores nothing is in no group
        describe(&kind);
        if (PluginGroup* group = GroupOfKind(kind))
            group->Add(i);
    }

    // The order matters: the area list is built from the started area configs, and the map of the
    // bases is built from that list. Panels and hooks start last, when both are ready for their
    // calls back into the host.
    const HostServices* services = &Services();
    areaConfigs_->InitAll(services);
    areaConfigs_->BuildAreaList();
    messageBases_->InitAll(services);
    messageBases_->BuildMap(areaConfigs_->Areas());
    messageBases_->ResetCurrentBase();
    panels_->InitAll(services);
    hooks_->InitAll(services);

    SelectEcho(nullptr);
    // Marks where this load ends in the table. With 5 records loaded and 2 added later by
    // LoadPlugin, Unload finishes records 0 to 4 and only keeps the libraries of 5 and 6.
    loadedCount_ = RecordCount();
    return 1;
}

void PluginHost::Unload() {
    // The groups are emptied before any library is freed, so that a service called from inside a
    // plug-in's Done finds no group members to dispatch to.
    hooks_->Clear();
    panels_->Clear();
    messageBases_->Clear();
    areaConfigs_->Clear();
    // A record that was disabled by its Init has no entry points left, so Finish frees its library
    // without calling Done.
    for (int i = 0; i < loadedCount_ && i < RecordCount(); ++i)
        Record(i).Finish();
    // Records the Plugin Manager added since the load were never started:
    // they get no Done and their libraries stay loaded, so whatever the user
    // set in their Config dialog is still there when the reload that follows
    // loads the same library again. They are freed with the host.
    for (int i = loadedCount_; i < RecordCount(); ++i)
        if (Record(i).IsLoaded())
            retained_.push_back(Record(i).ReleaseModule());
    records_.clear();
    listNames_.clear();
    loadedCount_ = 0;
}

void PluginHost::ReadPluginList() {
    // Cleared before the read, so a list file that cannot be read leaves no names rather than the
    // old ones.
    listNames_.clear();
    const std::string listFile = PluginListSource();
    const std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(listFile);
    if (!bytes)
        return;
    listNames_ = ParsePluginList(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::vector<std::string> PluginHost::ParsePluginList(std::string_view content) {
    std::vector<std::string> names;
    platform::TextLine line;
    while (platform::TakeLine(content, line)) {
        // Only empty lines and comments are skipped; blanks are part of a name.
        if (line.text.empty() || line.text.front() == ';')
            continue;
        // Duplicates are kept, and each gets a record of its own when loaded. A file with the
        // lines "Foo.dll", ";Bar.dll" and "Foo.dll" gives "foo.dll" twice.
        names.push_back(platform::ToLower(line.text));
    }
    return names;
}

void PluginHost::LoadPlugin(const char* fileName) {
    // Null is treated as an empty name, which still appends a record.
    LoadNamed(fileName != nullptr ? std::string_view(fileName) : std::string_view());
}

void PluginHost::LoadNamed(std::string_view fileName) {
    // Only the stored name is lowercased; the path keeps the spelling passed in. The constructor
    // loads the library but leaves the entry points null, hence the separate step after it.
    records_.push_back(std::make_unique<PluginRecord>(platform::ToLower(fileName),
                                                      pluginDirectory_ + std::string(fileName)));
    ResolveEntryPoints(RecordCount() - 1);
}

void PluginHost::ResolveEntryPoints(int index) {
    // An index out of range is ignored here, whereas Record would throw.
    if (index < 0 || index >= RecordCount())
        return;
    Record(index).ResolveEntryPoints();
}

int PluginHost::FindRecord(std::string_view name) const {
    for (size_t i = 0; i < records_.size(); ++i)
        if (platform::EqualsNoCase(records_[i]->name, name))
            return static_cast<int>(i);
    return -1;
}

bool PluginHost::InTable(std::string_view name) const {
    return FindRecord(name) >= 0;
}

bool PluginHost::InListNames(std::string_view name) const {
    for (const std::string& listed : listNames_)
        if (platform::EqualsNoCase(listed, name))
            return true;
    return false;
}

PluginGroup* PluginHost::GroupOfKind(int kind) {
    switch (kind) {
        case AreaConfig:
            return areaConfigs_.get();
        case MessageBase:
            return messageBases_.get();
        case Hook:
            return hooks_.get();
        case Panel:
            return panels_.get();
        // The kind comes from the plug-in itself, so an unknown value is possible; Load then adds
        // the record to no group.
        default:
            return nullptr;
    }
}

template <typename Call>
void PluginHost::ToHooksAndPanels(Call&& call) {
    call(*hooks_);
    call(*panels_);
}

int PluginHost::SelectEcho(const char* name) {
    // Plug-ins may select again from inside OnSetCurrentEcho; each of them
    // is still told the name of this selection, from a copy of our own.
    const std::optional<std::string> selected =
        name != nullptr ? std::optional<std::string>(name) : std::nullopt;
    const int r = messageBases_->SelectEcho(name, *areaConfigs_);
    // A 0 from the bases leaves currentEcho_ as it was, and hooks and panels are not told
    // anything.
    if (r == 0)
        return r;
    // Set before the announcement, so a plug-in that asks for the current echo from inside it gets
    // the new name. Null is stored as an empty string, which stands for no current echo.
    currentEcho_ = selected.value_or(std::string());
    const char* told = selected ? selected->c_str() : nullptr;
    ToHooksAndPanels([told](PluginGroup& group) { group.SetEchoAll(told); });
    return r;
}

int PluginHost::Move(int n, int how) {
    // While a message is being created the position stays fixed, until SaveMessage succeeds or
    // cancels.
    if (creating_ != 0)
        return KORVINA_MOVE_CREATING;
    const int r = messageBases_->Move(n, how);
    // Hooks and panels receive the result of the move, not the n that was asked for.
    if (r != KORVINA_MOVE_REFUSED)
        ToHooksAndPanels([r](PluginGroup& group) { group.MoveAll(r); });
    return r;
}

MessageRecord* PluginHost::GetMessage(int n, int withText) {
    MessageRecord* record = messageBases_->GetMessage(n, withText);
    if (record != nullptr)
        ToHooksAndPanels([record](PluginGroup& group) { group.GotMessageAll(record); });
    return record;
}

int PluginHost::DeleteMessage(int n) {
    if (currentEcho_.empty())
        return KORVINA_SAVE_NO_ECHO;
    // The first nonzero answer ends the deletion and becomes the result, so a hook's refusal means
    // the panels are not asked.
    if (const int r = hooks_->DeleteAll(n))
        return r;
    if (const int r = panels_->DeleteAll(n))
        return r;
    const int r = messageBases_->Delete(n);
    if (r == KORVINA_SAVE_OK)
        Refresh(KORVINA_REFRESH_HOOKS | KORVINA_REFRESH_PANELS);
    return r;
}

int PluginHost::BeginCreateMessage() {
    if (creating_ != 0)
        return KORVINA_CREATE_ALREADY;
    if (currentEcho_.empty())
        return KORVINA_CREATE_NO_ECHO;
    creating_ = 0;
    hooks_->BeginCreateAll(creating_);
    panels_->BeginCreateAll(creating_);
    // Both groups were handed creating_; if it is still zero afterwards, no plug-in took on the
    // new message and SaveMessage will refuse to run.
    return creating_ != 0 ? KORVINA_CREATE_OK : KORVINA_CREATE_NO_TAKER;
}

int PluginHost::SaveMessage(const MessageRecord* record, int mode) {
    if (creating_ == 0)
        return KORVINA_SAVE_NOT_CREATING;
    // A null record cancels the creation. This is tested before the echo, so cancelling works even
    // when no echo is current.
    if (record == nullptr) {
        creating_ = 0;
        return KORVINA_SAVE_OK;
    }
    if (currentEcho_.empty())
        return KORVINA_SAVE_NO_ECHO;

    // Every plug-in sees the host's working copy with a text of its own, so
    // none of them can change or free what the caller handed in. A record
    // without a text is saved with an empty one.
    MessageRecord copy;
    std::memcpy(&copy, record, sizeof copy);
    const char* text = record->text != nullptr ? record->text : "";
    // The extra element holds the terminator, so "Hi" takes 3 characters. The vector must outlive
    // the save calls below, because copy.text points into it.
    std::vector<char> textCopy(text, text + std::strlen(text) + 1);
    copy.text = textCopy.data();

    int r = hooks_->SaveAll(&copy);
    if (r == 0)
        r = panels_->SaveAll(&copy);
    if (r == 0)
        r = messageBases_->Save(&copy, mode);
    if (r != 0)
        return r;  // still creating: the caller may retry or cancel
    // Cleared before the refresh, so a plug-in that reacts to it can already move or begin another
    // message.
    creating_ = 0;
    Refresh(KORVINA_REFRESH_HOOKS | KORVINA_REFRESH_PANELS);
    return KORVINA_SAVE_OK;
}

void PluginHost::Refresh(int flags) {
    // Areas come before the map because the map is built from them; with both flags set, the map
    // sees the new list.
    if (flags & KORVINA_REFRESH_AREAS)
        areaConfigs_->BuildAreaList();
    if (flags & KORVINA_REFRESH_MAP) {
        messageBases_->BuildMap(areaConfigs_->Areas());
        if (currentEcho_.empty()) {
            messageBases_->ResetCurrentBase();
        } else {
            // The base is selected again by name after the map was rebuilt. This goes straight to
            // the bases, so hooks and panels do not get a selection notice for an echo that has
            // not changed.
            const std::string current = currentEcho_;
            messageBases_->SelectEcho(current.c_str(), *areaConfigs_);
        }
    }
    if (flags & KORVINA_REFRESH_HOOKS)
        hooks_->RefreshAll();
    if (flags & KORVINA_REFRESH_PANELS)
        panels_->RefreshAll();
}

void PluginHost::Idle(int time) {
    areaConfigs_->IdleAll(time);
    messageBases_->IdleAll(time);
    hooks_->IdleAll(time);
    panels_->IdleAll(time);
}

void PluginHost::KeyPressed(int key) {
    panels_->KeyAll(key);
}

void PluginHost::Size(int cx, int cy) {
    panels_->SizeAll(cx, cy);
}

int PluginHost::TotalMessages(const char* name) {
    return messageBases_->Total(name, currentEcho_, *areaConfigs_);
}

int PluginHost::CurrentMessageNumber(const char* name) {
    return messageBases_->Current(name, currentEcho_, *areaConfigs_);
}

int PluginHost::UnreadMessages(const char* name) {
    return messageBases_->Unread(name, currentEcho_, *areaConfigs_);
}

int PluginHost::GetAttr(int a) {
    return messageBases_->GetAttr(a);
}

int PluginHost::SetAttr(int a, int b) {
    return messageBases_->SetAttr(a, b);
}

namespace {

// The record must at least hold the size field it starts with.
template <typename Record>
bool Sized(const Record* out) {
    // The caller sets size before the call. If the field takes 4 bytes, a size of 3 is refused and
    // 4 passes.
    return out != nullptr && out->size >= sizeof out->size;
}

}  // namespace

int PluginHost::GetMessageInfo(int n, MessageInfo* out) {
    return Sized(out) ? messageBases_->GetMessageInfo(n, out) : 0;
}

int PluginHost::ReadEchoMessage(const char* name, int number, MessageRecord* record,
                                MessageInfo* info, char* text, int textSize) {
    // An unusable info record is dropped instead of failing the call, so the message itself can
    // still be read.
    if (info != nullptr && !Sized(info))
        info = nullptr;
    return messageBases_->ReadNamed(name, number, record, info, text, textSize, currentEcho_,
                                    *areaConfigs_);
}

int PluginHost::GetAreaInfo(int index, AreaInfo* out) {
    return Sized(out) ? areaConfigs_->GetAreaInfo(index, out) : 0;
}

int PluginHost::EchoCount() const {
    return areaConfigs_->GetEchoesNumber();
}

const EchoInfo* PluginHost::Echo(int index) const {
    if (index < 0 || index >= EchoCount())
        return nullptr;
    // One buffer serves every call: the pointer from Echo(0) shows area 1 once Echo(1) has been
    // called.
    areaConfigs_->Areas().Get(static_cast<size_t>(index), echo_);
    return &echo_;
}

}  // namespace korvina
