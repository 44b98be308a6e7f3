/*
 * Adapts a Python session to the cell-runner interface. A run is handed to the session, and
 * whichever way it ends, with a result, a session error or an exception at the start, the caller's
 * callback receives a CellRunOutcome.
 */
#include "app/model/SessionCellRunner.h"

#include "bridge/PythonSession.h"

#include <exception>
#include <memory>
#include <utility>
#include <variant>

namespace kx57 {

namespace {

class SessionCellRunner final : public CellRunner {
public:
    explicit SessionCellRunner(PythonSession& session) : session_(session) {}

    void run(std::string code, VariableTable variables, double timeoutSeconds,
             std::function<void(CellRunOutcome)> done) override
    {
        // Both the session's completion and the catch block need the callback, and done can be
        // moved from only once; the shared pointer keeps it reachable for whichever of them
        // reports.
        auto shared = std::make_shared<std::function<void(CellRunOutcome)>>(std::move(done));
        try {
            session_.run(std::move(code), std::move(variables), timeoutSeconds, [shared](PythonSession::Outcome outcome) {
                if (auto* result = std::get_if<PythonResult>(&outcome))
                    (*shared)(CellRunOutcome{std::move(*result), {}});
                else
                    (*shared)(CellRunOutcome{std::nullopt, std::get<PythonSessionError>(outcome).what()});
            });
        } catch (const std::exception& e) {
            // Refused before it began (limits, busy): the completion never comes.
            (*shared)(CellRunOutcome{std::nullopt, e.what()});
        }
    }

private:
    PythonSession& session_;
};

} // namespace

std::unique_ptr<CellRunner> makeSessionCellRunner(PythonSession& session)
{
    return std::make_unique<SessionCellRunner>(session);
}

} // namespace kx57
