#pragma once

#include <dravon38/ValueState.h>

#include "platform/Control.h"
#include "platform/qt/LinkLostBand.h"
#include "platform/qt/QtPictureLoader.h"
#include "platform/qt/TextLook.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QFrame>
#include <QStringList>
#include <QWidget>

#include <map>

class QMouseEvent;
class QPainter;

#include <functional>
#include <memory>
#include <optional>

class QPainter;

// The plain screen widgets of the runtime's controls. Each setter that gets
// the value the widget already shows returns without asking for a repaint,
// so a refresh that changes nothing draws nothing.
namespace dravon38::qt {

QColor toColor(Farbe f);
Farbe toFarbe(const QColor& c);

// The neutral grey of the panel's surfaces behind pictures and covers.
QColor panelGrey();

// The look and focus of the two entry dialogs: a framed, filled panel that takes the keyboard.
void styleAsDialog(QFrame& dialog);

// A panel with rounded corners of radius filling area, with a one-pixel
// border; drawn without Qt's threads, however tall.
void paintRoundedPanel(QPainter& p, const QRect& area, double radius, const QColor& fill, const QColor& border);

// A padlock of size (its width) with its left edge at left, centred on centreY.
void drawPadlock(QPainter& p, double left, double centreY, double size, const QColor& colour);

class BackdropWidget;

// A text drawn in one line, shrunk to fit its rectangle when it is too wide.
class TextWidget : public QWidget {
public:
    explicit TextWidget(QWidget* parent);

    void setText(const QString& text);
    const QString& text() const noexcept { return text_; }
    void setTextAlignment(Qt::Alignment a);
    Qt::Alignment textAlignment() const noexcept { return align_; }
    void setTextColor(const QColor& c);
    const QColor& textColor() const noexcept { return color_; }
    void setPoints(double points, bool rightToLeft);
    double points() const noexcept { return points_; }
    // How far the value shown can be trusted; see textLook().
    void setValueState(ValueState s);
    ValueState valueState() const noexcept { return valueState_; }
    // The widest text the widget shows as a value ("-999.9"): the value is
    // drawn in the largest bold font in which that text fits the widget, at
    // every size and in every language, so that all values of a screen have
    // digits of one size. Empty: the font of the points set.
    void setWidestValue(const QString& widest);
    const QString& widestValue() const noexcept { return widest_; }
    // The font a value is drawn in within a text area of this size.
    QFont valueFont(const QSizeF& area) const;
    // Where the text is drawn inside the widget (its value area).
    virtual QRectF textArea() const { return rect(); }
    // The panel the widget may stand on (a row's band). Where it lies wholly
    // inside that panel's opaque part, the widget draws the panel's look
    // behind its text itself and paints opaquely: a changing value then
    // repaints itself alone, not the band, the background and the screen below.
    void setUnderlay(std::function<const BackdropWidget*(const QRect& geometry)> find);
    // The panel drawn behind the text now; nullptr: the widget is see-through.
    const BackdropWidget* underlay() const noexcept { return underlay_; }

protected:
    void paintEvent(QPaintEvent*) override;
    // Draws the text into area as look says, shrunk to fit, with the marker
    // of a value that is not live before it, never over it.
    void paintText(QPainter& p, const QRectF& area, const TextLook& look) const;

    // Asks for a repaint, deciding first whether the widget paints opaquely.
    void changed();

private:
    QString widest_;
    mutable QSizeF fittedFor_;
    mutable QFont fitted_;
    std::function<const BackdropWidget*(const QRect&)> findUnderlay_;
    const BackdropWidget* underlay_ = nullptr;
    QString text_;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignVCenter;
    QColor color_{Qt::black};
    double points_ = 0;
    bool rightToLeft_ = false;
    ValueState valueState_ = ValueState::Good;
};

// An entry field: a boxed text that reports presses while enabled. Its look
// follows from its state in one place, look(), so that whatever else the
// screen comes to show about a field joins there.
class FieldWidget : public TextWidget {
public:
    // What the screen shows about the field besides its value and the text
    // colour the component gives it (black released, grey locked, dark green
    // while a change waits).
    struct State {
        bool editing = false;         // an entry dialog is open on the field
        bool focused = false;         // the keyboard's focus frame stands on it
        bool operationLocked = false; // operation is not permitted on this screen
        bool refused = false;         // the machine refused its value or left it unanswered
    };
    // How the field is drawn.
    struct Look {
        QColor fill;
        QColor border;
        int borderWidth = 1;
        QColor text;
        bool dashed = false; // the edge of a value that is not live
        TextLook value;      // the value's own look: its text and the marker of one not live
    };

    explicit FieldWidget(QWidget* parent);
    // Button and shift as the runtime numbers them, position in pixels.
    std::function<void(int button, int shift, QPoint at)> pressed;

    void setEditing(bool editing);
    void setFocusFrame(bool focused);
    void setOperationLocked(bool locked);
    void setWriteRefused(bool refused);
    const State& state() const noexcept { return state_; }
    Look look() const;
    QRectF textArea() const override;

    // A press on the field with the buttons and keys of e (a press beside
    // the field, in its cell, or none: the left button), at `at` in the field.
    void press(QPoint at, const QMouseEvent* e = nullptr);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void setState(State s);
    State state_;
};

// A picture at its natural size from the top-left corner; with a fill it is
// a cover that hides what lies below it.
class PictureWidget : public QWidget {
public:
    explicit PictureWidget(QWidget* parent, bool filled);
    void setPicture(std::shared_ptr<const QtPictureData> picture, QSize natural);
    bool hasPicture() const noexcept { return picture_ != nullptr; }
    // The colour a filled one shows where its picture does not reach (the panel colour unless set).
    void setFill(const QColor& c);
    const QColor& fill() const noexcept { return fill_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void coverOpaquely();

    std::shared_ptr<const QtPictureData> picture_;
    QSize natural_;
    bool filled_;
    QColor fill_;
};

// A straight line between two points of its parent, in pixels.
class LineWidget : public QWidget {
public:
    explicit LineWidget(QWidget* parent);
    void setLine(QPoint from, QPoint to, int width);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPoint from_, to_;
    int width_ = 1;
};

// The band at the top: machine designation on the left, date and time on the
// right, in the middle a lock with its text while operation is locked, and
// between them, while the link to the machine is down, a band that says so.
class HeaderBand : public QWidget {
public:
    explicit HeaderBand(QWidget* parent);
    void setDesignation(const QString& text);
    // Empty: no lock.
    void setLockNotice(const QString& text);
    const QString& lockNotice() const noexcept { return lockNotice_; }
    // Where the band takes the time from (tests fix it).
    void setClock(std::function<QDateTime()> clock);
    // The link is down since the time given, for the reason given (a line in
    // the screen's language); nothing: it is up.
    void setLinkLost(const std::optional<QDateTime>& since, const QString& reason = {});
    // The band's first line, with "%1" where the time goes.
    void setLinkLostText(const QString& text);
    LinkLostBand* linkLostBand() const noexcept { return band_; }
    // The notice of kind (0 the most urgent; see HeaderNotice); empty: none of that kind.
    void setNotice(int kind, const QString& text);
    // The notices shown now, the most urgent first (tests).
    QStringList shownNotices() const;
    // How the notices are drawn: their lines (a long notice on two), each
    // line's rectangle and the font, the largest that fits between the
    // designation and the clock.
    struct NoticeLayout {
        QStringList lines;
        QList<QRect> rects;
        QFont font;
    };
    NoticeLayout noticeLayout() const;
    // Who is logged in, drawn under the designation; empty: nobody.
    void setOperator(const QString& name);
    const QString& operatorName() const noexcept { return operator_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    QFont headerFont() const;
    QString timeText() const;
    void placeBand();
    void paintLock(QPainter& p, QFont f) const;
    void paintNotices(QPainter& p) const;
    // Between the designation and the clock, never over either of them.
    QRect middle() const;
    QString designation_;
    QString operator_;
    std::map<int, QString> notices_;
    QString lockNotice_;
    QString shownTime_;
    std::function<QDateTime()> clock_;
    int timerId_ = 0;
    LinkLostBand* band_;
    std::optional<QDateTime> linkLost_;
    QString linkReason_;
};

// A panel drawn behind a control and shown with it: the band of a row, the
// lamp panel. It lies just above the background and takes no presses; it is
// placed from its design rectangle when shown, as the background pictures
// are drawn: Int(twips x factor / 15) pixels.
class BackdropWidget : public QWidget {
public:
    enum class Look { SetpointRow, ActualRow, Column, Panel };
    // factors gives FaktorX and FaktorY of the screen when the backdrop is shown.
    BackdropWidget(QWidget* host, Look look, QRectF designTwips, std::function<QPointF()> factors);
    Look look() const noexcept { return look_; }
    // Where it stands for factors f, in pixels of its host.
    QRect placedFor(QPointF f) const;
    // A widget of the same parent at `area` lies on the opaque inside of this
    // panel, clear of its edge and corners, while the panel is shown.
    bool coversOpaquely(const QRect& area) const;
    // Paints the part of the panel behind a widget of the same parent at `area` into p (the widget's painter).
    void paintBehind(QPainter& p, const QRect& area) const;
    // Where the bobbin columns shown end, in pixels of the host (none: at the
    // design's edge). A row's band ends there, and the last column shown
    // closes with a separator bar of its own: the columns of bobbins a
    // machine lacks leave no band and no open side behind.
    void setColumnsEnd(std::function<std::optional<int>(QPointF factors)> end);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void paintLook(QPainter& p) const;
    // The last column shown, with bobbins of the design beyond it: it closes with a bar.
    bool closesRight() const;
    Look look_;
    QRectF design_;
    std::function<QPointF()> factors_;
    std::function<std::optional<int>(QPointF)> columnsEnd_;
    QPointF shown_{1, 1};
};

// A frame piece: a bar with a dark edge on each side its design asks for,
// and a closing bottom edge while Rand is set.
class FrameWidget : public QWidget {
public:
    FrameWidget(QWidget* parent, bool links, bool rechts, bool oben, bool unten);
    void setRand(bool rand);
    bool rand() const noexcept { return rand_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool links_, rechts_, oben_, unten_;
    bool rand_ = false;
};

} // namespace dravon38::qt
