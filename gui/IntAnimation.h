#pragma once

#include <QVariantAnimation>

namespace Vorla::GUI {

// A variant animation over integers that reports each value as an int.
class IntAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    explicit IntAnimation(QObject* parent = nullptr);

signals:
    void valueChanged(int value);

protected:
    void updateCurrentValue(const QVariant& value) override;
    // (to - from) * progress + from in single precision, truncated toward
    // zero: the end value comes only at the end.
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;
};

} // namespace Vorla::GUI
