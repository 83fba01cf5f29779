// "Nodelist ": the files to compile, and the Compile button that hands them
// to the host's one nodelist compiler. The list lives only as long as the
// sheet; nothing of it is stored.
#pragma once

#include <string>

#include "host/prefs/property_sheet.h"

class QLabel;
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

// Controls by object name: "files" (each row shows a file's name, then its
// folder, and keeps the full lower-case path), "addFile", "deleteFile",
// "compile", "result" (what the last Compile did), "tree" (always empty).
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
    QLabel* result_;
};

}  // namespace korvina::prefs
