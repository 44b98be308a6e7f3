// Every function the engine calls by name, one row each. This is the list's
// only home: FunctionId, the names, the TI-BASIC spellings, the call ops and
// the evaluators' handlers are all made from it. Include it with
// KX57_FUNCTION(id, name, basic, op, arguments, domain, value) defined; the
// file has no guard, as it is meant to be read again for each use.
//
//   id         the FunctionId
//   name       the lower-case name the lexer matches
//   basic      the name TI-BASIC passes on to the engine, "" where TI-BASIC
//              has a function of that name of its own
//   op         the instruction that calls it
//   arguments  one; two (also written between its operands, as 5 nCr 2);
//              many (two or more, folded pairwise into a running value)
//   domain     any: finite for every finite argument; real: checked, as it
//              may leave the reals; positive: the argument must be above 0,
//              else a logarithm fault; own: `value` gives the fault itself
//   value      of the argument x (in degrees where `degrees`), or of the
//              operands a and b; for `own`, a Fault that sets y
//
// Rows are in FunctionId order.

KX57_FUNCTION(sin,   "sin",   "sin",   callSin,     one,  any,      degrees ? degreeSine(std::fmod(x, 360.0)) : std::sin(x))
KX57_FUNCTION(cos,   "cos",   "cos",   callCos,     one,  any,      degrees ? degreeCosine(std::fmod(x, 360.0)) : std::cos(x))
KX57_FUNCTION(tan,   "tan",   "tan",   callTan,     one,  own,      tangent(x, angleMode, y))
KX57_FUNCTION(asin,  "asin",  "asin",  callAsin,    one,  real,     degrees ? std::asin(x) * radiansToDegrees : std::asin(x))
KX57_FUNCTION(acos,  "acos",  "acos",  callAcos,    one,  real,     degrees ? std::acos(x) * radiansToDegrees : std::acos(x))
KX57_FUNCTION(atan,  "atan",  "atan",  callAtan,    one,  any,      degrees ? std::atan(x) * radiansToDegrees : std::atan(x))
KX57_FUNCTION(sinh,  "sinh",  "sinh",  callSinh,    one,  real,     std::sinh(x))
KX57_FUNCTION(cosh,  "cosh",  "cosh",  callCosh,    one,  real,     std::cosh(x))
KX57_FUNCTION(tanh,  "tanh",  "tanh",  callTanh,    one,  any,      std::tanh(x))
KX57_FUNCTION(sqrt,  "sqrt",  "sqrt",  callSqrt,    one,  real,     std::sqrt(x))
KX57_FUNCTION(cbrt,  "cbrt",  "cbrt",  callCbrt,    one,  any,      std::cbrt(x))
KX57_FUNCTION(abs,   "abs",   "abs",   callAbs,     one,  any,      std::fabs(x))
KX57_FUNCTION(log,   "log",   "log",   callLog,     one,  positive, std::log10(x))
KX57_FUNCTION(ln,    "ln",    "ln",    callLn,      one,  positive, std::log(x))
KX57_FUNCTION(exp,   "exp",   "exp",   callExp,     one,  real,     std::exp(x))
KX57_FUNCTION(floor, "floor", "floor", callFloor,   one,  any,      std::floor(x))
KX57_FUNCTION(ceil,  "ceil",  "ceil",  callCeil,    one,  any,      std::ceil(x))
KX57_FUNCTION(int_,  "int",   "",      callInt,     one,  any,      std::trunc(x))
KX57_FUNCTION(round, "round", "",      callRound,   one,  any,      std::round(x))
// The first strictly smaller (or greater) argument replaces the running value.
KX57_FUNCTION(min,   "min",   "min",   minimum,     many, any,      b < a ? b : a)
KX57_FUNCTION(max,   "max",   "max",   maximum,     many, any,      b > a ? b : a)
KX57_FUNCTION(ncr,   "ncr",   "nCr",   combination, two,  own,      permutation(a, b, true, y))
KX57_FUNCTION(npr,   "npr",   "nPr",   arrangement, two,  own,      permutation(a, b, false, y))
