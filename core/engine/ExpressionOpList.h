// Every instruction an ExpressionProgram holds, with its effect on the height
// of the stack (values pushed less values popped) and what it leaves on top.
// The enum, the compiler's bookkeeping and both evaluators' dispatch are made
// from this list. Include it with KX57_OP(name, effect) defined; the file has
// no guard, as it is meant to be read again for each use.
//
// `top` is the value on top of the stack and `below` the one under it (an
// op of effect -1 pops `top` and replaces `below`); `value`, `*variable` and
// `exponent` are the instruction's fields. A step that can leave the reals
// (or divides by zero) fails there.

KX57_OP(constant, +1)                 // push value
KX57_OP(variable, +1)                 // push *variable
KX57_OP(add, -1)                      // below + top
KX57_OP(subtract, -1)                 // below - top
KX57_OP(multiply, -1)                 // below · top
KX57_OP(divide, -1)                   // below / top
KX57_OP(power, -1)                    // below ^ top
KX57_OP(addConstant, 0)               // top + value (also top - c, as value = -c)
KX57_OP(multiplyConstant, 0)          // top · value
KX57_OP(divideConstant, 0)            // top / value, never by zero
KX57_OP(powerConstant, 0)             // top ^ value
KX57_OP(integerPower, 0)              // top ^ exponent, a whole exponent integerPower() takes
KX57_OP(addVariable, 0)               // top + *variable
KX57_OP(subtractVariable, 0)          // top - *variable
KX57_OP(multiplyVariable, 0)          // top · *variable
KX57_OP(divideVariable, 0)            // top / *variable
KX57_OP(powerVariable, 0)             // top ^ *variable
KX57_OP(subtractFromConstant, 0)      // value - top
KX57_OP(divideConstantBy, 0)          // value / top
KX57_OP(constantPower, 0)             // value ^ top
KX57_OP(negate, 0)                    // -top
KX57_OP(root, -1)                     // the below-th root of top
KX57_OP(factorial, 0)                 // top!
KX57_OP(percent, 0)                   // top / 100
KX57_OP(variableAddConstant, +1)      // push *variable + value (the variable read first)
KX57_OP(variableMultiplyConstant, +1) // push *variable · value
KX57_OP(variableIntegerPower, +1)     // push *variable ^ exponent
KX57_OP(variableScaledPower, +1)      // push value · *variable ^ exponent
KX57_OP(addScaledPower, 0)            // top + value · *variable ^ exponent (value negated for a difference)
KX57_OP(addScaledVariable, 0)         // top + value · *variable (value negated for a difference)

// One per function of ExpressionFunctionList.h, named in its `op` column: the
// function of top, or of below and top where it takes two.
#define KX57_FUNCTION_EFFECT_one 0
#define KX57_FUNCTION_EFFECT_two -1
#define KX57_FUNCTION_EFFECT_many -1
#define KX57_FUNCTION(id, name, basic, op, arguments, domain, value) KX57_OP(op, KX57_FUNCTION_EFFECT_##arguments)
#include "core/engine/ExpressionFunctionList.h"
#undef KX57_FUNCTION
#undef KX57_FUNCTION_EFFECT_one
#undef KX57_FUNCTION_EFFECT_two
#undef KX57_FUNCTION_EFFECT_many

KX57_OP(polynomial, 0) // the next polynomials_[exponent].count instructions summed as one polynomial
KX57_OP(end, 0)        // the last instruction: top is the value
