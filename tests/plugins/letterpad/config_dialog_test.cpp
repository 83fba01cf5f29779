// The configuration dialog's font choosers and what they record.
#include "plugins/letterpad/config_dialog.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFont>
#include <QPushButton>

#include "platform/qt/dialogs.h"

namespace korvina::letterpad {
namespace {

class ConfigDialogTest : public ::testing::Test {
  protected:
    void TearDown() override {
        platform::SetModalHandler({});
        platform::SetFontHandler({});
    }

    // Runs the dialog, clicking the buttons of `ids` in turn and then `close`.
    int Run(std::vector<int> ids, int close) {
        platform::SetModalHandler([=](QDialog& dialog) {
            for (int id : ids)
                Button(dialog, id)->click();
            Button(dialog, close)->click();
            return dialog.result();
        });
        return RunConfigDialog(nullptr, normal_, system_);
    }

    static QPushButton* Button(QDialog& dialog, int id) {
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
        EXPECT_NE(button, nullptr) << id;
        return button;
    }

    CharFormat normal_, system_;
};

TEST_F(ConfigDialogTest, ConfirmedChoiceReplacesTheFormatOfItsButton) {
    platform::SetFontHandler([](QFont& font, QWidget*) {
        font = QFont("DejaVu Sans Mono", 14, 700, true);
        font.setUnderline(true);
        return true;
    });
    EXPECT_EQ(Run({4002}, 1), QDialog::Accepted);
    EXPECT_EQ(normal_, CharFormat{}) << "only the format of the button pressed changes";
    EXPECT_EQ(system_.face, "DejaVu Sans Mono");
    EXPECT_EQ(system_.height, 14);
    EXPECT_EQ(system_.weight, 700);
    EXPECT_TRUE(system_.bold);
    EXPECT_TRUE(system_.italic);
    EXPECT_TRUE(system_.underline);
    EXPECT_FALSE(system_.strikeOut);

    platform::SetFontHandler([](QFont& font, QWidget*) {
        font = QFont("DejaVu Sans", 10, 600);
        return true;
    });
    EXPECT_EQ(Run({4000}, 2), QDialog::Rejected);
    EXPECT_EQ(normal_.face, "DejaVu Sans")
        << "the choice is kept even when the dialog is cancelled";
    EXPECT_EQ(normal_.weight, 600);
    EXPECT_FALSE(normal_.bold) << "bold only for a weight of exactly 700";
}

TEST_F(ConfigDialogTest, CancelledChooserLeavesTheFormat) {
    system_.face = "Kept";
    platform::SetFontHandler([](QFont& font, QWidget*) {
        font = QFont("Other");
        return false;
    });
    Run({4000, 4002}, 1);
    EXPECT_EQ(normal_, CharFormat{});
    EXPECT_EQ(system_.face, "Kept");
}

}  // namespace
}  // namespace korvina::letterpad
