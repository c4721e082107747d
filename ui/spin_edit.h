#pragma once
// A spin edit for integers in a range. While the user types, any integer (or nothing) may stand in the
// field, so its text can lie outside the range for a while; leaving the field brings the value into the
// range, an empty field giving the minimum.
#include <QSpinBox>
#include <optional>

namespace quelm {

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

    // The integer the field's text holds at this moment, in range or not; none for an empty field.
    std::optional<int> TextValue() const;
    // The field's value brought into the range, as leaving the field would make it.
    int ClampedValue() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace quelm
