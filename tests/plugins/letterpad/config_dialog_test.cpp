// The configuration dialog's font and colour choosers and what they record.
#include "plugins/letterpad/config_dialog.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/dialogs.h"
#include "plugins/letterpad/view_lines.h"
#include "tests/support/scoped.h"

namespace korvina::letterpad {
namespace {

// Runs the real dialog without a user. The modal handler gets the dialog, presses its buttons and
// returns the result, while the font and colour handlers answer the choosers those buttons open.
// formats_ lives as long as the test, so a second Run starts from what the first one recorded.
class ConfigDialogTest : public ::testing::Test {
  protected:
    // A test answers the choosers for its whole run; the fixture's end puts
    // back the handlers from before.
    fixtures::ScopedHandler<platform::ModalHandler> modal_{platform::SetModalHandler, nullptr};
    fixtures::ScopedHandler<platform::FontHandler> font_{platform::SetFontHandler, nullptr};
    fixtures::ScopedHandler<platform::ColourHandler> colour_{platform::SetColourHandler, nullptr};

    // Runs the dialog, clicking the buttons named in turn and then OK or
    // Cancel; `seen` gets each sample's text as the dialog closes.
    int Run(std::vector<QString> names, bool ok) {
        // The names and the OK flag are captured by copy because the handler stays installed after
        // Run has returned.
        platform::SetModalHandler([=, this](QDialog& dialog) {
            for (const QString& name : names) {
                auto* button = dialog.findChild<QPushButton*>(name);
                EXPECT_NE(button, nullptr) << name.toStdString();
                // EXPECT_NE does not stop the handler, and ASSERT_NE cannot be used in a lambda
                // that returns a value, so a missing button is skipped by hand.
                if (button)
                    button->click();
            }
            // This order fixes the indices of seen_: 0 normal, 1 quoted, 2 system, 3 origin. A
            // missing label adds "?" so that the later ones keep their place.
            for (const char* sample :
                 {"normalSample", "quotedSample", "systemSample", "originSample"}) {
                auto* label = dialog.findChild<QLabel*>(sample);
                seen_.push_back(label ? label->text() : QString("?"));
            }
            auto* box = dialog.findChild<QDialogButtonBox*>();
            // Closes the dialog, which sets the result returned on the next line.
            box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            return dialog.result();
        });
        // Leaves only the samples of the latest run.
        seen_.clear();
        return RunConfigDialog(nullptr, formats_, inUse_);
    }

    TextFormats formats_;
    QFont inUse_ = QFont("DejaVu Sans Mono", 11);
    std::vector<QString> seen_;
};

TEST_F(ConfigDialogTest, EachKindOfLineHasItsFontStartingOnTheFontInUse) {
    std::vector<QString> startedOn;
    // The font is passed both ways: on entry it is the one the chooser opens on, and on return
    // true it is the user's choice.
    platform::SetFontHandler([&](QFont& font, QWidget*) {
        startedOn.push_back(font.family() + " " + QString::number(font.pointSizeF()));
        font = QFont("DejaVu Serif", 14, 700, true);
        font.setUnderline(true);
        return true;
    });
    // Pressing quotedFont twice shows that the second opening starts from the first choice, while
    // originFont in between still starts from the view's font.
    EXPECT_EQ(Run({"quotedFont", "originFont", "quotedFont"}, true), QDialog::Accepted);
    // The chooser opens on the font in use: the view's own, then the one
    // just chosen for that kind.
    EXPECT_EQ(startedOn, (std::vector<QString>{"DejaVu Sans Mono 11", "DejaVu Sans Mono 11",
                                               "DejaVu Serif 14"}));
    EXPECT_EQ(formats_.normal, CharFormat{}) << "only the kinds whose button was pressed change";
    EXPECT_EQ(formats_.system, CharFormat{});
    for (const CharFormat* f : {&formats_.quoted, &formats_.origin}) {
        EXPECT_EQ(f->face, "DejaVu Serif");
        EXPECT_EQ(f->height, 14);
        EXPECT_EQ(f->weight, 700);
        EXPECT_TRUE(f->bold);
        EXPECT_TRUE(f->italic);
        EXPECT_TRUE(f->underline);
        EXPECT_EQ(f->colour, 0u) << "the kind's own colour";
    }
    EXPECT_EQ(seen_[0], "DejaVu Sans Mono, 11 pt");
    EXPECT_EQ(seen_[1], "DejaVu Serif, 14 pt");

    platform::SetFontHandler([](QFont& font, QWidget*) {
        // Weight 600 is the telling value: QFont::bold() is already true for it, so the flag
        // cannot simply be copied from there.
        font = QFont("DejaVu Sans", 10, 600);
        return true;
    });
    EXPECT_EQ(Run({"normalFont"}, false), QDialog::Rejected);
    EXPECT_EQ(formats_.normal.face, "DejaVu Sans")
        << "the choice is kept even when the dialog is cancelled";
    EXPECT_FALSE(formats_.normal.bold) << "bold only for a weight of exactly 700";
}

TEST_F(ConfigDialogTest, ColoursStartOnTheKindsColourAndKeepTheFontInUse) {
    std::vector<QColor> startedOn;
    // Records the colour the chooser opens on, then chooses one whose three parts all differ, so
    // that swapped channels would show up.
    platform::SetColourHandler([&](QColor& colour, QWidget*) {
        startedOn.push_back(colour);
        colour = QColor(255, 128, 0);
        return true;
    });
    Run({"systemColour", "quotedColour"}, true);
    // No colour has been set in formats_ yet, so the choosers open on the colours these kinds have
    // by themselves.
    EXPECT_EQ(startedOn, (std::vector<QColor>{QColor(176, 176, 176), QColor(255, 255, 0)}));
    // Red is in the lowest byte: 255, 128, 0 becomes 0x00, 0x80, 0xFF from the top down, the
    // reverse of the usual RGB notation.
    EXPECT_EQ(formats_.system.colour, 0x0080FFu);
    // A format needs a face to be kept: the one in use.
    EXPECT_EQ(formats_.system.face, "DejaVu Sans Mono");
    EXPECT_EQ(formats_.quoted.colour, 0x0080FFu);
    EXPECT_EQ(formats_.normal, CharFormat{});
}

TEST_F(ConfigDialogTest, CancelledChoosersLeaveTheFormats) {
    // One format is filled beforehand, so the test covers both an existing format that must
    // survive and empty ones that must stay empty.
    formats_.system.face = "Kept";
    // Both handlers change their argument before returning false, as a chooser might; the change
    // has to be thrown away.
    platform::SetFontHandler([](QFont& font, QWidget*) {
        font = QFont("Other");
        return false;
    });
    platform::SetColourHandler([](QColor& colour, QWidget*) {
        colour = Qt::red;
        return false;
    });
    Run({"normalFont", "systemFont", "normalColour", "originColour"}, true);
    EXPECT_EQ(formats_.normal, CharFormat{});
    EXPECT_EQ(formats_.origin, CharFormat{});
    EXPECT_EQ(formats_.system.face, "Kept");
}

TEST_F(ConfigDialogTest, ButtonTextsAreNotCut) {
    // Sets its own handler instead of using Run, since the buttons have to be measured while the
    // dialog is open.
    platform::SetModalHandler([](QDialog& dialog) {
        // The layout gives the buttons their final widths only once the dialog is shown; before
        // that width() would mean nothing.
        dialog.show();
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            EXPECT_GE(button->sizeHint().width(), needed) << button->text().toStdString();
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
        return int(QDialog::Rejected);
    });
    RunConfigDialog(nullptr, formats_, inUse_);
}

}  // namespace
}  // namespace korvina::letterpad
