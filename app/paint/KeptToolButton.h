#pragma once

#include "app/paint/KeptPicture.h"

#include <QToolButton>

namespace kx57 {

// A tool button on a white row, shown from a picture kept while its icon,
// text and state stay the same; hovered, held or focused, it paints live.
class KeptToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeptPicture kept_;
};

} // namespace kx57
