// "Personal Info": the user's name and up to sixteen AKAs.
#pragma once

#include <string>

#include "host/prefs/property_sheet.h"

class QComboBox;
class QLineEdit;

namespace korvina {
class PluginHost;
}

namespace korvina::prefs {

inline constexpr int kMaxAkas = 16;

// Template 142. Controls by object name: "1013" name, "1016" AKA combo box,
// "1018" Add, "1019" Del. Works on the host's copies of the user data; OK
// replaces them and writes them to the settings file, Cancel keeps them.
class CNamePage : public CPropertyPage {
  public:
    explicit CNamePage(PluginHost& host);

    void OnInitDialog() override;
    void OnOK() override;

    void OnAdd();
    void OnDel();

  private:
    // Controls to members (true) or members to controls (false).
    void UpdateData(bool save);

    PluginHost& host_;
    std::string name_;
    std::string aka_;
    QLineEdit* nameEdit_;
    QComboBox* akas_;
};

}  // namespace korvina::prefs
