#include "host/gui/host_globals.h"

#include "host/core/plugin_host.h"
#include "host/core/services.h"
#ifdef KORVINA_HAVE_NODELIST
#include "host/nodelist/nodelist_compiler.h"
#endif

namespace korvina::gui {

HostGlobals& Globals() {
    static HostGlobals globals;
    return globals;
}

PluginHost* CreatePluginHost() {
    DeletePluginHost();
    Globals().host = new PluginHost();
    SetCurrentHost(Globals().host);
    return Globals().host;
}

void DeletePluginHost() {
    PluginHost* host = Globals().host;
    if (host == nullptr)
        return;
    // The services must not reach a deleted host, even from a stray call.
    SetCurrentHost(nullptr);
    Globals().host = nullptr;
    delete host;
}

NodelistCompiler* CreateNodelistCompiler() {
#ifdef KORVINA_HAVE_NODELIST
    DeleteNodelistCompiler();
    Globals().nodelist = new NodelistCompiler();
#endif
    return Globals().nodelist;
}

void DeleteNodelistCompiler() {
#ifdef KORVINA_HAVE_NODELIST
    delete Globals().nodelist;
#endif
    Globals().nodelist = nullptr;
}

}  // namespace korvina::gui
