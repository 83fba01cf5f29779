// "Keyboard mapping": six hot-key fields that are shown and nothing more.
// The keys the reader answers to are fixed in the main window; nothing typed
// here is loaded, kept or stored.
#pragma once

#include "host/prefs/property_sheet.h"

namespace korvina::prefs {

// Template 141. Hot-key fields (CHotKeyCtrl) "1017" to "1022".
class CKbMapPage : public CPropertyPage {
  public:
    CKbMapPage();
};

}  // namespace korvina::prefs
