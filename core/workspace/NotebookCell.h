#pragma once

#include "base/Bytes.h"
#include "base/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace kx57 {

// One cell of the Python notebook; identified by id. No equality.
struct NotebookCell {
    Uuid id;
    std::string source;            // Python code
    std::string output;            // text output of the last run, with any save notes
    std::vector<Bytes> plots;      // images of the last run, in the order produced
    std::optional<double> duration; // seconds taken by the last run
};

} // namespace kx57
