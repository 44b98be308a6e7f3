/*
 * An empty widget so far as shown: its constructor only stores the model.
 */
#include "app/studio/GraphStudioView.h"

#include "app/model/AppModel.h"

namespace kx57 {

GraphStudioView::GraphStudioView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
}

} // namespace kx57
