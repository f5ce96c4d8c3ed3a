#pragma once
// The numbered compile errors of the script language. A compile answers a negative code, which
// ends the compilation of the section at once; the section is then not run and the machine logs
// "Error in Line %d: Code %d". The numbers are part of the language: presets and their authors
// see them in the log.
#include <cstdint>

namespace ScriptError {

inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kPathInDeclaration = -1;     // object path as a declarator
inline constexpr std::int32_t kTypeWordNotFirst = -2;      // type word after other tokens
inline constexpr std::int32_t kAlreadyDeclared = -3;       // declaring a visible name
inline constexpr std::int32_t kTypeWordNoBlank = -4;       // type word not followed by a blank
inline constexpr std::int32_t kTokenTooLong = -5;          // name of 32+ or number of 64+ chars
inline constexpr std::int32_t kBracketMisplaced = -6;      // "[" not after an array or in a path
inline constexpr std::int32_t kSecondDecimalPoint = -7;    // "1.2.3"
inline constexpr std::int32_t kFloatSuffixOnInt = -8;      // "5f"
inline constexpr std::int32_t kDigitInPath = -9;           // "Osc.1"
inline constexpr std::int32_t kNumberAfterName = -10;      // "int 5"
inline constexpr std::int32_t kUnmatchedBrace = -11;       // "}" closing no block
inline constexpr std::int32_t kCloseBeforeOpen = -12;      // "]" before "[" in a declarator
inline constexpr std::int32_t kArraySizeTooSmall = -13;    // array size below 1
inline constexpr std::int32_t kNoKind = -14;               // "const x;"
inline constexpr std::int32_t kCannotCreate = -15;         // variable not created / bad size
inline constexpr std::int32_t kInitWrongKind = -16;        // initial values for a non-array
inline constexpr std::int32_t kCloseBracketOutside = -17;  // "]" outside an index
inline constexpr std::int32_t kNoListDescription = -18;    // consistency check
inline constexpr std::int32_t kParenInPath = -19;          // "(" inside an object path
inline constexpr std::int32_t kCodeFull = -20;             // instruction array full
inline constexpr std::int32_t kParenAfterOperand = -21;    // "x 5 (" ...
inline constexpr std::int32_t kParenOnOperator = -22;      // consistency check
inline constexpr std::int32_t kWholeArrayMisused = -23;    // array name outside call arguments
inline constexpr std::int32_t kCloseParenOutside = -24;    // ")" outside parentheses and lists
inline constexpr std::int32_t kDotOutsidePath = -25;       // "." outside an object path
inline constexpr std::int32_t kPathWithoutDot = -26;       // "Module[0]" without "."
inline constexpr std::int32_t kPathOneWord = -27;          // "Module." without a second word
inline constexpr std::int32_t kSemicolonInside = -28;      // ";" inside parentheses or a list
inline constexpr std::int32_t kPostfixNeedsTarget = -29;   // "5++"
inline constexpr std::int32_t kUnaryPlus = -30;            // "+x"
inline constexpr std::int32_t kAssignNeedsTarget = -31;    // "5 = x"
inline constexpr std::int32_t kStarWithoutLeft = -32;      // "* x"
inline constexpr std::int32_t kSlashWithoutLeft = -33;     // "/ x"
inline constexpr std::int32_t kStatementTooLong = -34;     // more than 127 operands/operators
inline constexpr std::int32_t kOutOfIntRegisters = -35;
inline constexpr std::int32_t kOutOfFloatRegisters = -36;
inline constexpr std::int32_t kOpenBraceInExpression = -37;
inline constexpr std::int32_t kCloseBraceInExpression = -38;
inline constexpr std::int32_t kCommaOutsideList = -39;
inline constexpr std::int32_t kNoIndexDescription = -40;   // consistency check
inline constexpr std::int32_t kEmptyOrArrayElement = -41;  // "{1,,2}" or an array as a value
inline constexpr std::int32_t kAssignWithoutLeft = -42;    // "= x"
inline constexpr std::int32_t kUnknownName = -43;          // a name that is nothing known
inline constexpr std::int32_t kDeclaratorAfterPrefix = -44;
inline constexpr std::int32_t kKeywordAfterPrefix = -45;
inline constexpr std::int32_t kKeywordInExpression = -46;
inline constexpr std::int32_t kPathTooLong = -47;       // more than 8 path words
inline constexpr std::int32_t kMissingOperand = -48;    // operator without a right operand
inline constexpr std::int32_t kNestingTooDeep = -49;    // parentheses, calls, bodies nested
inline constexpr std::int32_t kSectionEndInside = -50;  // "?>" or the end inside a construct
inline constexpr std::int32_t kMissingCloseBracket = -51;
inline constexpr std::int32_t kUnexpectedAfterDeclarator = -52;
inline constexpr std::int32_t kTooManyInitValues = -53;
inline constexpr std::int32_t kEmptyParentheses = -55;
inline constexpr std::int32_t kBadConditionParen = -56;  // "if x", "if ((x))"
inline constexpr std::int32_t kConditionNotInt = -57;    // consistency check
inline constexpr std::int32_t kElseWithoutIf = -58;
inline constexpr std::int32_t kBangAfterOperand = -59;
inline constexpr std::int32_t kIncrementTooLong = -60;  // for increment over 64 characters
inline constexpr std::int32_t kBreakWithoutSemicolon = -61;
inline constexpr std::int32_t kBreakOutsideBody = -62;
inline constexpr std::int32_t kUnknownFunction = -63;
inline constexpr std::int32_t kUnknownSignatureLetter = -64;
inline constexpr std::int32_t kSecondParen = -66;  // "f((", or a method call not closed
inline constexpr std::int32_t kArgumentCount = -67;
inline constexpr std::int32_t kUnknownObject = -68;
inline constexpr std::int32_t kSecondFunction = -70;
inline constexpr std::int32_t kBadFunctionArguments = -71;
inline constexpr std::int32_t kNoArgumentDescription = -72;  // consistency check
inline constexpr std::int32_t kBreakOutsideLoop = -73;
inline constexpr std::int32_t kReturnOutsideFunction = -74;
inline constexpr std::int32_t kNoReturnDescription = -75;  // consistency check
inline constexpr std::int32_t kTooManyOperands = -76;      // consistency check behind -34

}  // namespace ScriptError
