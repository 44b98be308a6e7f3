/*
 * Holds the source text of three sample programs and wraps each in a new TIBasicProgram on
 * request. Statements are separated by line breaks, with none after the last.
 */
#include "core/basic/TIBasicExamples.h"

#include "base/Uuid.h"

namespace kx57::TIBasicExamples {

namespace {

// The test for A=0 must stop the program before the roots are worked out, since both divide by 2A.
// With A=1, B=-3, C=2, D is 1 and the roots are 2 and 1.
constexpr const char* quad = "ClrHome\n"
                             "Disp \"QUADRATIC ROOTS\"\n"
                             "Prompt A,B,C\n"
                             "If A=0\n"
                             "Then\n"
                             "Disp \"A MUST NOT BE 0\"\n"
                             "Stop\n"
                             "End\n"
                             "B²-4AC→D\n"
                             "If D<0\n"
                             "Then\n"
                             "Disp \"NO REAL ROOTS\"\n"
                             "Else\n"
                             "(-B+√(D))/(2A)→X\n"
                             "(-B-√(D))/(2A)→Y\n"
                             "Disp \"ROOTS\",X,Y\n"
                             "End";

// C keeps the sum while A and B move on, so neither is overwritten too early. N=5 shows 0, 1, 1,
// 2, 3.
constexpr const char* fib = "ClrHome\n"
                            "Disp \"FIBONACCI\"\n"
                            "Input \"HOW MANY?\",N\n"
                            "0→A\n"
                            "1→B\n"
                            "For(I,1,N)\n"
                            "Disp A\n"
                            "A+B→C\n"
                            "B→A\n"
                            "C→B\n"
                            "End\n"
                            "Pause \"ENTER TO FINISH\"";

// An If without Then governs just the next statement. A guess of 50 gives LOWER; 42 gives neither
// hint and meets the Repeat condition.
constexpr const char* guess = "ClrHome\n"
                              "Disp \"GUESS MY NUMBER\"\n"
                              "42→N\n"
                              "0→C\n"
                              "Repeat G=N\n"
                              "Input \"YOUR GUESS?\",G\n"
                              "C+1→C\n"
                              "If G<N\n"
                              "Disp \"HIGHER\"\n"
                              "If G>N\n"
                              "Disp \"LOWER\"\n"
                              "End\n"
                              "Disp \"CORRECT!\",\"GUESSES\",C";

} // namespace

std::vector<TIBasicProgram> programs()
{
    return {
        TIBasicProgram{Uuid::random(), "QUAD", quad},
        TIBasicProgram{Uuid::random(), "FIB", fib},
        TIBasicProgram{Uuid::random(), "GUESS", guess},
    };
}

} // namespace kx57::TIBasicExamples
