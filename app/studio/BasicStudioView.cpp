/*
 * Hands the parent to QWidget and keeps the model by reference.
 */
#include "app/studio/BasicStudioView.h"

#include "app/model/AppModel.h"

namespace kx57 {

BasicStudioView::BasicStudioView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
}

} // namespace kx57
