// The objects the host keeps for its whole run, reachable from every window
// and from tests.
//
// The frame fills these in while it is created and empties them while it is
// destroyed; between those moments each pointer is either valid or null.
// Nobody but the frame and its client window creates or deletes what they
// point to.
#pragma once

namespace korvina {
class PluginHost;
class NodelistCompiler;
}  // namespace korvina

namespace korvina::gui {

class CMainFrame;
class CPluginView;

struct HostGlobals {
    CMainFrame* frame = nullptr;
    CPluginView* client = nullptr;
    // Created by the frame after its windows, deleted by the client window's
    // destruction after every plug-in has been unloaded.
    PluginHost* host = nullptr;
    // Null in a build without the nodelist compiler.
    NodelistCompiler* nodelist = nullptr;
};

HostGlobals& Globals();

// Create and delete the objects above; each Delete is harmless when there is
// nothing to delete.
PluginHost* CreatePluginHost();
void DeletePluginHost();
NodelistCompiler* CreateNodelistCompiler();
void DeleteNodelistCompiler();

}  // namespace korvina::gui
