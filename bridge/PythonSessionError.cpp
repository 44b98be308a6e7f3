/*
 * Pairs each kind of Python failure with its fixed user text in one factory per kind, so kind()
 * tells failures apart without parsing the message.
 */
#include "bridge/PythonSessionError.h"

namespace kx57 {

// The text goes to the Error base, while equality looks only at kind and path, so rewording a
// message leaves comparisons unchanged.
PythonSessionError::PythonSessionError(Kind kind, std::string text, std::string path)
    : Error(std::move(text)), kind_(kind), path_(std::move(path))
{
}

PythonSessionError PythonSessionError::unavailable(const std::string& interpreterPath)
{
    // The path is used twice, inside the message and as interpreterPath(), so failures at two
    // different interpreters compare unequal although their kind is the same.
    return {Kind::unavailable,
            "Python could not start at " + interpreterPath
                + ". Run scripts/setup-python.sh or set KX57_PYTHON to a Python 3 executable.",
            interpreterPath};
}

PythonSessionError PythonSessionError::resourceMissing()
{
    return {Kind::resourceMissing, "The Python kernel resource is missing. Rebuild KX-57."};
}

PythonSessionError PythonSessionError::invalidInput()
{
    return {Kind::invalidInput, "Cell source or calculator variables exceed the supported limits."};
}

PythonSessionError PythonSessionError::timedOut()
{
    return {Kind::timedOut,
            "Python exceeded the execution time limit. The kernel was restarted; run previous cells "
            "to restore variables."};
}

PythonSessionError PythonSessionError::interrupted()
{
    return {Kind::interrupted, "Python execution stopped. Run previous cells to restore kernel variables."};
}

PythonSessionError PythonSessionError::exited()
{
    return {Kind::exited, "Python exited unexpectedly. Run the cell again to start a fresh kernel."};
}

PythonSessionError PythonSessionError::malformedResponse()
{
    return {Kind::malformedResponse, "Python returned an invalid or oversized response. The kernel was restarted."};
}

PythonSessionError PythonSessionError::busy()
{
    return {Kind::busy, "Python is already running a cell."};
}

} // namespace kx57
