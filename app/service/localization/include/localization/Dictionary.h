#pragma once
// The service's own localisation table, filled from "strings_<language>.xml" files: the
// compiled-in ones and those of a folder. Texts are kept exactly as the files write them.
//
// Threads: built on the command thread, then read from any thread; never changed once shared
// (the service replaces the whole object).

#include <map>
#include <string>
#include <vector>

class Dictionary {
public:
    Dictionary() = default;
    virtual ~Dictionary() = default;

    // Builds one language's table, starting from a copy of the English one (unless it is English).
    // XML errors are thrown.
    void parse(const std::string& language, const std::string& xml);
    void loadEmbedded();
    // Every file of the folder; a missing folder adds nothing. A file whose base name is shorter
    // than "strings_" raises std::out_of_range.
    void loadDirectory(const std::string& folder);
    void setLanguage(const std::string& locale);
    // The key's text in the current language, or `key` itself; valid while the dictionary lives.
    const char* translate(const char* key) const;
    std::vector<std::string> languages() const;
    const std::string& currentLanguage() const { return currentLanguage_; }

private:
    using Table = std::map<std::string, std::string>;

    std::map<std::string, Table> languages_;
    const Table* currentTable_ = nullptr;
    std::string currentLanguage_;
};
