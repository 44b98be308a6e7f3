#pragma once

namespace kx57::KX57Main {

// The process entry: reads the switches, then runs either the UI model smoke
// test or the application with its delegate until it quits.
int main(int argc, char** argv);

// The UI model smoke test on a fresh model without persistence; prints the
// report and returns when every check passed, ends the process with status 1
// otherwise.
void runSmokeTests();

} // namespace kx57::KX57Main
