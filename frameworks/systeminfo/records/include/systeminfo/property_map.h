#pragma once
// The flat, textual device description: slash-separated keys to value texts. Every value is
// text; the typed setters format with a default-configured output string stream, the typed
// getters read the leading value of their type back with an input string stream.
// No locking: a map belongs to one thread at a time.

#include <cstdint>
#include <map>
#include <string>

namespace sysinf {

class PropertyMap {
public:
    // Walks the entries whose keys begin with a prefix, in key order. The map must outlive the
    // iterator and stay unchanged while it is walked; call key, value and next only while
    // atEnd is false.
    class PrefixIterator {
    public:
        bool atEnd() const { return current_ == map_.end(); }
        const std::string& key() const { return current_->first; }
        const std::string& value() const { return current_->second; }
        void next();

    private:
        friend class PropertyMap;
        using Entries = std::map<std::string, std::string>;
        PrefixIterator(const Entries& map, Entries::const_iterator start, std::string prefix);
        void stopUnlessMatching();

        const Entries& map_;
        Entries::const_iterator current_;
        std::string prefix_;
    };

    // Each setter replaces the key's text. Texts are cut at their first NUL character; doubles
    // keep 6 significant digits ("1.23457e+06"), bools are "1" and "0".
    void setString(const std::string& key, const std::string& text);
    void setInt(const std::string& key, int32_t value);
    void setUInt(const std::string& key, uint32_t value);
    void setInt64(const std::string& key, int64_t value);
    void setUInt64(const std::string& key, uint64_t value);
    void setDouble(const std::string& key, double value);
    void setBool(const std::string& key, bool value);

    void set(const std::string& key, bool value) { setBool(key, value); }
    void set(const std::string& key, uint64_t size) { setInt64(key, static_cast<int64_t>(size)); }
    void set(const std::string& key, const std::string& text) { setString(key, text); }
    // Without it a literal would convert to bool rather than to a text.
    void set(const std::string& key, const char* text) { setString(key, text); }

    // The stored text (empty included), or the default when the key is absent.
    std::string getString(const std::string& key, std::string fallback) const;
    // The leading value of the type after white space ("7 abc" gives 7, "2.5" gives 2 as an
    // integer); the default when the key is absent or its text is empty.
    int32_t getInt(const std::string& key, int32_t fallback) const;
    int64_t getInt64(const std::string& key, int64_t fallback) const;
    double getDouble(const std::string& key, double fallback) const;
    // Only "0" and "1" are bool texts.
    bool getBool(const std::string& key, bool fallback) const;
    static bool parseBool(const std::string& text);

    bool has(const std::string& key) const { return find(key) != nullptr; }
    // The stored text, or null when the key is absent.
    const std::string* find(const std::string& key) const;

    // Starts at the first key that begins with the prefix; the empty prefix walks every entry.
    PrefixIterator withPrefix(const std::string& prefix) const;

    // One flat JSON object, every value a JSON string; an empty map gives JSON null.
    std::string toJson(bool formatted) const;
    void toJson(std::string& out, bool formatted) const { out = toJson(formatted); }

    // Stores each member of a JSON object: booleans as "1"/"0", strings as their text, numbers
    // integral below 2^53 in magnitude exactly and others in their shortest round-trip form.
    // Null, array and object members are skipped; a text that does not parse changes nothing.
    void mergeJson(const std::string& json);

private:
    std::map<std::string, std::string> entries_;
};

} // namespace sysinf
