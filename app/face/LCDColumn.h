#pragma once

#include "app/face/LCDText.h"

#include <vector>

namespace kx57 {

// Lays pieces of text out top to bottom in a column, like a vertical stack with
// leading alignment.
class LCDColumn {
public:
    LCDColumn(std::vector<LCDText>& out, double left, double top, double width, double spacing)
        : out_(out), left_(left), y_(top), width_(width), spacing_(spacing)
    {
    }

    // A text of at most `maxLines` lines (0: unlimited); `fullWidth` stretches
    // its rect across the column (for right alignment and whole-row buttons).
    LCDText& add(const QString& text, const QFont& font, int maxLines = 1, bool fullWidth = false,
                 double margin = 0);
    // Extra room before the next child.
    void skip(double pixels) { y_ += pixels; }
    // Starts a horizontal row of the given height at the current position.
    double beginRow(double height);

    double y() const { return y_; }
    double left() const { return left_; }
    double width() const { return width_; }

private:
    void gap();

    std::vector<LCDText>& out_;
    double left_, y_, width_, spacing_;
    bool first_ = true;
};

} // namespace kx57
