/*
 * Lets a QSpinBox hold integers outside its range while the user types, and settles them when the
 * field is fixed up. validate and fixup share ParseInteger, so both accept the same texts as
 * numbers. Text in range is Acceptable; an out-of-range integer, a lone sign or an empty field is
 * Intermediate; anything else is Invalid. fixup clamps the number into the range, and unparsable
 * text becomes the minimum.
 */
#include "ui/spin_edit.h"

#include <QLineEdit>
#include <algorithm>

namespace quelm {

namespace {

std::optional<int> ParseInteger(const QString& text) {
    bool ok = false;
    // Surrounding blanks are ignored and only base 10 is read; empty text, other characters or a
    // number beyond int leave ok false.
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

std::optional<int> TSpinEdit::TextValue() const {
    return ParseInteger(lineEdit()->text());
}

int TSpinEdit::ClampedValue() const {
    const std::optional<int> v = TextValue();
    // With a range of 1 to 10, the text "25" gives 10 and an empty field gives 1.
    return v ? std::clamp(*v, minimum(), maximum()) : minimum();
}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
    const QString t = input.trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return QValidator::Intermediate;
    const std::optional<int> v = ParseInteger(t);
    if (!v) // not a number, or too long for one
        return QValidator::Invalid;
    // Intermediate lets the text stand while typing: in a range of 10 to 20, the "1" typed on the
    // way to "15" is kept rather than rejected.
    return *v >= minimum() && *v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TSpinEdit::fixup(QString& input) const {
    const std::optional<int> v = ParseInteger(input);
    // The same clamp as ClampedValue, so the fixed-up text matches what that method reports.
    input = QString::number(v ? std::clamp(*v, minimum(), maximum()) : minimum());
}

} // namespace quelm
