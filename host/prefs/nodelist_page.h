// "Nodelist ": the files to compile, and the Compile button that hands them
// to the host's one nodelist compiler. The list lives only as long as the
// sheet; nothing of it is stored.
#pragma once

#include <string>

#include "host/prefs/property_sheet.h"

class QListWidget;
class QTreeWidget;

namespace korvina {
class NodelistCompiler;
}

namespace korvina::prefs {

// The folder the file dialog first starts in.
inline constexpr char kDefaultNodelistFolder[] = "d:\\fido\\nodelist\\";
// Files of every name: nodelists are named by day number, pointlists freely.
inline constexpr char kNodelistFilter[] = "Nodelist or pointlist files (*)";

// Template 144. Controls by object name: "1029" file list, "1030" Add,
// "1031" Delete, "1033" Compile, "1034" tree (always empty).
class CNodelistPage : public CPropertyPage {
  public:
    explicit CNodelistPage(NodelistCompiler& compiler);

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnAdd();
    void OnDelete();
    void OnCompile();

    const std::string& LastNodelistFolder() const { return lastNodelistFolder_; }

  private:
    NodelistCompiler& compiler_;
    std::string savedCurrentDirectory_;
    std::string lastNodelistFolder_;
    QListWidget* files_;
    QTreeWidget* tree_;
};

}  // namespace korvina::prefs
