/*
 * Answers management queries over Linux data through a chain of calls: a thread calls initialize,
 * creates a Locator, connects it to a namespace and runs WQL text on the Services it gets.
 * execQuery parses the text, looks up the provider of the class, then filters and trims its
 * objects into an Enumerator that hands them out one by one. Outcomes are Status codes, and calls
 * with an out pointer clear it first, so a failure leaves it null.
 */
#include "wmi/wmi.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <sys/utsname.h>

#include "classes.h"
#include "wql.h"

namespace wmi {

namespace {

// Counted per thread: a thread that has not called initialize is refused by Locator::create,
// whatever other threads did.
thread_local int initializations = 0;

bool isKnownNamespace(const std::string& nameSpace)
{
    return strcasecmp(nameSpace.c_str(), "root\\cimv2") == 0 || strcasecmp(nameSpace.c_str(), "root\\wmi") == 0;
}

// The selected properties of an object, its system properties always kept.
Object project(const Object& object, const std::vector<std::string>& names)
{
    if (names.empty())
        return object;
    Object result;
    // Walks the object rather than the selection, so the result keeps the object's order and a
    // selected name that the object lacks adds nothing.
    for (const auto& [name, value] : object.properties()) {
        const bool selected = name.rfind("__", 0) == 0
            || std::any_of(names.begin(), names.end(),
                [&](const std::string& n) { return strcasecmp(n.c_str(), name.c_str()) == 0; });
        if (selected)
            result.set(name, value);
    }
    return result;
}

} // namespace

Sources Sources::host()
{
    utsname name{};
    uname(&name);
    const char* display = std::getenv("DISPLAY");
    return {"/", name.machine, display ? display : ""};
}

Status initialize()
{
    // Each call counts, also one answered with WBEM_S_FALSE, and needs its own uninitialize.
    return initializations++ == 0 ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
}

void uninitialize()
{
    if (initializations > 0)
        --initializations;
}

bool isInitialized()
{
    return initializations > 0;
}

Enumerator::Enumerator(std::vector<Object> rows) : rows_(std::move(rows)) {}

Status Enumerator::next(std::unique_ptr<Object>& out)
{
    out.reset();
    if (position_ >= rows_.size())
        return WBEM_S_FALSE;
    // The row is moved out, so it can be delivered only once.
    out = std::make_unique<Object>(std::move(rows_[position_++]));
    return WBEM_S_NO_ERROR;
}

Services::Services(Sources sources, std::string nameSpace)
    : sources_(std::move(sources)), nameSpace_(std::move(nameSpace))
{
}

Status Services::execQuery(const std::string& language, const std::string& query,
    std::unique_ptr<Enumerator>& out) const
{
    out.reset();
    if (strcasecmp(language.c_str(), "WQL") != 0)
        return WBEM_E_INVALID_QUERY_TYPE;
    const auto parsed = wql::parse(query);
    if (!parsed)
        return WBEM_E_INVALID_QUERY;
    const auto provider = classes::find(nameSpace_, parsed->className);
    if (!provider)
        return WBEM_E_INVALID_CLASS;
    std::vector<Object> rows;
    // Conditions test the full object before it is cut down, so WHERE may name a property that
    // SELECT leaves out.
    for (const auto& object : provider(sources_)) {
        if (parsed->matches(object))
            rows.push_back(project(object, parsed->properties));
    }
    out = std::make_unique<Enumerator>(std::move(rows));
    return WBEM_S_NO_ERROR;
}

Locator::Locator(Sources sources) : sources_(std::move(sources)) {}

Status Locator::create(const Sources& sources, std::unique_ptr<Locator>& out)
{
    out.reset();
    if (!isInitialized())
        return CO_E_NOTINITIALIZED;
    // Either folder will do; the error_code overload turns a failed lookup into false instead of
    // an exception.
    std::error_code error;
    if (!std::filesystem::is_directory(sources.root / "proc", error)
        && !std::filesystem::is_directory(sources.root / "sys", error))
        return REGDB_E_CLASSNOTREG;
    out.reset(new Locator(sources));
    return WBEM_S_NO_ERROR;
}

Status Locator::connectServer(const std::string& nameSpace, std::unique_ptr<Services>& out) const
{
    out.reset();
    if (!isKnownNamespace(nameSpace))
        return WBEM_E_INVALID_NAMESPACE;
    out = std::make_unique<Services>(sources_, nameSpace);
    return WBEM_S_NO_ERROR;
}

} // namespace wmi
