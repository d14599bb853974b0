/*
 * Tests for TAboutForm, the about box. They check that the window is frameless, has a fixed white
 * client area and a one-pixel black line inside its edge, and show each control's parent, position
 * and text from one case table. Each test builds its own form. The last test opens the form
 * modally three times; the callback registered with WhenModalOpens clicks OK while ShowModal is
 * still running.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/version.h"
#include "gui/about_box.h"
#include "gui/widget_test.h"

namespace brevik::test {
namespace {

TEST(AboutBoxTest, HasNoTitleBarAndAWhiteFixedClientArea) {
    TAboutForm about;
    EXPECT_TRUE(about.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The border test below works out its pixel positions from this same 412 by 233 size.
    EXPECT_EQ(about.size(), QSize(412, 233));
    EXPECT_EQ(about.windowTitle().toStdString(), "About");
}

TEST(AboutBoxTest, ControlsAndTextsSitWhereTheLayoutPutsThem) {
    TAboutForm about;
    // Built from kBrevikVersion, so the expected text follows the constant rather than a copy of
    // it.
    const std::string version = std::string("Version ") + kBrevikVersion;
    struct Case {
        const char* name;
        const char* parent;
        QRect geometry;  // a zero size: only the position is fixed
        std::string text;
    } cases[] = {
        {"OK", "AboutForm", {174, 200, 75, 25}, "OK"},
        {"Panel1", "AboutForm", {8, 8, 385, 177}, ""},
        {"ProgramIcon", "Panel1", {8, 8, 185, 137}, ""},
        {"ProductName", "Panel1", {210, 13, 0, 0}, "Brevik"},
        {"lblDescription", "Panel1", {210, 30, 0, 0}, "Kawai R100 BIN File EPROM Builder"},
        {"Version", "Panel1", {210, 80, 0, 0}, version},
        {"Copyright", "Panel1", {210, 94, 0, 0}, "© 2026 The Brevik authors. MIT License."},
        {"Comments", "Panel1", {210, 109, 0, 0}, "Manual: Help > User Manual PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = Find<QWidget>(&about, c.name);
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), c.parent);
        // A case with zero width, such as ProductName's {210, 13, 0, 0}, is empty, so only its
        // top-left (210, 13) is compared and its size is left to the font.
        if (c.geometry.isEmpty()) {
            EXPECT_EQ(w->pos(), c.geometry.topLeft());
        } else {
            EXPECT_EQ(w->geometry(), c.geometry);
        }
        // Labels that hold a picture (ProgramIcon) are skipped. For text labels, x plus the text's
        // advance must stay within 385, Panel1's width. For example, lblDescription at x 210 has
        // 175 pixels for its text.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
            EXPECT_EQ(label->text().toStdString(), c.text);
            // Nothing runs past the panel's edge, where it would be cut off.
            EXPECT_LE(label->x() + label->fontMetrics().horizontalAdvance(label->text()), 385);
        }
        // Only the OK button is a push button, and its caption is checked like a label's text.
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text().toStdString(), c.text);
        }
    }
    // QFontInfo reports the font that was actually matched, so bold and pixel size are tested as
    // drawn, not as requested.
    const QFontInfo product(Find<QLabel>(&about, "ProductName")->font());
    EXPECT_TRUE(product.bold());
    EXPECT_EQ(product.pixelSize(), 13);
    EXPECT_EQ(QFontInfo(Find<QLabel>(&about, "Version")->font()).pixelSize(), 11);
}

TEST(AboutBoxTest, ShowsItsOwnPicture) {
    TAboutForm about;
    const QPixmap picture = Find<QLabel>(&about, "ProgramIcon")->pixmap();
    ASSERT_FALSE(picture.isNull());
    // The picture matches ProgramIcon's 185 by 137 geometry from the layout test.
    EXPECT_EQ(picture.size(), QSize(185, 137));
}

// A white edge, then a black line one pixel inside it, all round.
TEST(AboutBoxTest, PaintsABlackLineOnePixelInsideItsEdge) {
    TAboutForm about;
    about.show();
    // The form is shown before grab so that it is rendered at its laid-out size.
    const QImage image = about.grab().toImage();
    const int w = image.width();
    const int h = image.height();
    // This is an ASSERT because every case point below is derived from w and h. For 412 by 233,
    // (410, 231) must be black and (409, 230) white.
    ASSERT_EQ(QSize(w, h), QSize(412, 233));
    struct Case {
        QPoint at;
        QColor colour;
    } cases[] = {
        {{0, 0}, Qt::white},         {{w - 1, h - 1}, Qt::white}, {{w / 2, 0}, Qt::white},
        {{0, h / 2}, Qt::white},     {{1, 1}, Qt::black},         {{w - 2, h - 2}, Qt::black},
        {{w / 2, 1}, Qt::black},     {{1, h / 2}, Qt::black},     {{w - 2, h / 2}, Qt::black},
        {{w / 2, h - 2}, Qt::black}, {{2, 2}, Qt::white},         {{w - 3, h - 3}, Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        // rgb() gives both colours an opaque alpha, so only red, green and blue are compared.
        EXPECT_EQ(image.pixelColor(c.at).rgb(), c.colour.rgb());
    }
}

TEST(AboutBoxTest, OkClosesItAndItOpensAgainAnyNumberOfTimes) {
    TAboutForm about;
    // Three rounds check that closing with OK leaves the form able to open modally again.
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        QWidget* shown = nullptr;
        // The callback is registered before ShowModal because ShowModal does not return until OK
        // is clicked inside it.
        WhenModalOpens([&](QWidget* modal) {
            shown = modal;
            QTest::mouseClick(Find<QPushButton>(&about, "OK"), Qt::LeftButton);
        });
        about.ShowModal();
        EXPECT_EQ(shown, &about);
        EXPECT_FALSE(about.isVisible());
        // Clicking OK must both hide the form and report it as accepted.
        EXPECT_EQ(about.result(), QDialog::Accepted);
    }
}

}  // namespace
}  // namespace brevik::test
