#pragma once

#include <QString>

#include <string>
#include <vector>

namespace kx57 {

// One entry of the Python tab's Examples menu.
struct NotebookExample {
    QString title;
    std::string source;
};

// The Examples menu, in menu order.
const std::vector<NotebookExample>& notebookExamples();

} // namespace kx57
