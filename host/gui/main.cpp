// The korvina program.
//
// KORVINA_QUIT_AFTER_MS=<n> closes the main window n milliseconds after
// start-up, as a user would; the tests use it to start and stop the real
// program without a display.
#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "host/gui/app.h"
#include "host/gui/main_frame.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    korvina::gui::CKorvinaApp korvina;
    if (!korvina.InitInstance(argc, argv))
        return 1;

    if (const char* quitAfter = std::getenv("KORVINA_QUIT_AFTER_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(quitAfter, &end, 10);
        if (end != quitAfter && ms >= 0) {
            QTimer::singleShot(static_cast<int>(ms), korvina.Frame(),
                               [&korvina] { korvina.Frame()->close(); });
        }
    }
    return app.exec();
}
