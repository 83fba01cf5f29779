// The services table that every plug-in receives in Init.
#pragma once

#include <functional>

#include "korvina/plugin.h"
#include "platform/clock.h"

namespace korvina {

class PluginHost;

// The one table, owned by the host for the whole run. The windows store
// hwndMain, hwndClient and hwndStatus into it; FillServices sets the 24
// service pointers, the four of 1.2 included (every Load does).
HostServices& Services();
void FillServices();

// The host the services talk to. With none, the services answer as if
// nothing were loaded.
void SetCurrentHost(PluginHost* host);
PluginHost* CurrentHost();

// HostAddMenuItem hands its four arguments to this (the window's Plugins
// menu). Without an adder the call does nothing.
using MenuItemAdder =
    std::function<void(const char* popup, const char* item, int position, MenuHandlerProc handler)>;
void SetMenuItemAdder(MenuItemAdder adder);

// HostNewMessageId: a time-based identifier, never the same as the one
// before (the clock is read again until it differs).
unsigned int NewMessageId();
// The identifier for one reading of the clock.
unsigned int MessageIdAt(const platform::SystemTime& time);

}  // namespace korvina
