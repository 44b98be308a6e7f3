#include "app/face/CalculatorView.h"

#include "app/model/AppModel.h"
#include "base/Unicode.h"

#include <charconv>
#include <cstdint>

namespace kx57 {

CalculatorView::CalculatorView(AppModel& model, QWidget* parent) : QWidget(parent), model_(&model)
{
    setFixedWidth(int(faceWidth));
}

QSize CalculatorView::sizeHint() const { return QSize(int(faceWidth), int(nominalHeight)); }

bool CalculatorView::isWholeNumber(const QString& title)
{
    const std::string text = title.toStdString();
    std::size_t start = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        start = 1;
    if (start == text.size())
        return false;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    std::int64_t value = 0;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

double CalculatorView::fontSize(const QString& title, bool small)
{
    if (Unicode::graphemeCount(title.toStdString()) > 4)
        return 9;
    if (isWholeNumber(title))
        return 17;
    return small ? 10 : 12;
}

} // namespace kx57
