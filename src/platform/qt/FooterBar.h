#pragma once

#include <QFont>
#include <QSizeF>

#include "platform/qt/QtPictureLoader.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace dravon38::qt {

// One key of the footer bar: its picture above its text on its colour.
class FooterKey : public QAbstractButton {
public:
    FooterKey(QWidget* parent, int number);
    int number() const noexcept { return number_; }

    void setPicture(std::shared_ptr<const QtPictureData> picture, QSize natural);
    bool hasPicture() const noexcept { return picture_ != nullptr; }
    void setColor(const QColor& c);
    const QColor& color() const noexcept { return color_; }
    void setCaption(const QString& text);
    const QString& caption() const noexcept { return caption_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int number_;
    std::shared_ptr<const QtPictureData> picture_;
    QSize natural_;
    QColor color_{0xC0, 0xC0, 0xC0};
    QString caption_;
    // The caption's font for the caption and text area it was fitted to.
    QFont captionFont_;
    std::pair<QString, QSizeF> fittedFor_;
};

// The footer key bar: keys 1 to 11 side by side across the bar, each
// finger-sized, named "Fusszeile_Taste_<n>". A click reports the key's number.
class FooterBar : public QWidget {
public:
    static constexpr int keyCount = 11;

    explicit FooterBar(QWidget* parent);
    FooterKey* key(int number) const; // nullptr outside 1 to 11

    std::function<void(int)> clicked;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    std::array<FooterKey*, keyCount> keys_{};
};

} // namespace dravon38::qt
