#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>
#include <ostream>

#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/widget_test.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

// A colour as a failing test shows it.
inline void PrintTo(const QColor& c, std::ostream* os) {
    *os << c.name().toStdString();
}

namespace brevik::test {
namespace {

// WCAG 2 relative luminance of an sRGB colour, and the contrast ratio of two colours (1 to 21).
double Luminance(const QColor& c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ContrastRatio, MatchesTheKnownValues) {
    EXPECT_NEAR(Contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(Contrast(QColor(118, 118, 118), Qt::white), 4.54, 0.01);  // the 4.5:1 grey
}

// The application's palette for as long as it lives, the one before restored after.
class AppPalette {
  public:
    explicit AppPalette(const QPalette& palette) : before_(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~AppPalette() { QApplication::setPalette(before_); }
    AppPalette(const AppPalette&) = delete;
    AppPalette& operator=(const AppPalette&) = delete;

  private:
    QPalette before_;
};

// A dark desktop theme as Qt hands it to the application: every role, or only the fields and
// faces darkened (a theme file that leaves the text colours to the default: black).
QPalette DarkTheme(bool textToo) {
    QPalette dark;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(g, QPalette::Window, QColor(49, 54, 59));
        dark.setColor(g, QPalette::Base, QColor(35, 38, 41));
        dark.setColor(g, QPalette::AlternateBase, QColor(49, 54, 59));
        dark.setColor(g, QPalette::Button, QColor(49, 54, 59));
        if (!textToo) continue;
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText}) {
            dark.setColor(g, role, QColor(239, 240, 241));
        }
    }
    return dark;
}

class LookTest : public ::testing::Test {
  protected:
    std::unique_ptr<TForm1> Build() {
        auto window = std::make_unique<TForm1>(ui, documents.path(), program.path() + "/");
        window->show();
        QCoreApplication::processEvents();
        return window;
    }
    void TearDown() override { ui.ExpectScriptUsedUp(); }

    TempDir documents;
    TempDir program;
    ScriptedUi ui;
};

TEST_F(LookTest, BoxesAndButtonsStayReadableWhateverTheDesktopTheme) {
    struct Case {
        const char* theme;
        QPalette palette;
    } cases[] = {
        {"dark", DarkTheme(true)},
        {"dark fields, text left to the default", DarkTheme(false)},
        {"light", OwnPalette()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        AppPalette theme(c.palette);
        const std::unique_ptr<TForm1> window = Build();
        const QList<QLineEdit*> edits = window->centralWidget()->findChildren<QLineEdit*>();
        const QList<QPushButton*> buttons = window->centralWidget()->findChildren<QPushButton*>();
        ASSERT_EQ(edits.size(), SlotCount);
        ASSERT_EQ(buttons.size(), 2 * SlotCount);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (const QLineEdit* edit : edits) {
                SCOPED_TRACE(edit->objectName().toStdString());
                const QPalette& p = edit->palette();
                EXPECT_GE(Contrast(p.color(group, QPalette::Base), p.color(group, QPalette::Text)),
                          4.5);
                // The light box the panels were drawn for, under any theme.
                EXPECT_EQ(p.color(group, QPalette::Base), OwnPalette().color(QPalette::Base));
            }
            for (const QPushButton* button : buttons) {
                SCOPED_TRACE(button->objectName().toStdString());
                const QPalette& p = button->palette();
                EXPECT_GE(Contrast(p.color(group, QPalette::Button),
                                   p.color(group, QPalette::ButtonText)),
                          4.5);
                EXPECT_EQ(p.color(group, QPalette::Button), OwnPalette().color(QPalette::Button));
            }
            const QPalette& menu = window->menuBar()->palette();
            EXPECT_GE(Contrast(menu.color(group, QPalette::Window),
                               menu.color(group, QPalette::WindowText)),
                      4.5);
        }
        // As drawn: the middle of an empty box is its light base.
        auto* edit = Find<QLineEdit>(window.get(), QStringLiteral("edBD3"));
        const QImage drawn = edit->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2),
                  OwnPalette().color(QPalette::Base));
    }
}

TEST_F(LookTest, TheFocusFrameStandsOutOnEveryPanelAndFollowsTheFocus) {
    AppPalette theme(DarkTheme(true));
    const std::unique_ptr<TForm1> window = Build();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // On each of the three panel colours, a box and a button.
    const char* controls[] = {"edBD1",      "btnBrowseBD1", "edSD1",
                              "btnPlaySD2", "edTomH",       "btnBrowseTomM"};
    for (const char* name : controls) {
        SCOPED_TRACE(name);
        auto* control = Find<QWidget>(window.get(), QString::fromLatin1(name));
        const QRect before = control->geometry();
        const QColor panel = control->parentWidget()->palette().color(QPalette::Window);
        EXPECT_GE(Contrast(kFocusFrame, panel), 3.0);  // WCAG's minimum for a focus mark
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        const QImage focused = control->grab().toImage();
        const int w = focused.width();
        const int h = focused.height();
        // Both pixels of the frame on each side.
        const QPoint frame[] = {{0, h / 2}, {1, h / 2}, {w - 1, h / 2}, {w - 2, h / 2},
                                {w / 2, 0}, {w / 2, 1}, {w / 2, h - 1}, {w / 2, h - 2}};
        for (const QPoint& at : frame) {
            EXPECT_EQ(focused.pixelColor(at), kFocusFrame) << at.x() << "," << at.y();
        }
        EXPECT_NE(focused.pixelColor(w / 2, 2), kFocusFrame);  // 2 pixels wide, no more
        EXPECT_EQ(control->geometry(), before);

        // Gone once the focus moves on.
        Find<QWidget>(window.get(), QStringLiteral("edChna"))->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage unfocused = control->grab().toImage();
        for (const QPoint& at : frame) {
            EXPECT_NE(unfocused.pixelColor(at), kFocusFrame) << at.x() << "," << at.y();
        }
    }
}

}  // namespace
}  // namespace brevik::test
