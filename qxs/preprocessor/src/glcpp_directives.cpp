/*
 * Carries out the preprocessor directives on a shared glcpp_parser: it keeps the macro table,
 * tracks nested conditionals, records line numbers, evaluates expression operators and appends
 * text to the output. An #if, #elif or #line with tokens takes two steps: the tokens are expanded
 * and queued for the grammar behind a marker token, and a matching result function takes the
 * computed value. Conditionals form a linked stack whose top entry decides whether text is emitted
 * or skipped. Macro definitions live in one container while a name table points into it, so
 * removing a name leaves the definition itself in place.
 */
#include "glcpp_context.h"

#include <algorithm>

namespace {

// A null skip_stack means no conditional is open, which counts as emitting. Looking at the top
// entry is enough, because push_conditional makes an entry opened inside skipped text a skipping
// one too.
bool is_skipping_state(const glcpp_parser* parser)
{
    return parser->skip_stack && parser->skip_stack->state != glcpp_skip_state::emitting;
}

void define_builtin(glcpp_parser* parser, const char* name, int64_t value)
{
    const glcpp_position origin{0, 0, 0, 0, 0};
    // The address of the new element goes into defines, so macros has to keep its elements where
    // they are when it grows.
    glcpp_macro* macro = &parser->macros.emplace_back();
    macro->is_function = false;
    macro->parameters = nullptr;
    macro->name = name;
    macro->replacements = glcpp_list_create(parser);
    glcpp_list_append(parser, macro->replacements, glcpp_token_create_ival(parser, INTEGER, value, origin));
    parser->defines[macro->name] = macro;
}

// Sets the flag first, so a later #version or implicit resolution finds the version settled. GLES
// is chosen by version 100 or by the profile "es": 300 with "es" is GLES, while 300 without a
// profile is not.
void resolve_version(glcpp_parser* parser, int64_t version, const std::string* profile)
{
    parser->version_resolved = true;
    define_builtin(parser, "__VERSION__", version);
    parser->is_gles = version == 100 || (profile && *profile == "es");
    if (parser->is_gles) {
        define_builtin(parser, "GL_ES", 1);
        define_builtin(parser, "GL_EXT_separate_shader_objects", 1);
    } else {
        define_builtin(parser, "GL_ARB_draw_buffers", 1);
        define_builtin(parser, "GL_ARB_separate_shader_objects", 1);
        define_builtin(parser, "GL_ARB_texture_rectangle", 1);
        define_builtin(parser, "GL_AMD_shader_trinary_minmax", 1);
    }
    // Version 110 without a profile falls through both branches and gets neither macro, whereas
    // 100 reaches the second one through is_gles.
    if (version >= 150) {
        define_builtin(parser, "GL_core_profile", 1);
        define_builtin(parser, "GL_FRAGMENT_PRECISION_HIGH", 1);
    } else if (version >= 130 || parser->is_gles) {
        define_builtin(parser, "GL_FRAGMENT_PRECISION_HIGH", 1);
    }
}

// Reports a reserved name but returns nothing, so both define functions go on and store the macro
// even after the error.
void check_macro_name(glcpp_parser* parser, const glcpp_position& loc, const std::string& name)
{
    if (name.find("__") != std::string::npos)
        glcpp_warning(loc, parser, "Macro names containing \"__\" are reserved for use by the implementation.\n");
    if (name.starts_with("GL_"))
        glcpp_error(loc, parser, "Macro names starting with \"GL_\" are reserved.\n");
}

// Compares text tokens by spelling, so the INTEGER_STRING tokens 0x10 and 16 differ although their
// values match. Token types without a case here are equal as soon as the types are.
bool tokens_equal(const glcpp_token* a, const glcpp_token* b)
{
    if (a->type != b->type)
        return false;
    switch (a->type) {
    case IDENTIFIER:
    case INTEGER_STRING:
    case OTHER:
        return *a->str == *b->str;
    case INTEGER:
        return a->ival == b->ival;
    default:
        return true;
    }
}

const glcpp_token_node* skip_space(const glcpp_token_node* node)
{
    while (node && node->token->type == SPACE)
        node = node->next;
    return node;
}

// Runs of SPACE match runs of SPACE of any length; an absent list matches SPACE tokens only.
bool replacements_equal(const glcpp_token_list* a, const glcpp_token_list* b)
{
    const glcpp_token_node* x = a ? a->head : nullptr;
    const glcpp_token_node* y = b ? b->head : nullptr;
    if (!a || !b)
        return !skip_space(x) && !skip_space(y);
    while (x && y) {
        const bool x_space = x->token->type == SPACE;
        const bool y_space = y->token->type == SPACE;
        // Space against no space is a difference, so `a + b` and `a+b` do not match, while one
        // blank against three does.
        if (x_space != y_space)
            return false;
        if (x_space) {
            x = skip_space(x);
            y = skip_space(y);
            continue;
        }
        if (!tokens_equal(x->token, y->token))
            return false;
        x = x->next;
        y = y->next;
    }
    // Both lists must run out together; tokens left on one side, even a trailing SPACE, make them
    // unequal.
    return !x && !y;
}

// A null parameter list counts as an empty one. Parameter names are part of the comparison, so
// f(x) with body x and f(y) with body y are different macros.
bool macros_equal(const glcpp_macro* a, const glcpp_macro* b)
{
    if (a->is_function != b->is_function)
        return false;
    const std::vector<std::string> none;
    const auto& a_names = a->parameters ? *a->parameters : none;
    const auto& b_names = b->parameters ? *b->parameters : none;
    return a_names == b_names && replacements_equal(a->replacements, b->replacements);
}

// An identical redefinition keeps the first macro and is silent. A different one is reported and
// then replaces the old entry, so later text expands to the newest definition.
void add_macro(glcpp_parser* parser, const glcpp_position& loc, glcpp_macro* macro)
{
    const auto found = parser->defines.find(macro->name);
    if (found != parser->defines.end()) {
        if (macros_equal(found->second, macro))
            return;
        glcpp_error(loc, parser, "Redefinition of macro %s\n", macro->name.c_str());
    }
    parser->defines[macro->name] = macro;
}

void push_conditional(glcpp_parser* parser, const glcpp_position& loc, bool condition)
{
    // Inside skipped text a new conditional starts as skipping_to_endif whatever its condition, so
    // none of its #elif or #else branches can start emitting. Elsewhere a false condition gives
    // skipping_to_else, which leaves those branches open.
    glcpp_skip_state state = glcpp_skip_state::skipping_to_endif;
    if (!is_skipping_state(parser))
        state = condition ? glcpp_skip_state::emitting : glcpp_skip_state::skipping_to_else;
    // The new entry keeps the old top in its last field, which glcpp_endif uses to return to the
    // enclosing conditional. skip_stack points into conditionals, so growth must not move the
    // entries.
    parser->skip_stack = &parser->conditionals.emplace_back(glcpp_conditional{state, false, loc, parser->skip_stack});
}

// Expands a directive's tokens and queues them, headed by `head`, for the grammar to read next.
void relex(glcpp_parser* parser, int head, const glcpp_position& loc, glcpp_token_list* tokens,
           glcpp_expansion_mode mode)
{
    // Expansion rewrites tokens in place, so it has to come before the copy without spaces is
    // made. The marker token then goes in front, for example IF_EXPANDED followed by the expanded
    // expression.
    glcpp_expand_list(parser, tokens, mode);
    glcpp_token_list* line = glcpp_list_create(parser);
    glcpp_list_append(parser, line, glcpp_token_create_ival(parser, head, head, loc));
    glcpp_list_append_list(parser, line, glcpp_list_without_space(parser, tokens));
    parser->lex_from_list = line;
    parser->lex_from_node = line->head;
}

// Tests the low 32 bits alone, although expressions are computed in 64: 1 << 32 is 4294967296 and
// counts as false, while -1 counts as true.
bool condition_holds(int64_t value)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(value)) != 0;
}

void report_undefined_macro(glcpp_parser* parser, const glcpp_position& loc, const glcpp_expression_value& value)
{
    if (value.undefined_macro)
        glcpp_error(loc, parser, "undefined macro %s in expression (illegal in GLES)", value.undefined_macro->c_str());
}

// Arithmetic that could overflow is done on unsigned values, where wrapping is defined, and this
// turns the bit pattern back into a signed number.
int64_t from_bits(uint64_t bits)
{
    return static_cast<int64_t>(bits);
}

}  // namespace

// Falls back to version 110 when none has been settled, and writes no #version text. Once this has
// run, a #version directive is rejected, so it must not be called before such a directive has had
// its chance.
void glcpp_resolve_implicit_version(glcpp_parser* parser)
{
    if (!parser->version_resolved)
        resolve_version(parser, 110, nullptr);
}

void glcpp_version_declaration(glcpp_parser* parser, const glcpp_position& loc, int64_t version,
                               const std::string* profile)
{
    // A second or late #version leaves the macros, the GLES flag and the output untouched.
    if (parser->version_resolved) {
        glcpp_error(loc, parser, "#version must appear on the first line");
        return;
    }
    resolve_version(parser, version, profile);
    parser->output += "#version " + std::to_string(version);
    if (profile)
        parser->output += " " + *profile;
}

void glcpp_define_object(glcpp_parser* parser, const glcpp_position& loc, const std::string* name,
                         glcpp_token_list* replacements)
{
    check_macro_name(parser, loc, *name);
    glcpp_macro* macro = &parser->macros.emplace_back();
    macro->is_function = false;
    macro->parameters = nullptr;
    macro->name = *name;
    // The list is stored as passed and may be null for an empty body. Expansion works on copies of
    // it, because pasting and rescanning change the links of a list.
    macro->replacements = replacements;
    add_macro(parser, loc, macro);
}

void glcpp_define_function(glcpp_parser* parser, const glcpp_position& loc, const std::string* name,
                           std::vector<std::string>* parameters, glcpp_token_list* replacements)
{
    check_macro_name(parser, loc, *name);
    if (parameters) {
        // Searches only the names before position i, so each repeat is reported once: for (x, y,
        // x) the check at i = 2 finds x at 0. The macro is stored all the same, and lookups by
        // name then find the first x.
        for (size_t i = 0; i < parameters->size(); ++i) {
            const auto begin = parameters->begin();
            if (std::find(begin, begin + static_cast<std::ptrdiff_t>(i), (*parameters)[i]) != begin + static_cast<std::ptrdiff_t>(i))
                glcpp_error(loc, parser, "Duplicate macro parameter \"%s\"", (*parameters)[i].c_str());
        }
    }
    glcpp_macro* macro = &parser->macros.emplace_back();
    macro->is_function = true;
    macro->parameters = parameters;
    macro->name = *name;
    macro->replacements = replacements;
    add_macro(parser, loc, macro);
}

// The error for a built-in name does not end the function, so __VERSION__ is still erased. Erasing
// a name that is absent does nothing.
void glcpp_undef(glcpp_parser* parser, const glcpp_position& loc, const std::string* name)
{
    if (*name == "__LINE__" || *name == "__FILE__" || *name == "__VERSION__")
        glcpp_error(loc, parser, "Built-in (pre-defined) macro names can not be undefined.");
    parser->defines.erase(*name);
}

bool glcpp_is_defined(const glcpp_parser* parser, const std::string& name)
{
    return parser->defines.count(name) != 0;
}

// In skipped text the expression is neither expanded nor evaluated, but an entry is still pushed
// so that the matching #endif has something to pop. Otherwise nothing is pushed here;
// glcpp_if_result does that once the value is known.
void glcpp_if_tokens(glcpp_parser* parser, const glcpp_position& loc, glcpp_token_list* tokens)
{
    if (is_skipping_state(parser))
        push_conditional(parser, loc, false);
    else
        relex(parser, IF_EXPANDED, loc, tokens, glcpp_expansion_mode::evaluating_defined);
}

void glcpp_if_empty(glcpp_parser* parser, const glcpp_position& loc)
{
    if (!is_skipping_state(parser))
        glcpp_error(loc, parser, "#if with no expression");
    // Treating the missing expression as false keeps #endif balanced and still lets an #else emit,
    // unless the enclosing text is skipped.
    push_conditional(parser, loc, false);
}

void glcpp_if_result(glcpp_parser* parser, const glcpp_position& loc, const glcpp_expression_value& value)
{
    report_undefined_macro(parser, loc, value);
    push_conditional(parser, loc, condition_holds(value.value));
}

// want_defined selects the sense of the test: true takes the branch when the name is defined,
// false when it is not.
void glcpp_ifdef(glcpp_parser* parser, const glcpp_position& loc, const std::string* name, bool want_defined)
{
    push_conditional(parser, loc, glcpp_is_defined(parser, *name) == want_defined);
}

// Evaluates the expression only while no branch of this conditional has been taken. Testing that
// state before has_else is sound because glcpp_else leaves an entry either emitting or
// skipping_to_endif. If a branch has been taken, the rest up to #endif is skipped and the
// expression is not looked at.
void glcpp_elif_tokens(glcpp_parser* parser, const glcpp_position& loc, glcpp_token_list* tokens)
{
    glcpp_conditional* top = parser->skip_stack;
    if (!top) {
        glcpp_error(loc, parser, "#%s without #if\n", "elif");
    } else if (top->state == glcpp_skip_state::skipping_to_else) {
        relex(parser, ELIF_EXPANDED, loc, tokens, glcpp_expansion_mode::evaluating_defined);
    } else if (top->has_else) {
        glcpp_error(loc, parser, "#elif after #else");
    } else {
        top->state = glcpp_skip_state::skipping_to_endif;
    }
}

void glcpp_elif_empty(glcpp_parser* parser, const glcpp_position& loc)
{
    glcpp_conditional* top = parser->skip_stack;
    if (!top) {
        glcpp_error(loc, parser, "#%s without #if\n", "elif");
        glcpp_warning(loc, parser, "ignoring illegal #elif without expression");
    } else if (top->state == glcpp_skip_state::skipping_to_else) {
        glcpp_error(loc, parser, "#elif with no expression");
    } else if (top->has_else) {
        glcpp_error(loc, parser, "#elif after #else");
    } else {
        top->state = glcpp_skip_state::skipping_to_endif;
        glcpp_warning(loc, parser, "ignoring illegal #elif without expression");
    }
}

// ELIF_EXPANDED is queued only from skipping_to_else, so a true value can switch straight to
// emitting. A false value changes nothing and leaves the next branch open.
void glcpp_elif_result(glcpp_parser* parser, const glcpp_position& loc, const glcpp_expression_value& value)
{
    report_undefined_macro(parser, loc, value);
    if (parser->skip_stack && condition_holds(value.value))
        parser->skip_stack->state = glcpp_skip_state::emitting;
}

void glcpp_else(glcpp_parser* parser, const glcpp_position& loc)
{
    glcpp_conditional* top = parser->skip_stack;
    if (!top) {
        glcpp_error(loc, parser, "#%s without #if\n", "else");
        return;
    }
    if (top->has_else) {
        glcpp_error(loc, parser, "multiple #else");
        return;
    }
    // After #if 0 the state is skipping_to_else and becomes emitting; after #if 1 it is emitting
    // and becomes skipping_to_endif. A conditional nested in skipped text is already at
    // skipping_to_endif and stays there.
    top->state = top->state == glcpp_skip_state::skipping_to_else ? glcpp_skip_state::emitting
                                                                   : glcpp_skip_state::skipping_to_endif;
    top->has_else = true;
}

void glcpp_endif(glcpp_parser* parser, const glcpp_position& loc)
{
    if (!parser->skip_stack) {
        glcpp_error(loc, parser, "#endif without #if\n");
        return;
    }
    // Moving the pointer restores the enclosing conditional with the state it had; the closed
    // entry stays in conditionals.
    parser->skip_stack = parser->skip_stack->previous;
}

void glcpp_line_tokens(glcpp_parser* parser, const glcpp_position& loc, glcpp_token_list* tokens)
{
    // Uses plain mode, since `defined` has a meaning in #if and #elif expressions but not here.
    if (!is_skipping_state(parser))
        relex(parser, LINE_EXPANDED, loc, tokens, glcpp_expansion_mode::plain);
}

// Leaves the numbers in the parser with a flag for each, and writes the directive to the output.
// Without a source, the source flag and number keep their earlier values.
void glcpp_line_result(glcpp_parser* parser, int64_t line, bool has_source, int64_t source)
{
    parser->has_new_line_number = true;
    parser->new_line_number = static_cast<int>(line);
    parser->output += "#line " + std::to_string(line);
    if (has_source) {
        parser->has_new_source_number = true;
        parser->new_source_number = static_cast<int>(source);
        parser->output += " " + std::to_string(source);
    }
    parser->output += '\n';
}

void glcpp_print_text_line(glcpp_parser* parser, glcpp_token_list* tokens)
{
    if (tokens) {
        glcpp_expand_list(parser, tokens, glcpp_expansion_mode::plain);
        glcpp_list_trim_trailing_space(tokens);
        glcpp_list_print(parser->output, tokens);
    }
    // The newline is written even for a null list, so an empty line still takes up a line in the
    // output.
    parser->output += '\n';
}

// Reads hexadecimal after 0x, octal after a leading 0 and decimal otherwise, stopping at the first
// character that is no digit of that base. So 10u gives 10, and 09 gives 0 because 9 is not octal.
int64_t glcpp_integer_string_value(const std::string& text)
{
    unsigned base = 10;
    size_t start = 0;
    // At least three characters are required, so a bare 0x is read as octal and gives 0 when it
    // stops at the x.
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    } else if (!text.empty() && text[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // Starting at base makes a character that matches no range fail the check below.
        unsigned digit = base;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    // Keeps the low 32 bits and extends their sign: 0xFFFFFFFF becomes -1 and 4294967296 becomes
    // 0. Wrapping of the 64-bit sum does not disturb those bits.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

glcpp_expression_value glcpp_binary(glcpp_parser* parser, const glcpp_position& left_loc, int op,
                                    const glcpp_expression_value& left, const glcpp_expression_value& right)
{
    const int64_t a = left.value;
    const int64_t b = right.value;
    const uint64_t ua = static_cast<uint64_t>(a);
    const uint64_t ub = static_cast<uint64_t>(b);
    // Carries the first undefined name upward, the left one before the right, so that it can be
    // reported once the whole expression is known.
    const std::string* record = left.undefined_macro ? left.undefined_macro : right.undefined_macro;
    int64_t value = 0;
    switch (op) {
    case OR:
        value = (a || b) ? 1 : 0;
        // The right side counts only when the left does not decide the result: `1 || FOO` drops an
        // undefined FOO, while `0 || FOO` keeps it. AND mirrors this, so `0 && FOO` drops it.
        record = left.undefined_macro ? left.undefined_macro : (a == 0 ? right.undefined_macro : nullptr);
        break;
    case AND:
        value = (a && b) ? 1 : 0;
        record = left.undefined_macro ? left.undefined_macro : (a != 0 ? right.undefined_macro : nullptr);
        break;
    case '|': value = from_bits(ua | ub); break;
    case '^': value = from_bits(ua ^ ub); break;
    case '&': value = from_bits(ua & ub); break;
    case NOT_EQUAL: value = a != b; break;
    case EQUAL: value = a == b; break;
    case GREATER_OR_EQUAL: value = a >= b; break;
    case LESS_OR_EQUAL: value = a <= b; break;
    case '>': value = a > b; break;
    case '<': value = a < b; break;
    // The remainder keeps the count within 0 to 63, as a shift by 64 or more is undefined: a count
    // of 64 shifts by 0, and -1 shifts by 63.
    case RIGHT_SHIFT: value = a >> (ub % 64); break;
    case LEFT_SHIFT: value = from_bits(ua << (ub % 64)); break;
    case '-': value = from_bits(ua - ub); break;
    case '+': value = from_bits(ua + ub); break;
    case '*': value = from_bits(ua * ub); break;
    case '/':
    case '%':
        if (b == 0) {
            glcpp_error(left_loc, parser, op == '/' ? "division by 0 in preprocessor directive"
                                                    : "zero modulus in preprocessor directive");
            // After the error the left operand stands in as the result, so 7 / 0 gives 7 and
            // evaluation can go on.
            value = a;
        } else if (b == -1) {
            // Negation in wrap-around form, so the smallest value divided by -1 stays itself.
            value = op == '/' ? from_bits(0 - ua) : 0;
        } else {
            value = op == '/' ? a / b : a % b;
        }
        break;
    default:
        break;
    }
    return {value, record};
}

// Passes the undefined name through unchanged, even for `!`. An operator without a case, such as
// unary plus, returns the operand's value, and negating the smallest value wraps back to itself.
glcpp_expression_value glcpp_unary(int op, const glcpp_expression_value& operand)
{
    const uint64_t bits = static_cast<uint64_t>(operand.value);
    int64_t value = operand.value;
    switch (op) {
    case '!': value = operand.value == 0; break;
    case '~': value = from_bits(~bits); break;
    case '-': value = from_bits(0 - bits); break;
    default: break;
    }
    return {value, operand.undefined_macro};
}
