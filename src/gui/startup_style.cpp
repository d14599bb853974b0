#include "gui/startup_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

#include "gui/look.h"

namespace brevik {

namespace {

// A standard icon of a style, fetched from that style the first time it is asked for.
class DeferredIconEngine : public QIconEngine {
  public:
    DeferredIconEngine(QStyle* style, QStyle::StandardPixmap which)
        : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }
    QString key() const override { return QStringLiteral("BrevikDeferredIcon"); }

  private:
    QIcon& Icon() {
        if (!loaded_ && style_) icon_ = style_->standardIcon(which_);
        loaded_ = true;
        return icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    QIcon icon_;
    bool loaded_ = false;
};

// The focus frame over what the style drew: the styles' own mark (a thin tint of the highlight
// colour) all but vanishes on the pastel panels.
void DrawFocusFrame(const QStyleOption* option, QPainter* painter) {
    if (!(option->state & QStyle::State_HasFocus) || !(option->state & QStyle::State_Enabled)) {
        return;
    }
    const QRect r = option->rect;
    const int w = std::min({kFocusFrameWidth, r.width() / 2, r.height() / 2});
    painter->fillRect(QRect(r.left(), r.top(), r.width(), w), kFocusFrame);
    painter->fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), kFocusFrame);
    painter->fillRect(QRect(r.left(), r.top(), w, r.height()), kFocusFrame);
    painter->fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), kFocusFrame);
}

class StartupStyle : public QProxyStyle {
  public:
    explicit StartupStyle(const QString& key) : QProxyStyle(key) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // An edit box with a frame; the frameless one inside a spin box is marked by its box.
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (element == PE_PanelLineEdit && frame && frame->lineWidth > 0) {
            DrawFocusFrame(option, painter);
        }
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButton) DrawFocusFrame(option, painter);
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton) {
            return QIcon(new DeferredIconEngine(baseStyle(), which));
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

}  // namespace

void InstallStartupStyle() {
    // Around the style the application chose: the desktop's, or one asked for with -style or
    // QT_STYLE_OVERRIDE.
    QApplication::setStyle(new StartupStyle(QApplication::style()->name()));
    QApplication::setPalette(OwnPalette());
}

}  // namespace brevik
