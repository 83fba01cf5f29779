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

// Controls by object name: "name", "akas" (the AKA box, its list sorted),
// "addAka", "delAka", "import" (Import from the tosser configuration). Works
// on the host's copies of the user data; OK replaces them and writes them to
// the settings file, Cancel keeps them.
class CNamePage : public CPropertyPage {
  public:
    explicit CNamePage(PluginHost& host);

    void OnInitDialog() override;
    void OnOK() override;

    // Adds the typed AKA when it is an FTN address not listed yet.
    void OnAdd();
    // Removes the listed AKA equal to the typed one, and clears the box.
    void OnDel();
    // Adds the name and addresses of the loaded crashmail or husky
    // configuration to the page; nothing is kept before OK.
    void OnImport();

  private:
    // The fields' texts in the host's 8-bit form. A value the user left as
    // it was shown keeps its own bytes, also when they do not decode in the
    // ANSI code page (the shown text has replacement characters then).
    std::string Name() const;
    std::string TypedAka() const;

    PluginHost& host_;
    std::string loadedName_;
    QLineEdit* nameEdit_;
    QComboBox* akas_;
};

}  // namespace korvina::prefs
