#include "host/gui/app.h"

#include <QApplication>
#include <QTimer>

#include "host/core/settings.h"
#include "host/gui/app_icon.h"
#include "host/gui/main_frame.h"
#include "host/gui/resources.h"
#include "platform/qt/dialogs.h"

namespace korvina::gui {

CKorvinaApp::CKorvinaApp() = default;

// The frame goes first, while the application object still exists: its
// destruction unloads the plug-ins, whose windows need the toolkit.
CKorvinaApp::~CKorvinaApp() {
    frame_.reset();
}

bool CKorvinaApp::InitInstance(int argc, const char* const* argv) {
    InitSettingsPath(argc, argv);
    // The name the settings of the toolkit would be kept under; the host
    // itself keeps nothing there.
    QCoreApplication::setOrganizationName(QStringLiteral("Korvina mail reader"));
    QCoreApplication::setApplicationName(QString::fromLatin1(kTitle));
    // Lets the desktop match the window to the installed menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvina.Korvina"));
    QApplication::setWindowIcon(AppIcon());
    platform::InstallQtMessageBoxes();

    frame_ = std::make_unique<CMainFrame>();
    frame_->SetEndsApplication(true);
    if (!frame_->Create()) {
        frame_.reset();
        return false;
    }
    frame_->setWindowIcon(AppIcon());
    frame_->showNormal();
    frame_->repaint();
    // Once the window is up and the event loop runs, say which plug-ins of
    // the list could not be loaded, so that a grey window has a reason.
    QTimer::singleShot(0, frame_.get(), [frame = frame_.get()] { frame->ReportLoadFailures(); });
    return true;
}

}  // namespace korvina::gui
