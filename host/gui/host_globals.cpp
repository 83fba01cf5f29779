/*
 * Keeps the run's plug-in host and nodelist compiler as raw pointers in one shared struct, and
 * keeps the services' current host in step with the plug-in host.
 */
#include "host/gui/host_globals.h"

#include "host/core/plugin_host.h"
#include "host/core/services.h"
#include "host/nodelist/nodelist_compiler.h"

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
    // Cleared before the delete, so that code run by the destructor finds null in Globals() rather
    // than a half-destroyed host.
    Globals().host = nullptr;
    delete host;
}

NodelistCompiler* CreateNodelistCompiler() {
    DeleteNodelistCompiler();
    Globals().nodelist = new NodelistCompiler();
    return Globals().nodelist;
}

void DeleteNodelistCompiler() {
    delete Globals().nodelist;
    Globals().nodelist = nullptr;
}

}  // namespace korvina::gui
