// The application object: start-up of the korvina program.
#pragma once

#include <memory>

namespace korvina::gui {

class CMainFrame;

class CKorvinaApp {
  public:
    CKorvinaApp();
    ~CKorvinaApp();

    // Fixes the settings path from the executable's directory and the
    // "/cfg:" arguments, then creates, shows and paints the main frame
    // (which loads every plug-in). Needs a QApplication. False when the
    // frame could not be created.
    bool InitInstance(int argc, const char* const* argv);

    CMainFrame* Frame() const { return frame_.get(); }

  private:
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace korvina::gui
